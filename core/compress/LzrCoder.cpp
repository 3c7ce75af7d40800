#include "core/compress/LzrCoder.h"


namespace lk::compress::lzr {

namespace {

// -log2(p / 2048) in 1/16 bit for a probability p of 1 ... 2047, with
// integer arithmetic only: floating-point logarithms differ in their last
// bits between C libraries, and the prices steer the parser, so the builder
// on Windows and on Linux would write different bytes.
uint32_t ZeroPriceOf(uint32_t p) {
  int whole = 0;
  while ((p >> (whole + 1)) != 0) ++whole;
  // The mantissa in [1, 2) as a 16-bit fixed-point number; each squaring
  // gives one more bit of the logarithm's fraction.
  uint32_t x = p << (15 - whole);
  uint32_t fraction = 0;
  for (int bit = 0; bit < kPriceShift; ++bit) {
    x = (x * x) >> 15;
    fraction <<= 1;
    if (x >= (1u << 16)) {
      x >>= 1;
      fraction |= 1;
    }
  }
  return (static_cast<uint32_t>(kProbBits) << kPriceShift) - ((static_cast<uint32_t>(whole) << kPriceShift) + fraction);
}

// Price of a zero bit for each probability, in 1/16 bit.
struct PriceTable {
  uint32_t zero[(1 << kProbBits) >> 2];
  PriceTable() {
    for (int i = 0; i < ((1 << kProbBits) >> 2); ++i) zero[i] = ZeroPriceOf(static_cast<uint32_t>(i * 4 + 2));
  }
};

const PriceTable& Table() {
  static const PriceTable table;
  return table;
}

uint32_t LengthPrice(const LengthModel& m, uint32_t length, int posState) {
  if (length < kLowLengths) return BitPrice(m.choice, 0) + TreePrice(m.low[posState], 3, length);
  length -= kLowLengths;
  if (length < kMidLengths) {
    return BitPrice(m.choice, 1) + BitPrice(m.choice2, 0) + TreePrice(m.mid[posState], 3, length);
  }
  return BitPrice(m.choice, 1) + BitPrice(m.choice2, 1) +
         TreePrice(m.high, 8, length - kMidLengths);
}

}  // namespace

uint32_t BitPrice(uint16_t prob, int bit) {
  const uint32_t p = bit == 0 ? prob : (1u << kProbBits) - prob;
  return Table().zero[p >> 2];
}

uint32_t TreePrice(const uint16_t* probs, int bits, uint32_t value) {
  uint32_t price = 0, m = 1;
  for (int i = bits - 1; i >= 0; --i) {
    const int bit = static_cast<int>((value >> i) & 1u);
    price += BitPrice(probs[m], bit);
    m = (m << 1) | static_cast<uint32_t>(bit);
  }
  return price;
}

uint32_t ReverseTreePrice(const uint16_t* probs, int bits, uint32_t value) {
  uint32_t price = 0, m = 1;
  for (int i = 0; i < bits; ++i) {
    const int bit = static_cast<int>(value & 1u);
    value >>= 1;
    price += BitPrice(probs[m], bit);
    m = (m << 1) | static_cast<uint32_t>(bit);
  }
  return price;
}

namespace {

// Walks the bits of a literal as the decoder reads them: while the byte at
// the last distance agrees, its bits select the second and third of the
// three trees; after the first difference, and for a plain literal, the
// first tree. onBit(prob, bit) sees every coded bit.
template <class Prob, class OnBit>
void WalkLiteral(Prob* probs, uint32_t symbol, int matchByte, OnBit onBit) {
  uint32_t m = 1;
  int i = 7;
  if (matchByte >= 0) {
    const uint32_t match = static_cast<uint32_t>(matchByte);
    for (; i >= 0; --i) {
      const uint32_t matchBit = (match >> i) & 1u;
      const int bit = static_cast<int>((symbol >> i) & 1u);
      onBit(probs[((1 + matchBit) << 8) + m], bit);
      m = (m << 1) | static_cast<uint32_t>(bit);
      if (matchBit != static_cast<uint32_t>(bit)) {
        --i;
        break;
      }
    }
  }
  for (; i >= 0; --i) {
    const int bit = static_cast<int>((symbol >> i) & 1u);
    onBit(probs[m], bit);
    m = (m << 1) | static_cast<uint32_t>(bit);
  }
}

}  // namespace

void EncodeLiteral(RangeEncoder& rc, uint16_t* probs, uint32_t symbol, int matchByte) {
  WalkLiteral(probs, symbol, matchByte, [&](uint16_t& prob, int bit) { rc.Bit(prob, bit); });
}

uint32_t LiteralPrice(const uint16_t* probs, uint32_t symbol, int matchByte) {
  uint32_t price = 0;
  WalkLiteral(probs, symbol, matchByte, [&](uint16_t prob, int bit) { price += BitPrice(prob, bit); });
  return price;
}

void EncodeLength(RangeEncoder& rc, LengthModel& m, uint32_t length, int posState) {
  length -= kMinMatch;
  if (length < kLowLengths) {
    rc.Bit(m.choice, 0);
    rc.Tree(m.low[posState], 3, length);
    return;
  }
  rc.Bit(m.choice, 1);
  length -= kLowLengths;
  if (length < kMidLengths) {
    rc.Bit(m.choice2, 0);
    rc.Tree(m.mid[posState], 3, length);
    return;
  }
  rc.Bit(m.choice2, 1);
  rc.Tree(m.high, 8, length - kMidLengths);
}

void EncodeDistance(RangeEncoder& rc, Model& m, uint32_t dist, uint32_t length) {
  const uint32_t slot = DistanceSlot(dist);
  rc.Tree(m.slot[LengthState(length)], kSlotBits, slot);
  if (slot < 4) return;
  const int direct = static_cast<int>(slot >> 1) - 1;
  const uint32_t base = (2u | (slot & 1u)) << direct;
  const uint32_t rest = dist - base;
  if (slot < kEndSlotModel) {
    rc.ReverseTree(m.special + base - slot - 1, direct, rest);
  } else {
    rc.Direct(rest >> kAlignBits, direct - kAlignBits);
    rc.ReverseTree(m.align, kAlignBits, rest & ((1u << kAlignBits) - 1));
  }
}

void Prices::Refresh(const Model& m) {
  for (int ps = 0; ps < kPosStates; ++ps) {
    for (uint32_t len = kMinMatch; len <= static_cast<uint32_t>(kMaxMatch); ++len) {
      matchLength[ps][len] = LengthPrice(m.matchLength, len - kMinMatch, ps);
      repLength[ps][len] = LengthPrice(m.repLength, len - kMinMatch, ps);
    }
  }
  for (int ls = 0; ls < kLengthStates; ++ls) {
    for (uint32_t s = 0; s < (1u << kSlotBits); ++s) {
      slot[ls][s] = TreePrice(m.slot[ls], kSlotBits, s);
      if (s >= kEndSlotModel) slot[ls][s] += ((s >> 1) - 1 - kAlignBits) << kPriceShift;
    }
    for (uint32_t d = 0; d < kFullDistances; ++d) {
      const uint32_t s = DistanceSlot(d);
      uint32_t price = slot[ls][s];
      if (s >= 4) {
        const int direct = static_cast<int>(s >> 1) - 1;
        const uint32_t base = (2u | (s & 1u)) << direct;
        price += ReverseTreePrice(m.special + base - s - 1, direct, d - base);
      }
      fullDistance[ls][d] = price;
    }
  }
  for (uint32_t a = 0; a < (1u << kAlignBits); ++a) align[a] = ReverseTreePrice(m.align, kAlignBits, a);
}

uint32_t Prices::Distance(uint32_t dist, uint32_t length) const {
  const int ls = LengthState(length);
  if (dist < kFullDistances) return fullDistance[ls][dist];
  return slot[ls][DistanceSlot(dist)] + align[dist & ((1u << kAlignBits) - 1)];
}

}  // namespace lk::compress::lzr
