/*
 * Drops pending file moves and deletions that concern paths recorded as written, and adds rename
 * lines to an ini-style text. The list holds source and target in turn, with an empty target for a
 * deletion. Recorded paths and list texts pass through the same key function, the latter after
 * their prefix is stripped, so both sides compare alike.
 */
#include "installer/PendingRenames.h"

#include "core/MarkedText.h"
#include "core/PathKey.h"
#include "core/TextSearch.h"

namespace sea {

lk::String WrittenSetKey(const lk::String& path) { return lk::PathKey(path); }

void AddWrittenPath(WrittenSet& written, const lk::String& path) { written.Set(WrittenSetKey(path), true); }

lk::String StripRenamePrefix(const lk::String& text) {
  // A marked text carries its marker in front of the prefix; it stays in
  // front of what is left.
  const lk::String bare = lk::WithoutMarker(text);
  const int32_t start = bare.FindFirstNotOf("\\?!");
  if (start < 0) return lk::String();
  const lk::String rest(bare.c_str() + start, bare.Length() - start);
  return lk::IsMarkedText(text) ? lk::String("|") + rest : rest;
}

PendingCleanup CleanPendingList(std::vector<lk::String>& list, const WrittenSet& written, bool withLog) {
  PendingCleanup result;
  if (withLog) result.Log.Append("\r\n");
  // Every text needs a partner; a lone last source counts as a deletion.
  if (list.size() % 2 != 0) list.emplace_back();
  size_t i = 0;
  while (i + 1 < list.size()) {
    const lk::String& target = list[i + 1];
    bool remove = false;
    if (!target.IsEmpty()) {
      const lk::String key = WrittenSetKey(StripRenamePrefix(target));
      if (written.Contains(key)) {
        if (withLog) result.Log.AppendFormat("File \"%s\" was removed from the list of pending moves.\r\n", key.c_str());
        // The source is the temporary file the move would have used.
        result.StaleSources.push_back(StripRenamePrefix(list[i]));
        remove = true;
      }
    } else {
      const lk::String key = WrittenSetKey(StripRenamePrefix(list[i]));
      // A deletion whose key is empty is dropped as well, whatever has been written.
      if (key.IsEmpty() || written.Contains(key)) {
        if (withLog)
          result.Log.AppendFormat("File \"%s\" was removed from the list of pending deletions.\r\n", key.c_str());
        remove = true;
      }
    }
    if (remove) {
      // Erasing moves the next pair to i, so the index stays put; the target reference must not be
      // used from here on.
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i), list.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      ++result.Removed;
    } else {
      i += 2;
    }
  }
  return result;
}

void AddWininitLine(lk::String& text, const lk::String& left, const lk::String& right) {
  static const char kSection[] = "[rename]";
  const int32_t at = text.Find(kSection, 0, lk::kFindIgnoreCase);
  lk::String line;
  if (at >= 0) {
    line.Append("\r\n");
    line.Append(left);
    line.AppendChar('=');
    line.Append(right);
    // The 8 is the length of [rename]: a header at offset 10 puts the new line at 18, ahead of the
    // section's existing entries.
    text.Insert(at + 8, line.Data(), line.Length());
    return;
  }
  if (!text.IsEmpty() && !text.EndsWith('\r') && !text.EndsWith('\n')) text.Append("\r\n");
  text.Append("[rename]\r\n");
  text.Append(left);
  text.AppendChar('=');
  text.Append(right);
}

}  // namespace sea
