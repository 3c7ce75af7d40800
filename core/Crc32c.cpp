#include "core/Crc32c.h"

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define LK_CRC32C_INSTRUCTION 1
#endif

namespace lk {
namespace {

// Four tables of the reflected polynomial 0x82F63B78, so four bytes are
// folded in per step.
struct Tables {
  uint32_t t[4][256];
  Tables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0x82F63B78u & (0u - (c & 1u)));
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 4; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

#if LK_CRC32C_INSTRUCTION
// SSE 4.2 has an instruction for this very polynomial: four bytes every few
// cycles, several times the tables' speed. The check before an installation runs
// it over every decoded byte.
__attribute__((target("sse4.2"))) uint32_t InstructionCrc(const uint8_t* p, int64_t length, uint32_t c) {
  const uint8_t* const end = p + length;
  for (; end - p >= 4; p += 4) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    c = __builtin_ia32_crc32si(c, word);
  }
  for (; p < end; ++p) c = __builtin_ia32_crc32qi(c, *p);
  return c;
}

bool HasCrcInstruction() {
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_SSE4_2) != 0;
  }();
  return has;
}
#endif

}  // namespace

uint32_t Crc32c(const void* bytes, int64_t length, uint32_t previous) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  if (p == nullptr || length <= 0) return previous;
#if LK_CRC32C_INSTRUCTION
  if (HasCrcInstruction()) return ~InstructionCrc(p, length, ~previous);
#endif
  return Crc32cByTable(bytes, length, previous);
}

uint32_t Crc32cByTable(const void* bytes, int64_t length, uint32_t previous) {
  const Tables& tables = TheTables();
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  uint32_t c = ~previous;
  if (p == nullptr || length <= 0) return previous;
  while (length >= 4) {
    c ^= uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    c = tables.t[3][c & 0xFF] ^ tables.t[2][(c >> 8) & 0xFF] ^ tables.t[1][(c >> 16) & 0xFF] ^ tables.t[0][c >> 24];
    p += 4;
    length -= 4;
  }
  while (length-- > 0) c = (c >> 8) ^ tables.t[0][(c ^ *p++) & 0xFF];
  return ~c;
}

}  // namespace lk
