// A plain decoder of the block format for the tests and fuzzers to hold the
// engine's decoder to: every field read through BitReader, lengths in 64-bit
// arithmetic, one byte at a time. Slow, and short enough to check by eye
// against the format in core/BlockCodec.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/BitReader.h"
#include "core/BlockCodec.h"

namespace lk::test {

/// Decodes a whole block (header included) into out; false on any damage.
inline bool ReferenceDecode(const uint8_t* block, size_t length, std::vector<uint8_t>& out) {
  using Format = BlockTokenFormat;
  out.clear();
  if (length > 0x7FFFFFFF) return false;
  const int32_t total = BlockDecodedLength(block, static_cast<int32_t>(length));
  if (total < 0) return false;
  BitReader bits(block + kBlockHeaderSize, static_cast<int32_t>(length) - kBlockHeaderSize);
  const uint64_t end = static_cast<uint64_t>(total);
  while (out.size() < end) {
    const uint64_t left = end - out.size();
    uint32_t n, value, l, t;
    if (bits.BitsLeft() < 1) return false;
    if (bits.ReadBit() == 0) {
      if (!bits.ReadNumber(Format::kLiteralBase, Format::kLiteralStep, n)) return false;
      if (uint64_t{n} + 1 > left) return false;
      for (uint64_t i = 0; i <= n; ++i) {
        if (!bits.ReadValue(8, value)) return false;
        out.push_back(static_cast<uint8_t>(value));
      }
      continue;
    }
    if (bits.BitsLeft() < 1) return false;
    if (bits.ReadBit() == 1) {
      if (!bits.ReadValue(8, value)) return false;
      if (!bits.ReadNumber(Format::kRunBase, Format::kRunStep, n)) return false;
      if (uint64_t{n} + Format::kMinRun > left) return false;
      out.insert(out.end(), n + size_t{Format::kMinRun}, static_cast<uint8_t>(value));
      continue;
    }
    if (!bits.ReadNumber(Format::kLengthBase, Format::kLengthStep, l)) return false;
    if (!bits.ReadNumber(Format::kDistanceBase, Format::kDistanceStep, t)) return false;
    const uint64_t count = uint64_t{l} + Format::kMinMatch;
    const uint64_t distance = uint64_t{t} + Format::kMinDistance;
    if (distance > out.size() || count > distance || count > left) return false;
    const size_t from = out.size() - static_cast<size_t>(distance);
    for (uint64_t i = 0; i < count; ++i) out.push_back(out[from + static_cast<size_t>(i)]);
  }
  return true;
}

}  // namespace lk::test
