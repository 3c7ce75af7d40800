#include "core/LzrBlock.h"

#include <cstring>

#include "core/LzrModel.h"

namespace lk::lzr {

namespace {

#define LZR_INLINE inline __attribute__((always_inline))

// No token reads more input bytes than this (a match with the longest
// distance takes 48 bits, each bit at most one byte), nor does the end mark.
constexpr uint32_t kMargin = 64;

// The range decoder's state, meant to live in registers. Input
// bytes are read without a bound check: the loop checks once per token that
// kMargin bytes are left, and for the last ones it moves the input to a
// buffer of its own with kMargin zero bytes behind it (DecodeStream). A
// sound stream never reads past its end, since the encoder flushes every
// byte the decoder's last normalisation takes; a pointer past the end
// tells a damaged one.
struct Coder {
  uint32_t range;
  uint32_t code;
  const uint8_t* p;

  LZR_INLINE void Normalize() {
    if (range < kTopValue) {
      range <<= 8;
      code = (code << 8) | *p++;
    }
  }

  // One bit, for the decisions between token kinds: their outcome is mostly
  // predictable, so a branch is cheapest.
  LZR_INLINE uint32_t Bit(uint16_t& prob) {
    const uint32_t pr = prob;
    const uint32_t bound = (range >> kProbBits) * pr;
    uint32_t bit;
    if (code < bound) {
      range = bound;
      prob = static_cast<uint16_t>(pr + (((1u << kProbBits) - pr) >> kMoveBits));
      bit = 0;
    } else {
      range -= bound;
      code -= bound;
      prob = static_cast<uint16_t>(pr - (pr >> kMoveBits));
      bit = 1;
    }
    Normalize();
    return bit;
  }

  // One bit without a branch on its value, for the bits of literals,
  // lengths and distances, which a branch would mispredict about half the
  // time. The same arithmetic as Bit; `one` is all ones for a 1.
  LZR_INLINE uint32_t FlatBit(uint16_t& prob) {
    const uint32_t pr = prob;
    const uint32_t bound = (range >> kProbBits) * pr;
    const uint32_t one = 0u - static_cast<uint32_t>(code >= bound);
    range = bound + ((range - bound - bound) & one);
    code -= bound & one;
    const uint32_t up = pr + (((1u << kProbBits) - pr) >> kMoveBits);
    const uint32_t down = pr - (pr >> kMoveBits);
    prob = static_cast<uint16_t>(up ^ ((up ^ down) & one));
    // The normalisation without a branch too: it would mispredict as often
    // here. The byte is read either way (the margin allows it) and used when
    // the range needs it.
    const uint32_t take = range < kTopValue ? 1u : 0u;
    const uint32_t shift = take << 3;
    range <<= shift;
    code = (code << shift) | (*p & (0u - take));
    p += take;
    return one & 1u;
  }

  // count bits of equal probability, most significant first.
  LZR_INLINE uint32_t Direct(int count) {
    uint32_t value = 0;
    do {
      range >>= 1;
      const uint32_t bit = code >= range ? 1u : 0u;
      code -= range & (0u - bit);
      value = (value << 1) | bit;
      Normalize();
    } while (--count > 0);
    return value;
  }

  // A tree of 2^bits leaves, most significant bit first.
  LZR_INLINE uint32_t Tree(uint16_t* probs, int bits) {
    uint32_t m = 1;
    for (int i = 0; i < bits; ++i) m = (m << 1) | FlatBit(probs[m]);
    return m - (1u << bits);
  }

  // A tree read least significant bit first.
  LZR_INLINE uint32_t ReverseTree(uint16_t* probs, int bits) {
    uint32_t m = 1, value = 0;
    for (int i = 0; i < bits; ++i) {
      const uint32_t bit = FlatBit(probs[m]);
      m = (m << 1) | bit;
      value |= bit << i;
    }
    return value;
  }
};

LZR_INLINE uint32_t DecodeLength(Coder& rc, LengthModel& m, uint32_t posState) {
  if (rc.Bit(m.choice) == 0) return rc.Tree(m.low[posState], 3);
  if (rc.Bit(m.choice2) == 0) return kLowLengths + rc.Tree(m.mid[posState], 3);
  return kLowLengths + kMidLengths + rc.Tree(m.high, 8);
}

LZR_INLINE uint32_t DecodeDistance(Coder& rc, Model& m, uint32_t length) {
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

// Where the input may be read without a check: up to `limit` a token (or
// the end mark) finds kMargin bytes. The last bytes of the stream are moved
// to `tail`, followed by zeros, and past its end the stream is damaged.
struct Input {
  const uint8_t* end;  ///< the stream's end (in tail once moved there)
  /// The address of the last position a token may start at unchecked; 0
  /// for a stream of kMargin bytes or fewer, which the first check moves.
  uintptr_t limit = 0;
  bool inTail = false;
  uint8_t tail[2 * kMargin];

  Input(const uint8_t* data, uint32_t length) : end(data + length) {
    if (length > kMargin) limit = reinterpret_cast<uintptr_t>(end - kMargin);
  }

  // Called with the read position before a token: false when the stream is
  // used up (damaged); moves the last bytes to the tail buffer on the way.
  bool Check(const uint8_t*& p) {
    if (reinterpret_cast<uintptr_t>(p) <= limit) return true;
    if (inTail) return false;
    const uint32_t left = static_cast<uint32_t>(end - p);  // at most kMargin
    std::memset(tail, 0, sizeof tail);
    std::memcpy(tail, p, left);
    inTail = true;
    p = tail;
    end = tail + left;
    limit = reinterpret_cast<uintptr_t>(end);
    return true;
  }
};

}  // namespace

bool DecodeStream(const uint8_t* stream, uint32_t length, uint8_t* out, uint32_t outLength) {
  if (outLength == 0) return true;
  if (stream == nullptr || out == nullptr || length < 5) return false;
  // About 28 KB of probabilities: on the heap would cost an allocation per
  // block, on the stack it is cheap and the engine's stack is 1 MB.
  Model model;
  model.Reset();
  Input input(stream, length);
  Coder rc{0xFFFFFFFFu, 0, stream};
  input.Check(rc.p);
  // The first byte is always zero (the encoder's carry cache starts there).
  if (*rc.p++ != 0) return false;
  for (int i = 0; i < 4; ++i) rc.code = (rc.code << 8) | *rc.p++;
  uint32_t rep[kRepeats] = {0, 0, 0, 0};
  int state = 0;
  uint32_t pos = 0;
  while (pos < outLength) {
    if (!input.Check(rc.p)) return false;
    const uint32_t posState = pos & (kPosStates - 1);
    if (rc.Bit(model.isMatch[state][posState]) == 0) {
      const uint8_t prev = pos > 0 ? out[pos - 1] : 0;
      uint16_t* probs = model.literal[prev >> (8 - kLiteralContextBits)];
      uint32_t symbol = 1;
      if (!StateIsLiteral(state) && rep[0] < pos) {
        // After a match the byte at the last distance is a good guess: its
        // bits select the probabilities until the first bit that differs,
        // the plain ones after it. `offs` is 0x100 while they agree, 0 after.
        uint32_t match = out[pos - rep[0] - 1];
        uint32_t offs = 0x100;
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
          match <<= 1;
          const uint32_t matchBit = match & offs;
          const uint32_t bit = rc.FlatBit(probs[offs + matchBit + symbol]);
          symbol = (symbol << 1) | bit;
          offs &= matchBit ^ (bit - 1u);
        }
      } else {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) symbol = (symbol << 1) | rc.FlatBit(probs[symbol]);
      }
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
    if (rep[0] >= pos || len > outLength - pos || rc.p > input.end) return false;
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
  if (!input.Check(rc.p)) return false;
  if (rc.Direct(16) != (kEndMark >> 16)) return false;
  if (rc.Direct(16) != (kEndMark & 0xFFFFu)) return false;
  // Every byte read and the coder's value back at zero: how a sound stream
  // ends after its end mark.
  return rc.p == input.end && rc.code == 0;
}

}  // namespace lk::lzr
