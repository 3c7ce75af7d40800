/*
 * Edits both texts in memory and reports whether they changed. EditPathValue looks for the folder
 * first as an entry closed by ";" and only then as the last entry, which has none.
 * EditAutoexecText instead searches the whole text for the line.
 */
#include "installer/PathEdit.h"

namespace sea {

namespace {

bool SameUnit(char16_t a, char16_t b) {
  return a == b || lk::ToUpperWide(static_cast<uint16_t>(a)) == lk::ToUpperWide(static_cast<uint16_t>(b));
}

bool MatchesAt(const std::u16string& value, size_t pos, const std::u16string& folder) {
  if (pos + folder.size() > value.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i)
    if (!SameUnit(value[pos + i], folder[i])) return false;
  return true;
}

// The first entry equal to the folder and followed by ";", or npos.
size_t FindEntryWithSeparator(const std::u16string& value, const std::u16string& folder) {
  size_t start = 0;
  while (start < value.size()) {
    size_t end = value.find(u';', start);
    // The piece after the last ";" is left to EndsWithEntry.
    if (end == std::u16string::npos) return std::u16string::npos;
    if (end - start == folder.size() && MatchesAt(value, start, folder)) return start;
    start = end + 1;
  }
  return std::u16string::npos;
}

bool EndsWithEntry(const std::u16string& value, const std::u16string& folder) {
  if (value.size() < folder.size()) return false;
  const size_t start = value.size() - folder.size();
  // Requires an entry boundary in front, so that "App" does not match the end of "MyApp".
  if (start > 0 && value[start - 1] != u';') return false;
  return MatchesAt(value, start, folder);
}

}  // namespace

bool EditPathValue(std::u16string& value, const std::u16string& folder, bool add) {
  // An empty folder would match the gap between two adjacent separators.
  if (folder.empty()) return false;
  const size_t found = FindEntryWithSeparator(value, folder);
  if (found != std::u16string::npos) {
    if (add) return false;
    // Removing B from "A;B;C" erases "B;" and leaves "A;C".
    value.erase(found, folder.size() + 1);
    return true;
  }
  const bool atEnd = EndsWithEntry(value, folder);
  if (add) {
    if (atEnd) return false;
    if (!value.empty() && value.back() != u';') value.push_back(u';');
    value += folder;
    return true;
  }
  if (!atEnd) return false;
  // Removing B from "A;B" leaves "A;", and the next step drops that separator; a sole entry leaves
  // an empty value.
  value.erase(value.size() - folder.size());
  if (!value.empty() && value.back() == u';') value.pop_back();
  return true;
}

lk::String AutoexecPathLine(const lk::String& shortFolder) {
  return lk::String("PATH=%PATH%;") + shortFolder + "\r\n";
}

bool EditAutoexecText(lk::String& text, const lk::String& line, bool add) {
  constexpr uint32_t kIgnoreCase = 0x1;
  if (add) {
    if (text.Find(line.c_str(), 0, kIgnoreCase) >= 0) return false;
    if (!text.IsEmpty() && !text.EndsWith('\n')) text.Append("\r\n");
    text.Append(line);
    return true;
  }
  int32_t pos = text.Find(line.c_str(), 0, kIgnoreCase);
  int32_t length = line.Length();
  if (pos < 0) {
    // Covers a line at the end of the file that has lost its CR LF; length must then shrink too,
    // or the removal would reach past the match.
    lk::String bare = line;
    bare.RemoveSuffix("\r\n");
    pos = bare.IsEmpty() ? -1 : text.Find(bare.c_str(), 0, kIgnoreCase);
    length = bare.Length();
  }
  if (pos < 0) return false;
  text.RemoveRange(pos, length);
  return true;
}

lk::String AutoexecFailureText(const lk::String& file, const lk::String& folder, bool add) {
  // The arguments fill the placeholders in the order file, verb, folder, preposition.
  return lk::String::Formatted(
      "Unable to modify %s.  You will need to manually %s %s %s the PATH environment variable.\r\n\r\n", file.c_str(),
      add ? "add" : "remove", folder.c_str(), add ? "to" : "from");
}

}  // namespace sea
