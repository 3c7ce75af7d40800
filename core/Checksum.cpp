#include "core/Checksum.h"

#include <cstring>

namespace lk {

namespace {

// memcpy keeps the word loads legal at any alignment; compilers turn it into
// a single load. The byte order is fixed by hand so big-endian hosts agree.
inline uint32_t LoadLittle32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

uint32_t Checksum(const void* bytes, int32_t length, uint32_t seed) {
  if (bytes == nullptr || length <= 0) return seed;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  const int32_t words = length / 4;
  uint32_t sum = seed;
  // Four independent sums let the additions overlap; wrap-around makes the
  // order irrelevant.
  uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int32_t i = 0;
  for (; i + 4 <= words; i += 4) {
    const uint8_t* q = p + static_cast<size_t>(i) * 4;
    s0 += LoadLittle32(q);
    s1 += LoadLittle32(q + 4);
    s2 += LoadLittle32(q + 8);
    s3 += LoadLittle32(q + 12);
  }
  for (; i < words; ++i) s0 += LoadLittle32(p + static_cast<size_t>(i) * 4);
  sum += s0 + s1 + s2 + s3;
  for (int32_t j = words * 4; j < length; ++j) {
    sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(p[j])));
  }
  return sum + static_cast<uint32_t>(length);
}

uint32_t ChecksumRange(const String& text, int32_t start, int32_t count) {
  const int32_t length = text.Length();
  if (start < 0) start = 0;
  if (start > length) start = length;
  const int32_t remaining = length - start;
  if (count > remaining) count = remaining;
  if (count <= 0) return kChecksumSeed;
  return Checksum(text.Data() + start, count);
}

void Scramble(void* bytes, int32_t length, uint32_t key) {
  if (bytes == nullptr || length <= 0) return;
  uint8_t* p = static_cast<uint8_t*>(bytes);
  const uint8_t keyBytes[4] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                               static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 24)};
  uint32_t keyWord;
  std::memcpy(&keyWord, keyBytes, 4);  // the key in memory order, for word XORs
  const int32_t words = length / 4;
  for (int32_t i = 0; i < words; ++i) {
    uint32_t w;
    std::memcpy(&w, p + static_cast<size_t>(i) * 4, 4);
    w ^= keyWord;
    std::memcpy(p + static_cast<size_t>(i) * 4, &w, 4);
  }
  for (int32_t j = words * 4; j < length; ++j) p[j] ^= keyBytes[j & 3];
}

}  // namespace lk
