// Compares arbitrary version texts: never crashes, and the order is
// consistent (a text equals itself; swapping the sides flips the sign).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/String.h"
#include "core/Version.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const void* mark = std::memchr(data, '|', size);
  const size_t split = mark ? static_cast<size_t>(static_cast<const uint8_t*>(mark) - data) : size / 2;
  const lk::String a(text, static_cast<int32_t>(split));
  const size_t bStart = mark ? split + 1 : split;
  const lk::String b(text + bStart, static_cast<int32_t>(size - bStart));
  if (lk::CompareVersions(a, a) != 0 || lk::CompareVersions(b, b) != 0) __builtin_trap();
  if (Sign(lk::CompareVersions(a, b)) != -Sign(lk::CompareVersions(b, a))) __builtin_trap();
  return 0;
}
