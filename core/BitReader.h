// Reads a byte buffer as a stream of bits, least significant bit of each
// byte first, bytes in increasing order.
//
// Every read is checked against the bit length, so a reader over outside
// bytes never looks past its buffer. The hot operations are inline: the
// block decompressor calls them once or more per output token.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace lk {

/// A bit reader over memory it does not own.
class BitReader {
 public:
  BitReader() = default;
  /// Reads the bytes [data, data + length). A null pointer or a negative
  /// length gives an empty reader.
  BitReader(const void* data, int32_t length) { Reset(data, length); }

  void Reset(const void* data, int32_t length) {
    if (data == nullptr || length < 0) length = 0;
    data_ = static_cast<const uint8_t*>(data);
    length_ = length;
    bitLength_ = static_cast<int64_t>(length) * 8;
    bitPosition_ = 0;
  }

  int64_t BitPosition() const { return bitPosition_; }
  int64_t BitLength() const { return bitLength_; }
  int64_t BitsLeft() const { return bitLength_ - bitPosition_; }
  /// Moves to a bit position; false (position unchanged) unless
  /// 0 <= position <= bit length.
  bool SeekBit(int64_t position) {
    if (position < 0 || position > bitLength_) return false;
    bitPosition_ = position;
    return true;
  }

  /// The next bit, 0 or 1; at the end it gives 0 and does not move.
  int ReadBit() {
    if (bitPosition_ >= bitLength_) return 0;
    const int bit = (data_[bitPosition_ >> 3] >> (bitPosition_ & 7)) & 1;
    ++bitPosition_;
    return bit;
  }

  /// Reads n (1 to 32) bits as an unsigned value, first bit least
  /// significant. Fails (nothing read) when fewer than n bits remain.
  bool ReadValue(int n, uint32_t& value) {
    if (n < 1 || n > 32 || BitsLeft() < n) return false;
    value = static_cast<uint32_t>(Peek64() & ((uint64_t{1} << n) - 1));
    bitPosition_ += n;
    return true;
  }

  /// Copies the next n bits into buffer, bit 0 of the first byte first; the
  /// unused high bits of a last partial byte are zero. Fails (nothing read)
  /// when n <= 0 or fewer than n bits remain.
  bool ReadBits(void* buffer, int32_t n) {
    if (n <= 0 || buffer == nullptr || BitsLeft() < n) return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    ReadBytesUnchecked(out, n / 8);
    if (n % 8 != 0) {
      uint32_t v = 0;
      ReadValue(n % 8, v);
      out[n / 8] = static_cast<uint8_t>(v);
    }
    return true;
  }

  /// Copies the next count × 8 bits as count bytes. Fails (nothing read)
  /// when count < 0 or fewer bits remain.
  bool ReadBytes(void* buffer, int64_t count) {
    if (count < 0 || count > BitsLeft() / 8 || (count > 0 && buffer == nullptr)) return false;
    ReadBytesUnchecked(static_cast<uint8_t*>(buffer), count);
    return true;
  }

  /// A variable-length number: the count c of 1-bits before the first 0-bit
  /// (the end of the data also ends the run), then min(base + step × c, 32)
  /// value bits. Fails when fewer than two bits remain at the start, when
  /// base > 64, when step is outside 1 ... 16, or when the value bits cannot
  /// all be read.
  bool ReadNumber(int base, int step, uint32_t& value) {
    if (BitsLeft() < 2 || base < 0 || base > 64 || step < 1 || step > 16) return false;
    int64_t count = 0;
    for (;;) {
      const int64_t left = BitsLeft();
      if (left == 0) break;
      const int avail = left < 57 ? static_cast<int>(left) : 57;
      int ones = std::countr_one(Peek64());
      if (ones > avail) ones = avail;
      count += ones;
      bitPosition_ += ones;
      if (ones < avail) {
        ++bitPosition_;  // the terminating 0-bit
        break;
      }
    }
    const int64_t bits = base + step * count;
    if (bits == 0) {
      value = 0;
      return true;
    }
    return ReadValue(bits < 32 ? static_cast<int>(bits) : 32, value);
  }

 private:
  // At least 57 valid bits from the position (bits past the end read as 0).
  uint64_t Peek64() const {
    // The position is never negative; unsigned arithmetic says so to the
    // compiler's bounds analysis.
    const uint64_t byte = static_cast<uint64_t>(bitPosition_) >> 3;
    const uint64_t length = static_cast<uint32_t>(length_);
    const int shift = static_cast<int>(bitPosition_ & 7);
    uint64_t w = 0;
    if (byte + 8 <= length) {
      w = Load64(data_ + byte);
    } else {
      for (uint64_t i = byte, k = 0; i < length; ++i, ++k) w |= uint64_t{data_[i]} << (8 * k);
    }
    return w >> shift;
  }

  static uint64_t Load64(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      return w;
    } else {
      uint64_t w = 0;
      for (int i = 0; i < 8; ++i) w |= uint64_t{p[i]} << (8 * i);
      return w;
    }
  }

  void ReadBytesUnchecked(uint8_t* out, int64_t count) {
    const int shift = static_cast<int>(bitPosition_ & 7);
    int64_t byte = bitPosition_ >> 3;
    if (shift == 0) {
      if (count > 0) std::memcpy(out, data_ + byte, static_cast<size_t>(count));
      bitPosition_ += count * 8;
      return;
    }
    // Eight output bytes per step from nine input bytes while they are all
    // inside the buffer.
    int64_t done = 0;
    while (count - done >= 8 && byte + 9 <= length_) {
      const uint64_t lo = Load64(data_ + byte);
      const uint64_t v = (lo >> shift) | (uint64_t{data_[byte + 8]} << (64 - shift));
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out + done, &v, 8);
      } else {
        for (int i = 0; i < 8; ++i) out[done + i] = static_cast<uint8_t>(v >> (8 * i));
      }
      done += 8;
      byte += 8;
    }
    bitPosition_ += done * 8;
    for (; done < count; ++done) {
      out[done] = static_cast<uint8_t>(Peek64());
      bitPosition_ += 8;
    }
  }

  const uint8_t* data_ = nullptr;
  int32_t length_ = 0;
  int64_t bitLength_ = 0;
  int64_t bitPosition_ = 0;
};

}  // namespace lk
