// The model of the range-coded block kind, shared by its decoder (engine)
// and its encoder (builder).
//
// A range-coded block is an 8-byte header (magic kLzrBlockMagic, decoded
// length D) followed by the output of a binary range coder. Every decision
// is one bit coded with an adaptive 11-bit probability; the bits describe a
// sequence of tokens:
//   literal      one byte, coded bit by bit in a tree chosen by the high
//                bits of the previous byte; right after a match the bits of
//                the byte at the last distance steer the tree too
//   match        length 2 ... 273, distance 1 ... 2^31 (copies may overlap
//                the bytes being written, so runs are matches at distance 1)
//   repeat       a match at one of the four most recent distances
//   short repeat one byte from the most recent distance
// A state of the last few token kinds and the low bits of the position
// select the probabilities, which is where this kind gains a third over the
// plain bit-stream kind on executables.
#pragma once

#include <cstdint>

namespace lk::lzr {

/// The first four bytes of a range-coded block, little-endian.
constexpr uint32_t kLzrBlockMagic = 0x9EC72BA2;

/// 32 bits of equal probability after the last token: with the coder's
/// value back at zero and every byte consumed, they tell a complete stream
/// from one whose declared length was changed.
constexpr uint32_t kEndMark = 0x4C5A5221;

constexpr int kProbBits = 11;
constexpr uint16_t kProbInit = 1u << (kProbBits - 1);
constexpr int kMoveBits = 5;
constexpr uint32_t kTopValue = 1u << 24;

constexpr int kStates = 12;
constexpr int kPosBits = 2;                 ///< low position bits in the contexts
constexpr int kPosStates = 1 << kPosBits;
constexpr int kLiteralContextBits = 3;      ///< high bits of the previous byte
constexpr int kLiteralCoders = 1 << kLiteralContextBits;

constexpr int kMinMatch = 2;
constexpr int kLowLengths = 8, kMidLengths = 8, kHighLengths = 256;
constexpr int kMaxMatch = kMinMatch + kLowLengths + kMidLengths + kHighLengths - 1;  // 273

constexpr int kLengthStates = 4;  ///< distance contexts by match length (2, 3, 4, 5+)
constexpr int kSlotBits = 6;
constexpr int kEndSlotModel = 14;      ///< slots from here code their middle bits directly
constexpr int kAlignBits = 4;
constexpr int kFullDistances = 1 << (kEndSlotModel >> 1);  // 128
constexpr int kRepeats = 4;

inline int StateAfterLiteral(int s) { return s < 4 ? 0 : (s < 10 ? s - 3 : s - 6); }
inline int StateAfterMatch(int s) { return s < 7 ? 7 : 10; }
inline int StateAfterRepeat(int s) { return s < 7 ? 8 : 11; }
inline int StateAfterShortRepeat(int s) { return s < 7 ? 9 : 11; }
inline bool StateIsLiteral(int s) { return s < 7; }

/// The probabilities of one length coder.
struct LengthModel {
  uint16_t choice;
  uint16_t choice2;
  uint16_t low[kPosStates][kLowLengths];
  uint16_t mid[kPosStates][kMidLengths];
  uint16_t high[kHighLengths];
};

/// Every adaptive probability of one block, all starting at one half.
struct Model {
  uint16_t isMatch[kStates][kPosStates];
  uint16_t isRep[kStates];
  uint16_t isRep0[kStates];
  uint16_t isRep1[kStates];
  uint16_t isRep2[kStates];
  uint16_t isRep0Long[kStates][kPosStates];
  uint16_t literal[kLiteralCoders][0x300];
  uint16_t slot[kLengthStates][1 << kSlotBits];
  uint16_t special[kFullDistances - kEndSlotModel];
  uint16_t align[1 << kAlignBits];
  LengthModel matchLength;
  LengthModel repLength;

  void Reset() {
    uint16_t* p = reinterpret_cast<uint16_t*>(this);
    for (unsigned i = 0; i < sizeof(Model) / sizeof(uint16_t); ++i) p[i] = kProbInit;
  }
};

inline int LengthState(uint32_t length) {
  const uint32_t l = length - kMinMatch;
  return l < kLengthStates - 1 ? static_cast<int>(l) : kLengthStates - 1;
}

/// The slot of a distance (distance - 1 is coded): two slots per power of two.
inline uint32_t DistanceSlot(uint32_t dist) {
  if (dist < 4) return dist;
  uint32_t bits = 31;
  while (((dist >> bits) & 1u) == 0) --bits;
  return (bits << 1) | ((dist >> (bits - 1)) & 1u);
}

}  // namespace lk::lzr
