#include "core/LzrBlock.h"

#include <cstring>

#include "core/LzrModel.h"

namespace lk::lzr {

namespace {

// The range decoder. A read past the end of the stream yields zero bytes and
// marks the stream as damaged; a sound stream never reads past its end, since
// the encoder flushes every byte the decoder's last normalisation takes.
class RangeDecoder {
 public:
  RangeDecoder(const uint8_t* data, uint32_t length) : p_(data), end_(data + length) {
    // The first byte is always zero (the encoder's carry cache starts there).
    if (NextByte() != 0) overrun_ = true;
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | NextByte();
  }

  bool Damaged() const { return overrun_; }
  // Every byte read and the coder's value back at zero: how a sound stream
  // ends after its end mark.
  bool Finished() const { return !overrun_ && p_ == end_ && code_ == 0; }

  int Bit(uint16_t& prob) {
    const uint32_t bound = (range_ >> kProbBits) * prob;
    int bit;
    if (code_ < bound) {
      range_ = bound;
      prob = static_cast<uint16_t>(prob + (((1u << kProbBits) - prob) >> kMoveBits));
      bit = 0;
    } else {
      range_ -= bound;
      code_ -= bound;
      prob = static_cast<uint16_t>(prob - (prob >> kMoveBits));
      bit = 1;
    }
    if (range_ < kTopValue) {
      range_ <<= 8;
      code_ = (code_ << 8) | NextByte();
    }
    return bit;
  }

  // count bits of equal probability, most significant first.
  uint32_t Direct(int count) {
    uint32_t value = 0;
    do {
      range_ >>= 1;
      uint32_t bit = code_ >= range_ ? 1u : 0u;
      code_ -= range_ & (0u - bit);
      value = (value << 1) | bit;
      if (range_ < kTopValue) {
        range_ <<= 8;
        code_ = (code_ << 8) | NextByte();
      }
    } while (--count > 0);
    return value;
  }

  // A tree of 2^bits leaves, most significant bit first.
  uint32_t Tree(uint16_t* probs, int bits) {
    uint32_t m = 1;
    for (int i = 0; i < bits; ++i) m = (m << 1) | static_cast<uint32_t>(Bit(probs[m]));
    return m - (1u << bits);
  }

  // A tree read least significant bit first.
  uint32_t ReverseTree(uint16_t* probs, int bits) {
    uint32_t m = 1, value = 0;
    for (int i = 0; i < bits; ++i) {
      const uint32_t bit = static_cast<uint32_t>(Bit(probs[m]));
      m = (m << 1) | bit;
      value |= bit << i;
    }
    return value;
  }

 private:
  uint32_t NextByte() {
    if (p_ < end_) return *p_++;
    overrun_ = true;
    return 0;
  }

  const uint8_t* p_;
  const uint8_t* end_;
  uint32_t range_ = 0xFFFFFFFFu;
  uint32_t code_ = 0;
  bool overrun_ = false;
};

uint32_t DecodeLength(RangeDecoder& rc, LengthModel& m, int posState) {
  if (rc.Bit(m.choice) == 0) return rc.Tree(m.low[posState], 3);
  if (rc.Bit(m.choice2) == 0) return kLowLengths + rc.Tree(m.mid[posState], 3);
  return kLowLengths + kMidLengths + rc.Tree(m.high, 8);
}

uint32_t DecodeDistance(RangeDecoder& rc, Model& m, uint32_t length) {
  const uint32_t slot = rc.Tree(m.slot[LengthState(length)], kSlotBits);
  if (slot < 4) return slot;
  const int direct = static_cast<int>(slot >> 1) - 1;
  uint32_t dist = (2u | (slot & 1u)) << direct;
  if (slot < kEndSlotModel) {
    // The special probabilities of this slot start right after those of the
    // slots below it; the reverse tree's root has index 1.
    dist += rc.ReverseTree(m.special + dist - slot - 1, direct);
  } else {
    dist += rc.Direct(direct - kAlignBits) << kAlignBits;
    dist += rc.ReverseTree(m.align, kAlignBits);
  }
  return dist;
}

}  // namespace

bool DecodeStream(const uint8_t* stream, uint32_t length, uint8_t* out, uint32_t outLength) {
  if (outLength == 0) return true;
  if (stream == nullptr || out == nullptr || length < 5) return false;
  // About 28 KB of probabilities: on the heap would cost an allocation per
  // block, on the stack it is cheap and the engine's stack is 1 MB.
  Model model;
  model.Reset();
  RangeDecoder rc(stream, length);
  uint32_t rep[kRepeats] = {0, 0, 0, 0};
  int state = 0;
  uint32_t pos = 0;
  while (pos < outLength) {
    const int posState = static_cast<int>(pos & (kPosStates - 1));
    if (rc.Bit(model.isMatch[state][posState]) == 0) {
      const uint8_t prev = pos > 0 ? out[pos - 1] : 0;
      uint16_t* probs = model.literal[prev >> (8 - kLiteralContextBits)];
      uint32_t symbol = 1;
      if (!StateIsLiteral(state) && rep[0] < pos) {
        // After a match the byte at the last distance is a good guess: its
        // bits select the probabilities until the first bit that differs.
        uint32_t match = out[pos - rep[0] - 1];
        do {
          const uint32_t matchBit = (match >> 7) & 1u;
          match <<= 1;
          const uint32_t bit = static_cast<uint32_t>(rc.Bit(probs[((1 + matchBit) << 8) + symbol]));
          symbol = (symbol << 1) | bit;
          if (matchBit != bit) break;
        } while (symbol < 0x100);
      }
      while (symbol < 0x100) symbol = (symbol << 1) | static_cast<uint32_t>(rc.Bit(probs[symbol]));
      out[pos++] = static_cast<uint8_t>(symbol);
      state = StateAfterLiteral(state);
      continue;
    }
    uint32_t len;
    if (rc.Bit(model.isRep[state]) != 0) {
      if (pos == 0) return false;
      if (rc.Bit(model.isRep0[state]) == 0) {
        if (rc.Bit(model.isRep0Long[state][posState]) == 0) {
          if (rep[0] >= pos) return false;
          out[pos] = out[pos - rep[0] - 1];
          ++pos;
          state = StateAfterShortRepeat(state);
          continue;
        }
      } else {
        uint32_t dist;
        if (rc.Bit(model.isRep1[state]) == 0) {
          dist = rep[1];
        } else {
          if (rc.Bit(model.isRep2[state]) == 0) {
            dist = rep[2];
          } else {
            dist = rep[3];
            rep[3] = rep[2];
          }
          rep[2] = rep[1];
        }
        rep[1] = rep[0];
        rep[0] = dist;
      }
      len = kMinMatch + DecodeLength(rc, model.repLength, posState);
      state = StateAfterRepeat(state);
    } else {
      rep[3] = rep[2];
      rep[2] = rep[1];
      rep[1] = rep[0];
      len = kMinMatch + DecodeLength(rc, model.matchLength, posState);
      rep[0] = DecodeDistance(rc, model, len);
      state = StateAfterMatch(state);
    }
    if (rep[0] >= pos || len > outLength - pos || rc.Damaged()) return false;
    // Copies may overlap their source (a run is a match at distance 1), so
    // byte by byte when they do; otherwise eight bytes at a time while the
    // output has room.
    uint8_t* dst = out + pos;
    const uint8_t* src = dst - rep[0] - 1;
    pos += len;
    if (rep[0] + 1 >= 8 && outLength - pos >= 8) {
      uint32_t done = 0;
      do {
        uint64_t v;
        std::memcpy(&v, src + done, 8);
        std::memcpy(dst + done, &v, 8);
        done += 8;
      } while (done < len);
    } else {
      for (uint32_t i = 0; i < len; ++i) dst[i] = src[i];
    }
  }
  if (rc.Direct(16) != (kEndMark >> 16)) return false;
  if (rc.Direct(16) != (kEndMark & 0xFFFFu)) return false;
  return rc.Finished();
}

}  // namespace lk::lzr
