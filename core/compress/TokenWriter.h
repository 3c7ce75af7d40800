// Bit costs and bit output of the block format's tokens (compressor side).
//
// The costs are exact: the parsers compare token choices by the number of
// bits the writer below will really emit for them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/BlockCodec.h"

namespace lk::compress {

using Format = BlockTokenFormat;

/// Bits of number(base, step) holding value: c 1-bits, a 0-bit and
/// min(base + step × c, 32) value bits, c as small as possible.
constexpr int NumberCost(uint32_t value, int base, int step) {
  int count = 0;
  int bits = base;
  while (bits < 32 && (uint64_t{value} >> bits) != 0) {
    ++count;
    bits += step;
  }
  return count + 1 + (bits < 32 ? bits : 32);
}

/// Bits of a literal-run token header for count bytes (count >= 1).
constexpr int LiteralHeaderCost(uint32_t count) {
  return 1 + NumberCost(count - 1, Format::kLiteralBase, Format::kLiteralStep);
}

/// Bits of a byte-run token of count copies (count >= 3).
constexpr int RunCost(uint32_t count) {
  return 2 + 8 + NumberCost(count - Format::kMinRun, Format::kRunBase, Format::kRunStep);
}

/// Bits of the length part of a back-reference (length >= 4).
constexpr int LengthCost(uint32_t length) {
  return NumberCost(length - Format::kMinMatch, Format::kLengthBase, Format::kLengthStep);
}

/// Bits of the distance part of a back-reference (distance >= 4).
constexpr int DistanceCost(uint32_t distance) {
  return NumberCost(distance - Format::kMinDistance, Format::kDistanceBase,
                    Format::kDistanceStep);
}

/// Bits of a whole back-reference token.
constexpr int MatchCost(uint32_t length, uint32_t distance) {
  return 2 + LengthCost(length) + DistanceCost(distance);
}

/// Writes the token bit stream least significant bit first, behind the
/// 8-byte block header.
class TokenWriter {
 public:
  explicit TokenWriter(std::vector<uint8_t>& out) : out_(out) {}

  /// Writes n (0 to 32) bits of value.
  void Write(uint32_t value, int n) {
    if (n == 0) return;
    acc_ |= (uint64_t{value} & ((uint64_t{1} << n) - 1)) << fill_;
    fill_ += n;
    if (fill_ >= 32) {
      const size_t at = out_.size();
      out_.resize(at + 4);
      for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<uint8_t>(acc_ >> (8 * i));
      acc_ >>= 32;
      fill_ -= 32;
    }
  }

  void WriteNumber(uint32_t value, int base, int step) {
    int count = 0;
    int bits = base;
    while (bits < 32 && (uint64_t{value} >> bits) != 0) {
      ++count;
      bits += step;
    }
    Write((uint32_t{1} << count) - 1, count);  // count <= 31 for every base used
    Write(0, 1);
    Write(value, bits < 32 ? bits : 32);
  }

  void Literals(const uint8_t* bytes, uint32_t count) {
    Write(0, 1);
    WriteNumber(count - 1, Format::kLiteralBase, Format::kLiteralStep);
    for (uint32_t i = 0; i < count; ++i) Write(bytes[i], 8);
  }

  void Run(uint8_t value, uint32_t count) {
    Write(3, 2);  // bits 1, 1
    Write(value, 8);
    WriteNumber(count - Format::kMinRun, Format::kRunBase, Format::kRunStep);
  }

  void Match(uint32_t length, uint32_t distance) {
    Write(1, 2);  // bits 1, 0
    WriteNumber(length - Format::kMinMatch, Format::kLengthBase, Format::kLengthStep);
    WriteNumber(distance - Format::kMinDistance, Format::kDistanceBase, Format::kDistanceStep);
  }

  /// Flushes the last partial byte (its unused high bits are zero).
  void Finish() {
    while (fill_ > 0) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      fill_ = fill_ > 8 ? fill_ - 8 : 0;
    }
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int fill_ = 0;
};

}  // namespace lk::compress
