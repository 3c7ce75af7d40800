// The range encoder and the bit prices of the range-coded block kind
// (compressor side). The coding functions mirror the decoder in
// core/LzrBlock.cpp bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "core/LzrModel.h"

namespace lk::compress::lzr {

using namespace lk::lzr;

/// Prices are in sixteenths of a bit.
constexpr int kPriceShift = 4;

/// Price of coding bit with probability prob (of a zero).
uint32_t BitPrice(uint16_t prob, int bit);

class RangeEncoder {
 public:
  explicit RangeEncoder(std::vector<uint8_t>& out) : out_(out) {}

  void Bit(uint16_t& prob, int bit) {
    const uint32_t bound = (range_ >> kProbBits) * prob;
    if (bit == 0) {
      range_ = bound;
      prob = static_cast<uint16_t>(prob + (((1u << kProbBits) - prob) >> kMoveBits));
    } else {
      low_ += bound;
      range_ -= bound;
      prob = static_cast<uint16_t>(prob - (prob >> kMoveBits));
    }
    while (range_ < kTopValue) {
      range_ <<= 8;
      ShiftLow();
    }
  }

  void Direct(uint32_t value, int count) {
    do {
      range_ >>= 1;
      low_ += range_ & (0u - ((value >> --count) & 1u));
      while (range_ < kTopValue) {
        range_ <<= 8;
        ShiftLow();
      }
    } while (count > 0);
  }

  void Tree(uint16_t* probs, int bits, uint32_t value) {
    uint32_t m = 1;
    for (int i = bits - 1; i >= 0; --i) {
      const int bit = static_cast<int>((value >> i) & 1u);
      Bit(probs[m], bit);
      m = (m << 1) | static_cast<uint32_t>(bit);
    }
  }

  void ReverseTree(uint16_t* probs, int bits, uint32_t value) {
    uint32_t m = 1;
    for (int i = 0; i < bits; ++i) {
      const int bit = static_cast<int>(value & 1u);
      value >>= 1;
      Bit(probs[m], bit);
      m = (m << 1) | static_cast<uint32_t>(bit);
    }
  }

  /// Writes the bytes the decoder's last reads need.
  void Flush() {
    for (int i = 0; i < 5; ++i) ShiftLow();
  }

 private:
  // Carries propagate into bytes already produced: the top byte is held in
  // cache_ (with cacheSize_ - 1 bytes of 0xFF after it) until it is known.
  void ShiftLow() {
    if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
      const uint8_t carry = static_cast<uint8_t>(low_ >> 32);
      uint8_t temp = cache_;
      do {
        out_.push_back(static_cast<uint8_t>(temp + carry));
        temp = 0xFF;
      } while (--cacheSize_ != 0);
      cache_ = static_cast<uint8_t>(low_ >> 24);
    }
    ++cacheSize_;
    low_ = (low_ & 0x00FFFFFFu) << 8;
  }

  std::vector<uint8_t>& out_;
  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
  uint8_t cache_ = 0;
  uint64_t cacheSize_ = 1;
};

/// Price of a value coded in a tree.
uint32_t TreePrice(const uint16_t* probs, int bits, uint32_t value);
uint32_t ReverseTreePrice(const uint16_t* probs, int bits, uint32_t value);

/// Literal coding and its price (matchByte < 0: plain literal).
void EncodeLiteral(RangeEncoder& rc, uint16_t* probs, uint32_t symbol, int matchByte);
uint32_t LiteralPrice(const uint16_t* probs, uint32_t symbol, int matchByte);

void EncodeLength(RangeEncoder& rc, LengthModel& m, uint32_t length, int posState);
void EncodeDistance(RangeEncoder& rc, Model& m, uint32_t dist, uint32_t length);

/// Price tables refreshed from the model now and then during parsing.
struct Prices {
  uint32_t matchLength[kPosStates][kMaxMatch + 1];
  uint32_t repLength[kPosStates][kMaxMatch + 1];
  uint32_t slot[kLengthStates][1 << kSlotBits];
  uint32_t fullDistance[kLengthStates][kFullDistances];
  uint32_t align[1 << kAlignBits];

  void Refresh(const Model& m);
  uint32_t Distance(uint32_t dist, uint32_t length) const;
};

}  // namespace lk::compress::lzr
