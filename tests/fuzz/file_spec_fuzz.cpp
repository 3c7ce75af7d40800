// File specifications, path helpers and marked-text conversions on arbitrary
// bytes: never crash, and the results keep their shape (items are never
// empty and hold no ";", a UTF-8 round trip is stable after one pass).
#include <cstddef>
#include <cstdint>

#include "core/FileSpec.h"
#include "core/MarkedText.h"
#include "core/Path.h"
#include "core/String.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const lk::String input(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  const uint32_t flags = size > 0 ? data[0] * 0x01010101u : 0;

  int32_t lineCount = 0;
  lk::Vector<lk::FileSpecLine> lines = lk::FileSpecLines(input, flags, lineCount);
  if (lines.Count() > lineCount) __builtin_trap();
  for (const lk::FileSpecLine& line : lines) {
    if (line.number < 1 || line.number > lineCount || line.text.IsEmpty()) __builtin_trap();
    lk::FileSpecItems split = lk::SplitFileSpecLine(line.text, flags);
    for (const lk::String& item : split.items) {
      if (item.IsEmpty() || item.FindByte(';') >= 0) __builtin_trap();
      lk::String resolved = lk::ResolvePath(item, split.folder);
      lk::String folder, name;
      lk::SplitPath(resolved, folder, name);
      lk::NumberName(resolved, 2);
      lk::ChangeExtension(resolved, "x");
      lk::IsValidFileName(item, flags);
      lk::String errors;
      lk::AppendNoMatchMessage(errors, item, resolved, lk::FileSpecLineReference(line.number, lineCount, flags));
    }
    lk::JoinPath(split.folder, line.text);
  }

  lk::String once = lk::Utf8ToWide(input.c_str(), input.Length());
  lk::String utf8 = lk::WideToUtf8(once.Wide(), once.WideLength());
  lk::String twice = lk::Utf8ToWide(utf8.c_str(), utf8.Length());
  if (!(once == twice)) __builtin_trap();
  // A text that itself begins with "|" is not a path (no name may hold it),
  // so only the others have to survive the narrow form.
  if (once.WideLength() > 0 && once.Wide()[0] == '|') return 0;
  lk::String marked = lk::WideToMarked(once);
  lk::String back = lk::MarkedToWide(marked);
  if (!(back == once)) __builtin_trap();
  return 0;
}
