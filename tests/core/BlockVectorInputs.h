// Deterministic inputs of the recorded block vectors (tests/core/BlockVectors.h)
// and the FNV-1a digest that both test builds compute over decoded bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lk::test {

struct VectorInput {
  const char* name;
  std::vector<uint8_t> bytes;
};

// Each byte is XORed in before the multiplication, which wraps modulo 2^64; an empty input returns
// the starting constant.
inline uint64_t Fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

inline uint64_t Fnv1a(const std::vector<uint8_t>& b) { return Fnv1a(b.data(), b.size()); }

// The order and bytes of these inputs are tied to kBlockVectors, where the checksum test steps
// three entries for each input; inserting, moving or altering one breaks the match with the
// recorded values.
inline std::vector<VectorInput> VectorInputs() {
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are
    // dropped.
    return state >> 8;
  };
  std::vector<VectorInput> inputs;
  inputs.push_back({"one byte", {0x42}});
  {
    std::vector<uint8_t> b;
    static const char* const kWords[] = {"setup ", "copies ", "the ", "files\r\n", "and ",
                                         "registers ", "fonts, ", "drivers "};
    while (b.size() < 6000) {
      const char* w = kWords[next() % 8];
      b.insert(b.end(), w, w + std::string(w).size());
    }
    inputs.push_back({"text", b});
  }
  {
    std::vector<uint8_t> b;
    while (b.size() < 9000) {
      const uint32_t r = next();
      const uint8_t rec[8] = {0x55, 0x8B, 0xEC, static_cast<uint8_t>(r), 0x00, 0x00,
                              static_cast<uint8_t>(r >> 9 & 3), 0xC3};
      // Records are 5 to 8 bytes long, so the 0xC3 is kept only when r % 4 is 3, and the input
      // ends up between 9000 and 9007 bytes.
      b.insert(b.end(), rec, rec + 5 + r % 4);
    }
    inputs.push_back({"code-like", b});
  }
  {
    std::vector<uint8_t> b(700);
    for (auto& x : b) x = static_cast<uint8_t>(next());
    inputs.push_back({"random", b});
  }
  {
    std::vector<uint8_t> b(5000, 0);
    for (int i = 0; i < 3000; ++i) b.push_back(static_cast<uint8_t>("ab\0"[i % 3]));
    b.insert(b.end(), 5000, 0xFF);
    inputs.push_back({"runs and periods", b});
  }
  return inputs;
}

}  // namespace lk::test
