// Runs the search engine, ReplaceAll, Split, RemoveChars and line-end
// normalisation on arbitrary text with arbitrary flag words. None may crash,
// read outside the text or run away; results must stay inside the text and
// every changed string must pass its integrity check.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/String.h"
#include "core/TextSearch.h"

namespace {

uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Header: flags (4), start (4), max count (1), skip count (1); then the
  // haystack, needle and replacement separated by 0xFF bytes.
  if (size < 10 || size > 65536) return 0;
  const uint32_t flags = Word(data);
  const int32_t start = static_cast<int32_t>(Word(data + 4));
  const int32_t maxCount = data[8] == 0xFF ? lk::kToEnd : data[8];
  const int32_t skipCount = data[9];
  const uint8_t* rest = data + 10;
  const size_t restSize = size - 10;
  const uint8_t* parts[3] = {rest, rest + restSize, rest + restSize};
  size_t lengths[3] = {restSize, 0, 0};
  for (int k = 0; k < 2; ++k) {
    const void* mark = std::memchr(parts[k], 0xFF, lengths[k]);
    if (!mark) break;
    const uint8_t* m = static_cast<const uint8_t*>(mark);
    parts[k + 1] = m + 1;
    lengths[k + 1] = lengths[k] - static_cast<size_t>(m + 1 - parts[k]);
    lengths[k] = static_cast<size_t>(m - parts[k]);
  }
  // Plain substring search is O(haystack x needle) by nature; keep needles short.
  if (lengths[1] > 512 || lengths[2] > 512) return 0;
  const lk::String haystack(reinterpret_cast<const char*>(parts[0]), static_cast<int32_t>(lengths[0]));
  const lk::String needle(reinterpret_cast<const char*>(parts[1]), static_cast<int32_t>(lengths[1]));
  const lk::String replacement(reinterpret_cast<const char*>(parts[2]), static_cast<int32_t>(lengths[2]));

  const int32_t found = haystack.Find(needle.c_str(), needle.Length(), start, flags);
  Check(found >= -1 && found <= haystack.Length());

  const int32_t units = haystack.WideLength();
  const int32_t wide = lk::FindWide(haystack, needle.Wide(), needle.WideLength(), start, flags);
  Check(wide >= -1 && wide <= units);

  lk::String replaced = haystack;
  const int32_t count = lk::ReplaceAll(replaced, needle, replacement, flags, start, maxCount, skipCount);
  Check(count >= -1 && count <= haystack.Length() && count <= replaced.Length() + haystack.Length());
  Check(replaced.CheckIntegrity() == 0);

  std::vector<lk::String> fields;
  const int32_t appended = lk::Split(haystack, fields, needle.c_str(), flags);
  Check(appended == static_cast<int32_t>(fields.size()) && appended <= haystack.Length() + 1);
  for (const lk::String& field : fields) Check(field.CheckIntegrity() == 0 && field.Length() <= haystack.Length());

  lk::String removed = haystack;
  const int32_t removedCount = lk::RemoveChars(removed, needle.c_str(), start, flags);
  Check(removedCount >= 0 && removed.Length() == haystack.Length() - removedCount);
  Check(removed.CheckIntegrity() == 0);

  lk::String normalized = haystack;
  const int32_t changes = lk::NormalizeLineEnds(normalized);
  Check(changes >= 0 && normalized.Length() >= haystack.Length() && normalized.CheckIntegrity() == 0);
  lk::String twice = normalized;
  Check(lk::NormalizeLineEnds(twice) == 0 && twice == normalized);
  return 0;
}
