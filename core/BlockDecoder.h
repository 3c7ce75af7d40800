// The token loop of the block decoder (format in core/BlockCodec.h), kept in
// a header so that the tests can run it with either bit-window width.
//
// Speed matters here: the engine decodes every payload byte with it, in
// 32-bit code. So all positions and lengths are 32-bit (a block decodes to
// at most kMaxBlockLength = 256 MiB), and the stream is read through a
// window of Word bits (32 on i686, 64 on 64-bit targets) refilled from a
// byte pointer. Strictness is never traded for speed: every field is checked
// against the bits that are really there, every length against the output
// that remains, and a copy never reads outside the bytes already written.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/BlockCodec.h"

namespace lk::block_decoder {

/// The window width that suits the target: a 64-bit window costs register
/// pairs and multi-instruction shifts in 32-bit code.
using NativeWord = std::conditional_t<sizeof(void*) >= 8, uint64_t, uint32_t>;

/// Little-endian load and store of an unsigned integer at any alignment.
template <typename T>
inline T Load(const uint8_t* p) {
  T v;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    v = 0;
    for (size_t i = 0; i < sizeof v; ++i) v |= static_cast<T>(T{p[i]} << (8 * i));
  }
  return v;
}

template <typename T>
inline void Store(uint8_t* p, T v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (size_t i = 0; i < sizeof v; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

/// Where the stream's bytes come from when they are not all in memory: a
/// window of them is, refilled as the tokens are read (StreamWindow below).
/// WholeStream is the stream that lies whole in memory.
struct WholeStream {
  static constexpr bool kPieces = false;
};

/// A window over stored bytes read piece by piece: Base()[0, Capacity())
/// holds them; Fill reads up to n of the Pending() bytes not yet read to
/// `to` and returns how many it read (0 once a read fails, and Pending()
/// is 0 from then on, so the stream ends there).
class StreamWindow {
 public:
  static constexpr bool kPieces = true;
  virtual uint8_t* Base() = 0;
  virtual uint32_t Capacity() const = 0;
  virtual uint32_t Pending() const = 0;
  virtual uint32_t Fill(uint8_t* to, uint32_t n) = 0;

 protected:
  ~StreamWindow() = default;
};

/// The token bit stream: bits least significant first, bytes in order.
///
/// The low count_ bits of window_ are the next bits of the stream; the bits
/// above them are either zero or the stream bits that follow, so a refill
/// may OR a fresh load over them. next_ is the first byte none of whose bits
/// have been taken into the window: 8 × (next_ − start) = bits consumed +
/// count_.
///
/// With a StreamWindow as Input, [next_, end_) lies in its window and the
/// bytes not yet read follow: a refill that finds fewer than a word's bytes
/// moves the last ones (and the eight before next_, which Bytes may reach
/// back to) to the window's start and reads more behind them.
template <typename Word, typename Input = WholeStream>
class TokenBits {
 public:
  static_assert(std::is_same_v<Word, uint32_t> || std::is_same_v<Word, uint64_t>);
  static constexpr unsigned kWordBits = sizeof(Word) * 8;
  /// Bits a refill guarantees unless the stream ends first (24 or 56).
  static constexpr unsigned kRefillBits = kWordBits - 8;

  TokenBits(const uint8_t* data, uint32_t length) : next_(data), end_(data + length) {}
  /// The stream of `input`, whose window holds its first `length` bytes from
  /// `data` on.
  TokenBits(const uint8_t* data, uint32_t length, Input& input) : next_(data), end_(data + length), input_(&input) {}

  unsigned Count() const { return count_; }
  Word Window() const { return window_; }

  /// Tops the window up to at least kRefillBits bits, or to every bit left.
  void Refill() {
    if (static_cast<size_t>(end_ - next_) >= sizeof(Word)) [[likely]] {
      LoadWord();
      return;
    }
    if constexpr (Input::kPieces) {
      if (input_->Pending() > 0) {
        const uint8_t* base = input_->Base();
        TopUp(next_ - base < 8 ? base : next_ - 8);
        if (static_cast<size_t>(end_ - next_) >= sizeof(Word)) {
          LoadWord();
          return;
        }
      }
    }
    while (count_ < kRefillBits && next_ < end_) {
      window_ |= Word{*next_++} << count_;
      count_ += 8;
    }
  }

  /// Drops n <= Count() bits.
  void Consume(unsigned n) {
    window_ >>= n;
    count_ -= n;
  }

  /// Reads n (0 to 32) bits as a value, first bit least significant; false
  /// when fewer remain.
  bool Value(unsigned n, uint32_t& value) {
    if constexpr (kRefillBits < 32) {
      if (n > kRefillBits) [[unlikely]] {
        uint32_t low, high;
        if (!Value(16, low) || !Value(n - 16, high)) return false;
        value = low | high << 16;
        return true;
      }
    }
    if (count_ < n) [[unlikely]] {
      Refill();
      if (count_ < n) return false;
    }
    value = static_cast<uint32_t>(window_ & ((Word{1} << n) - 1));
    Consume(n);
    return true;
  }

  /// number(base, step): c 1-bits ended by a 0-bit, then min(base + step × c,
  /// 32) value bits. A run that reaches the end of the stream fails: with
  /// base >= 1 its value bits could not be read.
  bool Number(unsigned base, unsigned step, uint32_t& value) {
    unsigned ones = static_cast<unsigned>(std::countr_one(window_));
    if (ones >= count_) [[unlikely]] {
      Refill();
      ones = static_cast<unsigned>(std::countr_one(window_));
      if (ones >= count_) return LongNumber(base, step, value);
    }
    Consume(ones + 1);
    const unsigned bits = base + step * ones;
    return Value(bits < 32 ? bits : 32, value);
  }

  /// Copies the next n × 8 bits as n bytes to out; false (nothing copied)
  /// when fewer remain. room >= n is the number of bytes writable at out:
  /// the copy may write garbage past out + n when the rounded-up length fits
  /// in it.
  bool Bytes(uint8_t* out, uint32_t n, uint32_t room) {
    const uint8_t* q = next_ - ((count_ + 7) >> 3);
    const unsigned shift = (0u - count_) & 7;
    if constexpr (Input::kPieces) {
      // n is at most 2^28 and the window smaller than 2^32: no sum wraps.
      if (static_cast<uint32_t>(end_ - q) < n + (shift != 0)) [[unlikely]] {
        const uint64_t all = static_cast<uint64_t>(end_ - q) + input_->Pending();
        if (n + uint64_t{shift != 0} > all) return false;
      }
      // While the window lacks bytes of the run, what it holds is copied,
      // all but its last byte (the next byte's bits start there at a
      // shift), and more is read behind that byte. k < n: the window holds
      // fewer than n + 1 bytes.
      while (static_cast<uint32_t>(end_ - q) < n + (shift != 0) && input_->Pending() > 0) {
        const uint32_t inWindow = static_cast<uint32_t>(end_ - q);
        const uint32_t k = inWindow > 0 ? inWindow - 1 : 0;
        CopyShifted(out, q, k, shift, inWindow);
        out += k;
        n -= k;
        room -= k;
        TopUp(q + k);
        q = input_->Base();
      }
    }
    const uint32_t left = static_cast<uint32_t>(end_ - q);
    // n whole bytes at a bit offset need n + 1 bytes of input.
    if (n > left - (shift != 0)) return false;
    const uint32_t rounded = (n + 7) & ~uint32_t{7};
    if (rounded <= room && rounded < left) [[likely]] {
      // Eight bytes per step from nine: input and output have room for the
      // whole last step.
      for (uint32_t i = 0; i < rounded; i += 8) Store(out + i, Shifted8(q + i, shift));
    } else {
      CopyShifted(out, q, n, shift, left);
    }
    next_ = q + n;
    window_ = 0;
    count_ = 0;
    if (shift != 0) {
      Refill();  // at least the one byte the shift is in
      Consume(shift);
    }
    return true;
  }

 private:
  // Eight bytes starting shift (0 to 7) bits into p; reads p[0] to p[8].
  static uint64_t Shifted8(const uint8_t* p, unsigned shift) {
    if constexpr (kWordBits == 64) {
      return (Load<uint64_t>(p) >> shift) | ((uint64_t{p[8]} << 1) << (63 - shift));
    } else {
      const uint32_t a = Load<uint32_t>(p), b = Load<uint32_t>(p + 4);
      const uint32_t lo = (a >> shift) | ((b << 1) << (31 - shift));
      const uint32_t hi = (b >> shift) | ((uint32_t{p[8]} << 1) << (31 - shift));
      return uint64_t{hi} << 32 | lo;
    }
  }

  // The fast refill: a whole word lies at next_.
  void LoadWord() {
    window_ |= Load<Word>(next_) << count_;
    next_ += (kWordBits - 1 - count_) >> 3;
    count_ |= kRefillBits;
  }

  // n bytes from shift bits into q, of which `left` bytes can be read; n
  // plus one more when shift is not 0.
  static void CopyShifted(uint8_t* out, const uint8_t* q, uint32_t n, unsigned shift, uint32_t left) {
    if (shift == 0) {
      if (n > 0) std::memcpy(out, q, n);
      return;
    }
    uint32_t i = 0;
    for (; i + 8 <= n && i + 9 <= left; i += 8) Store(out + i, Shifted8(q + i, shift));
    for (; i < n; ++i) out[i] = static_cast<uint8_t>((q[i] >> shift) | (q[i + 1] << (8 - shift)));
  }

  // Moves [keep, end_) to the window's start and reads what fits behind
  // it; next_ moves with the bytes (Bytes sets it anew afterwards).
  void TopUp(const uint8_t* keep) {
    uint8_t* base = input_->Base();
    const uint32_t kept = static_cast<uint32_t>(end_ - keep);
    const uint32_t moved = static_cast<uint32_t>(keep - base);
    if (moved > 0 && kept > 0) std::memmove(base, keep, kept);
    next_ = next_ >= keep ? base + (next_ - keep) : base;
    end_ = base + kept;
    end_ += input_->Fill(base + kept, input_->Capacity() - kept);
  }

  // The slow end of Number: the run of 1-bits goes past the window.
  bool LongNumber(unsigned base, unsigned step, uint32_t& value) {
    unsigned ones = 0;
    for (;;) {
      if (count_ == 0) return false;  // the stream ended inside the run
      const unsigned run = static_cast<unsigned>(std::countr_one(window_));
      if (run < count_) {
        ones += run;
        Consume(run + 1);
        break;
      }
      // Past 32 ones the value has 32 bits anyway; the cap keeps the count
      // from wrapping on a long run.
      ones += count_;
      if (ones > 64) ones = 64;
      window_ = 0;
      count_ = 0;
      Refill();
    }
    if (ones > 64) ones = 64;
    const unsigned bits = base + step * ones;
    return Value(bits < 32 ? bits : 32, value);
  }

  const uint8_t* next_;
  const uint8_t* end_;
  Word window_ = 0;
  unsigned count_ = 0;
  Input* input_ = nullptr;
};

/// Output of exactly D bytes supplied by the caller.
struct FixedOutput {
  static constexpr bool kGrows = false;
  uint8_t* data;
  uint32_t capacity;  // D
  bool Grow(uint32_t /*end*/) { return false; }
};

/// Runs the token loop until total (D, at most kMaxBlockLength) bytes are
/// written to out. Every number is checked against the bytes that remain
/// before anything is added to it, so no value read from the stream can
/// wrap around 32 bits.
template <typename Word, typename Input, typename Output>
bool DecodeTokens(TokenBits<Word, Input>& bits, Output& out, uint32_t total) {
  using Format = BlockTokenFormat;
  static_assert(Format::kLiteralBase >= 1 && Format::kRunBase >= 1 && Format::kLengthBase >= 1 &&
                Format::kDistanceBase >= 1);
  uint32_t pos = 0;
  while (pos < total) {
    bits.Refill();
    // Every token needs at least two bits: a literal's kind bit and more.
    if (bits.Count() < 2) return false;
    const unsigned kind = static_cast<unsigned>(bits.Window()) & 3;
    const uint32_t remaining = total - pos;
    uint32_t n;
    if ((kind & 1) == 0) {
      // Literal run of n + 1 bytes.
      bits.Consume(1);
      if (!bits.Number(Format::kLiteralBase, Format::kLiteralStep, n)) return false;
      if (n >= remaining) return false;
      const uint32_t count = n + 1;
      if constexpr (Output::kGrows) {
        if (pos + count > out.capacity && !out.Grow(pos + count)) return false;
      }
      if (!bits.Bytes(out.data + pos, count, out.capacity - pos)) return false;
      pos += count;
      continue;
    }
    bits.Consume(2);
    if (kind & 2) {
      // Byte run: value, then n + kMinRun copies.
      uint32_t value;
      if (!bits.Value(8, value)) return false;
      if (!bits.Number(Format::kRunBase, Format::kRunStep, n)) return false;
      if (n > remaining || remaining - n < Format::kMinRun) return false;
      const uint32_t count = n + Format::kMinRun;
      if constexpr (Output::kGrows) {
        if (pos + count > out.capacity && !out.Grow(pos + count)) return false;
      }
      uint8_t* dst = out.data + pos;
      if (count <= 16 && out.capacity - pos >= 16) {
        const uint64_t pattern = uint64_t{value} * 0x0101010101010101u;
        Store(dst, pattern);
        Store(dst + 8, pattern);
      } else {
        std::memset(dst, static_cast<int>(value), count);
      }
      pos += count;
      continue;
    }
    // Back-reference: length l + kMinMatch from t + kMinDistance back.
    uint32_t l, t;
    if (!bits.Number(Format::kLengthBase, Format::kLengthStep, l)) return false;
    if (!bits.Number(Format::kDistanceBase, Format::kDistanceStep, t)) return false;
    // The source must lie wholly in the bytes already written, so it never
    // overlaps the destination.
    if (t > pos || l > remaining) return false;
    const uint32_t distance = t + Format::kMinDistance;
    const uint32_t length = l + Format::kMinMatch;
    if (distance > pos || length > distance || length > remaining) return false;
    if constexpr (Output::kGrows) {
      if (pos + length > out.capacity && !out.Grow(pos + length)) return false;
    }
    uint8_t* dst = out.data + pos;
    const uint8_t* src = dst - distance;
    const uint32_t room = out.capacity - pos;
    // Eight-byte steps may run past the copy's end into bytes later tokens
    // overwrite; the bytes the copy needs all lie before dst, so a step never
    // reads what an earlier step of the same copy wrote.
    if (length <= 16 && room >= 16) {
      Store(dst, Load<uint64_t>(src));
      Store(dst + 8, Load<uint64_t>(src + 8));
    } else if (length <= 64 && room >= 64) {
      for (uint32_t i = 0; i < length; i += 8) Store(dst + i, Load<uint64_t>(src + i));
    } else {
      std::memcpy(dst, src, length);
    }
    pos += length;
  }
  return true;
}

}  // namespace lk::block_decoder
