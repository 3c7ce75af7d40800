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
    if (line->recursive) text.Trim();
    line->text = text;
  }
  return lines;
}

FileSpecItems SplitFileSpecLine(const String& line, uint32_t flags) {
  FileSpecItems result;
  const bool marked = IsMarkedText(line);
  String rest = marked ? String(line.c_str() + 1, line.Length() - 1) : line;
  const bool folderItem = (flags & kListFolders) && rest.EndsWith('\\') && rest.FindByte(';') < 0;
  if (!folderItem) {
    int32_t slash = rest.FindByteReverse('\\');
    if (slash >= 0) {
      bool afterDrive = slash == 2 && IsLetter(rest.At(0)) && rest.At(1) == ':';
      String folder(rest.c_str(), afterDrive ? slash + 1 : slash);
      if (!folder.IsEmpty() && marked) folder.Insert(0, &kUnicodeMarker, 1);
      result.folder = folder;
      rest.RemoveFirst(slash + 1);
    }
  }
  int32_t start = 0;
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

// Takes list[from..] out into a std::vector so that std::stable_sort keeps
// equal elements in the order in which they were listed.
std::vector<String> TakeTail(Vector<String>& list, int32_t from) {
  std::vector<String> tail;
  for (int32_t i = from; i < list.Count(); ++i) tail.push_back(list[i]);
  return tail;
}

void PutTail(Vector<String>& list, int32_t from, const std::vector<String>& tail) {
  for (size_t i = 0; i < tail.size(); ++i) list[from + static_cast<int32_t>(i)] = tail[i];
}

int ComparePathText(const String& a, const String& b) {
  int c = a.Compare(b, true);
  return c != 0 ? c : a.Compare(b, false);
}

}  // namespace

void SortPathsByText(Vector<String>& list, int32_t from, bool reverse) {
  std::vector<String> tail = TakeTail(list, from);
  std::stable_sort(tail.begin(), tail.end(), [reverse](const String& a, const String& b) {
    int c = ComparePathText(a, b);
    return reverse ? c > 0 : c < 0;
  });
  PutTail(list, from, tail);
}

void StripPaths(Vector<String>& list, int32_t from, uint32_t flags) {
  for (int32_t i = from; i < list.Count(); ++i) {
    if (flags & kListNamesOnly) list[i] = NamePart(list[i]);
    if (flags & kListNoExtension) list[i] = RemoveExtension(list[i]);
  }
}

}  // namespace lk
