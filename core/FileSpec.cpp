/*
 * Parses file specifications, words the messages about them, and sorts and strips the path lists
 * they lead to. Text is first cut into numbered lines, and each line can then be split into one
 * folder and its items. The line number and line count from the first step feed the reference text
 * that the messages insert. Sorting and stripping change a list in place from a given position,
 * leaving earlier entries alone.
 */
#include "core/FileSpec.h"

#include <algorithm>
#include <vector>

#include "core/MarkedText.h"
#include "core/Path.h"

namespace lk {

String ListPatternWithoutSuffix(const String& pattern, bool& recursive) {
  String out = pattern;
  recursive = out.RemoveSuffix(" /s", true);
  out.RemoveLastByte('\\');
  return out;
}

Vector<FileSpecLine> FileSpecLines(const String& spec, uint32_t flags, int32_t& lineCount) {
  Vector<FileSpecLine> lines;
  lineCount = 0;
  int32_t pos = 0;
  const int32_t length = spec.Length();
  while (pos < length) {
    int32_t end = pos;
    while (end < length && spec.At(end) != '\r' && spec.At(end) != '\n') ++end;
    ++lineCount;
    String text(spec.c_str() + pos, end - pos);
    pos = end;
    if (pos < length) {
      uint8_t first = spec.At(pos++);
      uint8_t second = spec.At(pos);
      if (pos < length && (second == '\r' || second == '\n') && second != first) ++pos;
    }
    text.Trim();
    if (text.IsEmpty()) continue;
    if ((flags & kSpecComments) && text.BeginsWith(';')) continue;
    FileSpecLine* line = lines.AddNew();
    line->number = lineCount;
    line->recursive = text.RemoveSuffix(" /s");
    // Removes blanks that stood between the path and the suffix, as in "c:\docs   /s".
    if (line->recursive) text.Trim();
    line->text = text;
  }
  return lines;
}

FileSpecItems SplitFileSpecLine(const String& line, uint32_t flags) {
  FileSpecItems result;
  const bool marked = IsMarkedText(line);
  // The marker byte is taken off so that the positions tested below count from the first real
  // character.
  String rest = marked ? String(line.c_str() + 1, line.Length() - 1) : line;
  const bool folderItem = (flags & kListFolders) && rest.EndsWith('\\') && rest.FindByte(';') < 0;
  if (!folderItem) {
    int32_t slash = rest.FindByteReverse('\\');
    if (slash >= 0) {
      // For "c:\a.txt;b.txt" the last backslash is at 2, so the folder stays "c:\"; for
      // "c:\docs\*.txt" it is at 7 and the folder becomes "c:\docs".
      bool afterDrive = slash == 2 && IsLetter(rest.At(0)) && rest.At(1) == ':';
      String folder(rest.c_str(), afterDrive ? slash + 1 : slash);
      if (!folder.IsEmpty() && marked) folder.Insert(0, &kUnicodeMarker, 1);
      result.folder = folder;
      rest.RemoveFirst(slash + 1);
    }
  }
  int32_t start = 0;
  // The last item sets start to the length plus one, which ends the loop. A trailing ";" costs one
  // more pass with an empty item, which is dropped.
  while (start <= rest.Length()) {
    int32_t end = rest.FindByte(';', start, 0x2000);
    if (end < 0) end = rest.Length();
    String item(rest.c_str() + start, end - start);
    // Every item of a marked line is UTF-8, not only the first one.
    if (!item.IsEmpty()) {
      if (marked) item.Insert(0, &kUnicodeMarker, 1);
      result.items.Add(item);
    }
    start = end + 1;
  }
  return result;
}

String FileSpecLineReference(int32_t lineNumber, int32_t lineCount, uint32_t flags) {
  // The count includes blank and comment lines, so one item below a blank line still gets its
  // number. The trailing space in the result joins it to the rest of the message.
  if ((flags & kSpecNoLineNumbers) || lineCount <= 1) return String();
  return String::Formatted("on line %d ", lineNumber);
}

void AppendNotAbsoluteMessage(String& errors, const String& item, const String& lineReference) {
  errors.Append("The file specification \"");
  errors.Append(item);
  errors.Append("\" ");
  errors.Append(lineReference);
  errors.Append("is not an absolute path.  Please include the drive and directory.\r\n");
}

void AppendNoMatchMessage(String& errors, const String& item, const String& resolved,
                          const String& lineReference) {
  // Wildcards are looked for in the resolved path, while the message quotes the item as it was
  // written.
  const bool wildcard = resolved.FindFirstOf("*?") >= 0;
  errors.Append(resolved.EndsWith('\\') ? "The folder" : "The file");
  if (wildcard) errors.Append(" specification");
  errors.Append(" \"");
  errors.Append(item);
  errors.Append("\" ");
  errors.Append(lineReference);
  errors.Append(wildcard ? "does not match any files.\r\n" : "does not exist.\r\n");
}

void AppendDuplicateMessage(String& errors, const String& path) {
  errors.Append("The file \"");
  errors.Append(path);
  errors.Append("\" occurs more than once.\r\n");
}

String DuplicateKey(const String& path) {
  String key = path;
  key.ToLower();
  return key;
}

namespace {

int ComparePathText(const String& a, const String& b) {
  int c = a.Compare(b, true);
  // The exact comparison gives paths that differ only in letter case a fixed order.
  return c != 0 ? c : a.Compare(b, false);
}

}  // namespace

// A bottom-up merge sort of the positions: stable (equal paths keep the order
// in which they were listed) like std::stable_sort, in a few hundred bytes of
// code instead of the kilobytes of its template.
void SortPathsByText(Vector<String>& list, int32_t from, bool reverse) {
  const int64_t n = list.Count() - from;
  if (n < 2) return;
  std::vector<int32_t> order(static_cast<size_t>(n)), merged(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) order[i] = static_cast<int32_t>(from + i);
  // Runs of length width are merged in pairs: five paths take passes of width 1, 2 and 4. A run
  // without a partner has middle equal to high and is simply copied.
  for (int64_t width = 1; width < n; width *= 2) {
    for (int64_t low = 0; low < n; low += 2 * width) {
      const int64_t middle = std::min(low + width, n), high = std::min(low + 2 * width, n);
      int64_t left = low, right = middle, out = low;
      while (left < middle && right < high) {
        const int c = ComparePathText(list[order[right]], list[order[left]]);
        // The right element is taken only when it is strictly ahead; a tie takes the left one in
        // both directions, which keeps the sort stable.
        merged[out++] = (reverse ? c > 0 : c < 0) ? order[right++] : order[left++];
      }
      while (left < middle) merged[out++] = order[left++];
      while (right < high) merged[out++] = order[right++];
    }
    order.swap(merged);
  }
  std::vector<String> sorted;
  sorted.reserve(static_cast<size_t>(n));
  // The strings go through a second vector because writing them straight back would overwrite
  // entries not yet moved.
  for (int64_t i = 0; i < n; ++i) sorted.push_back(std::move(list[order[i]]));
  for (int64_t i = 0; i < n; ++i) list[static_cast<int32_t>(from + i)] = std::move(sorted[i]);
}

void StripPaths(Vector<String>& list, int32_t from, uint32_t flags) {
  for (int32_t i = from; i < list.Count(); ++i) {
    if (flags & kListNamesOnly) list[i] = NamePart(list[i]);
    if (flags & kListNoExtension) list[i] = RemoveExtension(list[i]);
  }
}

}  // namespace lk
