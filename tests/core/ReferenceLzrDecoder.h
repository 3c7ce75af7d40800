// A plain decoder of range-coded blocks for tests: one probability and one
// bit at a time, a growing vector, no shortcuts. The engine's decoder must
// agree with it on every input, sound or damaged.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/LzrModel.h"

namespace lk::test {

inline std::optional<std::vector<uint8_t>> ReferenceLzrDecode(const uint8_t* block, size_t size) {
  using namespace lk::lzr;
  if (size < 8) return std::nullopt;
  auto le32 = [&](size_t at) {
    return uint32_t{block[at]} | uint32_t{block[at + 1]} << 8 | uint32_t{block[at + 2]} << 16 |
           uint32_t{block[at + 3]} << 24;
  };
  if (le32(0) != kLzrBlockMagic) return std::nullopt;
  const uint32_t total = le32(4);
  if (total > 0x10000000u) return std::nullopt;
  std::vector<uint8_t> out;
  if (total == 0) return out;
  size_t at = 8;
  bool overrun = false;
  // Past the end this feeds zeros and sets overrun instead of stopping at once. The match path and
  // the final check refuse the block, and total bounds the output until then.
  auto next = [&]() -> uint32_t {
    if (at < size) return block[at++];
    overrun = true;
    return 0;
  };
  uint32_t range = 0xFFFFFFFFu, code = 0;
  if (next() != 0) return std::nullopt;
  for (int i = 0; i < 4; ++i) code = code << 8 | next();
  auto normalise = [&] {
    if (range < (1u << 24)) {
      range <<= 8;
      code = code << 8 | next();
    }
  };
  auto bit = [&](uint16_t& p) -> uint32_t {
    // p is the chance of a 0 in 2048ths and adapts by a thirty-second of the remaining way: 1024
    // becomes 1056 after a 0 and 992 after a 1.
    const uint32_t bound = (range >> 11) * p;
    uint32_t b;
    if (code < bound) {
      range = bound;
      p += (2048 - p) >> 5;
      b = 0;
    } else {
      range -= bound;
      code -= bound;
      p -= p >> 5;
      b = 1;
    }
    normalise();
    return b;
  };
  auto direct = [&](int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      range >>= 1;
      uint32_t b = 0;
      if (code >= range) {
        code -= range;
        b = 1;
      }
      v = v << 1 | b;
      normalise();
    }
    return v;
  };
  // Reads the highest bit first. m carries a leading 1 that is subtracted at the end: bits 1, 0, 1
  // take m through 3, 6 and 13, and 13 - 8 gives 5.
  auto tree = [&](uint16_t* p, int n) {
    uint32_t m = 1;
    for (int i = 0; i < n; ++i) m = m << 1 | bit(p[m]);
    return m - (1u << n);
  };
  auto reverse = [&](uint16_t* p, int n) {
    uint32_t m = 1, v = 0;
    for (int i = 0; i < n; ++i) {
      const uint32_t b = bit(p[m]);
      m = m << 1 | b;
      v |= b << i;
    }
    return v;
  };
  auto length = [&](LengthModel& m, int ps) -> uint32_t {
    if (bit(m.choice) == 0) return 2 + tree(m.low[ps], 3);
    if (bit(m.choice2) == 0) return 10 + tree(m.mid[ps], 3);
    return 18 + tree(m.high, 8);
  };
  std::vector<uint16_t> storage(sizeof(Model) / 2);
  Model& m = *reinterpret_cast<Model*>(storage.data());
  m.Reset();
  // The last four distances, newest first, each stored less one, so 0 means the byte just written.
  uint32_t rep[4] = {0, 0, 0, 0};
  // States 0 to 6 mean that the last token was a literal, 7 to 11 that it was a copy.
  int state = 0;
  while (out.size() < total) {
    const size_t pos = out.size();
    const int ps = static_cast<int>(pos % 4);
    if (bit(m.isMatch[state][ps]) == 0) {
      uint16_t* probs = m.literal[(pos ? out[pos - 1] : 0) >> 5];
      uint32_t sym = 1;
      // After a copy, the byte at the last distance predicts this literal: its bits choose the
      // probabilities from 256 or 512 on until the first mismatch, and the plain ones below 256
      // decode the rest.
      if (state >= 7 && rep[0] < pos) {
        const uint32_t mb = out[pos - rep[0] - 1];
        for (int i = 7; i >= 0 && sym < 0x100; --i) {
          const uint32_t want = (mb >> i) & 1;
          const uint32_t b = bit(probs[((1 + want) << 8) + sym]);
          sym = sym << 1 | b;
          if (b != want) break;
        }
      }
      while (sym < 0x100) sym = sym << 1 | bit(probs[sym]);
      out.push_back(static_cast<uint8_t>(sym));
      state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
      continue;
    }
    uint32_t len;
    if (bit(m.isRep[state])) {
      if (pos == 0) return std::nullopt;
      if (bit(m.isRep0[state]) == 0) {
        if (bit(m.isRep0Long[state][ps]) == 0) {
          // The one-byte copy never reaches the common check below, so it tests its distance here.
          if (rep[0] >= pos) return std::nullopt;
          out.push_back(out[pos - rep[0] - 1]);
          state = state < 7 ? 9 : 11;
          continue;
        }
      } else {
        int index = 1;
        if (bit(m.isRep1[state])) index = bit(m.isRep2[state]) ? 3 : 2;
        const uint32_t d = rep[index];
        for (int i = index; i > 0; --i) rep[i] = rep[i - 1];
        rep[0] = d;
      }
      len = length(m.repLength, ps);
      state = state < 7 ? 8 : 11;
    } else {
      rep[3] = rep[2];
      rep[2] = rep[1];
      rep[1] = rep[0];
      len = length(m.matchLength, ps);
      const uint32_t slot = tree(m.slot[len < 5 ? len - 2 : 3], 6);
      uint32_t d = slot;
      // Slots 0 to 3 are the stored distance itself. Slot 20 gives n = 9 and a base of 1024; five
      // direct bits times 16 plus four align bits then reach 1535 at most.
      if (slot >= 4) {
        const int n = static_cast<int>(slot / 2) - 1;
        d = (2 | (slot & 1)) << n;
        if (slot < 14) {
          d += reverse(m.special + d - slot - 1, n);
        } else {
          d += direct(n - 4) << 4;
          d += reverse(m.align, 4);
        }
      }
      rep[0] = d;
      state = state < 7 ? 7 : 10;
    }
    if (overrun || rep[0] >= pos || len > total - pos) return std::nullopt;
    // The source may overlap the bytes being added, so the copy goes one by one: after "ab" with
    // rep[0] = 1, a length of 5 appends "ababa".
    for (uint32_t i = 0; i < len; ++i) out.push_back(out[out.size() - rep[0] - 1]);
  }
  if (direct(32) != kEndMark) return std::nullopt;
  // A block must use up its input exactly: leftover bytes or a nonzero code refuse it, and so does
  // an overrun that happened in a literal or a one-byte copy.
  if (overrun || at != size || code != 0) return std::nullopt;
  return out;
}

}  // namespace lk::test
