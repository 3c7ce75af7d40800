/*
 * Decompresses a zlib stream held in memory. InflateZlib checks the two header bytes, then lets an
 * Inflater work through the deflate blocks and finally compares the Adler-32 trailer and the size.
 * Input comes through one BitInput, whose position carries on from block to block and into the
 * trailer. Coded blocks first build their two Huffman tables and then share one decoding loop. The
 * output vector doubles as the history that back-references copy from, so it must hold everything
 * decoded so far.
 */
#include "builder/Inflate.h"

#include <cstring>

namespace builder {

namespace {

// Bits of a deflate stream, least significant bit of each byte first.
class BitInput {
 public:
  BitInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Up to 16 bits; false when the data ends first.
  bool Bits(int count, uint32_t& value) {
    // At most 15 bits are held when a byte is added, so the buffer never needs more than 23 of its
    // 32 bits. A count of 0 reads nothing and gives 0, which codes without extra bits rely on.
    while (held_ < count) {
      if (next_ >= size_) return false;
      buffer_ |= static_cast<uint32_t>(data_[next_++]) << held_;
      held_ += 8;
    }
    value = buffer_ & ((1u << count) - 1);
    buffer_ >>= count;
    held_ -= count;
    return true;
  }
  // Bits loads no byte it does not need, so at most 7 bits are left over, and dropping them puts
  // the reader at the next whole byte.
  void SkipToByte() {
    buffer_ >>= held_ % 8;
    held_ -= held_ % 8;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
  uint32_t buffer_ = 0;
  int held_ = 0;
};

constexpr int kMaxBits = 15;
// The fixed code assigns lengths to 288 symbols, although the last two, 286 and 287, stand for no
// length and are refused in Codes.
constexpr int kLiteralCodes = 288;
constexpr int kDistanceCodes = 30;

// A canonical Huffman code: how many codes each length has, and the symbols
// in code order.
struct Huffman {
  uint16_t count[kMaxBits + 1];
  uint16_t symbol[kLiteralCodes];
};

// False for an over-subscribed set of lengths (more codes than bits allow).
// A set with unused codes is kept: reading one of those is an error then.
bool BuildHuffman(Huffman& code, const uint8_t* lengths, int n) {
  std::memset(code.count, 0, sizeof code.count);
  for (int i = 0; i < n; ++i) ++code.count[lengths[i]];
  code.count[0] = 0;
  int left = 1;
  // `left` is the number of unused codes at each length. Lengths {1, 2, 2} leave 1 and then 0, a
  // full code; {1, 1, 2} leave 0 and then -1, one code too many.
  for (int length = 1; length <= kMaxBits; ++length) {
    left = left * 2 - code.count[length];
    if (left < 0) return false;
  }
  // Where the symbols of each length start in `symbol`; the loop writes one slot past kMaxBits,
  // hence the larger array. For lengths {2, 1, 2} length 1 starts at 0 and length 2 at 1, giving
  // the symbols 1, 0, 2.
  uint16_t offset[kMaxBits + 2] = {};
  for (int length = 1; length <= kMaxBits; ++length) offset[length + 1] = offset[length] + code.count[length];
  for (int i = 0; i < n; ++i)
    if (lengths[i] != 0) code.symbol[offset[lengths[i]]++] = static_cast<uint16_t>(i);
  return true;
}

// Kept apart so that callers can report missing data differently from a bad code.
enum class Read { Ok, CutShort, Invalid };

// One symbol, one bit at a time: codes of each length are consecutive
// numbers, following on from the codes one bit shorter.
Read DecodeSymbol(BitInput& in, const Huffman& code, int& symbol) {
  // `first` is the lowest code of the current length and `index` the place of its symbol. With
  // lengths {2, 1, 2} and the bits 1, 1: value 1 is past the single one-bit code, so index becomes
  // 1 and first 2; value 3 is then second among the two-bit codes and yields symbol[2], which is
  // 2.
  int value = 0, first = 0, index = 0;
  for (int length = 1; length <= kMaxBits; ++length) {
    uint32_t bit;
    if (!in.Bits(1, bit)) return Read::CutShort;
    value |= static_cast<int>(bit);
    const int count = code.count[length];
    if (value - first < count) {
      symbol = code.symbol[index + value - first];
      return Read::Ok;
    }
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  // No code matched within 15 bits, which can happen only with a set that leaves codes unused.
  return Read::Invalid;
}

// Indexed by symbol minus 257; the extra bits are added to the base. Symbol 266 is row 9: base 13
// and one extra bit, so a length of 13 or 14.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Used in the same way for distances: symbol 4 has base 5 and one extra bit, so 5 or 6.
constexpr uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Serves one stream: Run first, then Trailer, which reads on from where Run stopped. `out` belongs
// to the caller and must start empty, because its size is both the output limit and the reach of
// back-references.
class Inflater {
 public:
  Inflater(const uint8_t* data, size_t size, size_t expected, std::vector<uint8_t>& out)
      : in_(data, size), expected_(expected), out_(out) {}

  bool Run(std::string& error) {
    bool last = false;
    while (!last) {
      uint32_t header;
      if (!in_.Bits(3, header)) return Fail(error, kCutShort);
      // The lowest header bit marks the last block and the two above it give the type: 5 (binary
      // 101) is a last block of type 2.
      last = (header & 1) != 0;
      const uint32_t type = header >> 1;
      bool ok;
      if (type == 0)
        ok = Stored(error);
      else if (type == 1)
        ok = Fixed(error);
      else if (type == 2)
        ok = Dynamic(error);
      else
        return Fail(error, "a compressed block has the reserved type 3");
      if (!ok) return false;
    }
    // The trailer starts on a byte boundary, while the last block may end inside a byte.
    in_.SkipToByte();
    return true;
  }

  // The four bytes after the last block, most significant first.
  bool Trailer(uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      uint32_t byte;
      if (!in_.Bits(8, byte)) return false;
      value = (value << 8) | byte;
    }
    return true;
  }

 private:
  static constexpr const char* kCutShort = "the compressed data is cut short";

  static bool Fail(std::string& error, const char* text) {
    error = text;
    return false;
  }

  // All output passes through here, which is what keeps it within the expected size however much
  // the stream claims to hold.
  bool Emit(uint8_t byte, std::string& error) {
    if (out_.size() >= expected_) return Fail(error, "the compressed data holds more than the image needs");
    out_.push_back(byte);
    return true;
  }

  bool Stored(std::string& error) {
    in_.SkipToByte();
    uint32_t length, check;
    if (!in_.Bits(16, length) || !in_.Bits(16, check)) return Fail(error, kCutShort);
    // The second field is the complement of the first: length 5 must come with 0xFFFA.
    if ((length ^ 0xFFFF) != check) return Fail(error, "a stored block's length does not match its check");
    for (uint32_t i = 0; i < length; ++i) {
      uint32_t byte;
      if (!in_.Bits(8, byte)) return Fail(error, kCutShort);
      if (!Emit(static_cast<uint8_t>(byte), error)) return false;
    }
    return true;
  }

  bool Fixed(std::string& error) {
    uint8_t lengths[kLiteralCodes + kDistanceCodes];
    for (int i = 0; i < kLiteralCodes; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    for (int i = 0; i < kDistanceCodes; ++i) lengths[kLiteralCodes + i] = 5;
    // The results need no test: these literal lengths fill the code space exactly, and the
    // distances use 30 of the 32 five-bit codes.
    BuildHuffman(literals_, lengths, kLiteralCodes);
    BuildHuffman(distances_, lengths + kLiteralCodes, kDistanceCodes);
    return Codes(error);
  }

  bool Dynamic(std::string& error) {
    uint32_t literalCount, distanceCount, lengthCount;
    if (!in_.Bits(5, literalCount) || !in_.Bits(5, distanceCount) || !in_.Bits(4, lengthCount))
      return Fail(error, kCutShort);
    // The fields store each count less its minimum. Five bits can reach 288 literal and 32
    // distance codes, more than allowed, so the test below also protects the size of `lengths`.
    literalCount += 257;
    distanceCount += 1;
    lengthCount += 4;
    if (literalCount > 286 || distanceCount > kDistanceCodes)
      return Fail(error, "a compressed block names more codes than the format has");
    // The code-length lengths arrive in this order; those left out at its end stay 0, meaning
    // unused.
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t lengths[286 + kDistanceCodes] = {};
    for (uint32_t i = 0; i < lengthCount; ++i) {
      uint32_t length;
      if (!in_.Bits(3, length)) return Fail(error, kCutShort);
      lengths[kOrder[i]] = static_cast<uint8_t>(length);
    }
    Huffman lengthCode;
    if (!BuildHuffman(lengthCode, lengths, 19)) return Fail(error, "a compressed block has a damaged code table");
    const uint32_t total = literalCount + distanceCount;
    std::memset(lengths, 0, sizeof lengths);
    // Literal and distance lengths form one run, so a repeat may cross from the first table into
    // the second.
    for (uint32_t i = 0; i < total;) {
      int symbol;
      const Read read = DecodeSymbol(in_, lengthCode, symbol);
      if (read != Read::Ok) return Fail(error, read == Read::CutShort ? kCutShort : "a compressed block has a damaged code table");
      if (symbol < 16) {
        lengths[i++] = static_cast<uint8_t>(symbol);
        continue;
      }
      uint8_t repeated = 0;
      uint32_t times;
      bool ok;
      // 16 repeats the previous length 3 to 6 times and so needs one before it; 17 writes 3 to 10
      // zeros and 18 writes 11 to 138.
      if (symbol == 16) {
        if (i == 0) return Fail(error, "a compressed block has a damaged code table");
        repeated = lengths[i - 1];
        ok = in_.Bits(2, times);
        times += 3;
      } else if (symbol == 17) {
        ok = in_.Bits(3, times);
        times += 3;
      } else {
        ok = in_.Bits(7, times);
        times += 11;
      }
      if (!ok) return Fail(error, kCutShort);
      if (i + times > total) return Fail(error, "a compressed block has a damaged code table");
      while (times-- > 0) lengths[i++] = repeated;
    }
    // Symbol 256 is the only way out of Codes without an error. The index is always a literal's,
    // since there are at least 257 of them.
    if (lengths[256] == 0) return Fail(error, "a compressed block has no end code");
    if (!BuildHuffman(literals_, lengths, static_cast<int>(literalCount)) ||
        !BuildHuffman(distances_, lengths + literalCount, static_cast<int>(distanceCount)))
      return Fail(error, "a compressed block has a damaged code table");
    return Codes(error);
  }

  // Literals and back-references up to the end code.
  bool Codes(std::string& error) {
    for (;;) {
      int symbol;
      Read read = DecodeSymbol(in_, literals_, symbol);
      if (read != Read::Ok) return Fail(error, read == Read::CutShort ? kCutShort : "the compressed data holds an unknown code");
      if (symbol < 256) {
        if (!Emit(static_cast<uint8_t>(symbol), error)) return false;
        continue;
      }
      if (symbol == 256) return true;
      symbol -= 257;
      // Reached by symbols 286 and 287, which the fixed code can produce; they would index past
      // the length tables.
      if (symbol >= 29) return Fail(error, "the compressed data holds an unknown length code");
      uint32_t extra;
      if (!in_.Bits(kLengthExtra[symbol], extra)) return Fail(error, kCutShort);
      const uint32_t length = kLengthBase[symbol] + extra;
      read = DecodeSymbol(in_, distances_, symbol);
      if (read != Read::Ok) return Fail(error, read == Read::CutShort ? kCutShort : "the compressed data holds an unknown code");
      if (symbol >= kDistanceCodes) return Fail(error, "the compressed data holds an unknown distance code");
      if (!in_.Bits(kDistanceExtra[symbol], extra)) return Fail(error, kCutShort);
      const size_t distance = kDistanceBase[symbol] + extra;
      if (distance > out_.size()) return Fail(error, "a distance reaches back before the start of the data");
      // Copies byte by byte because source and target may overlap: distance 1 with length 5
      // repeats the last byte five times. The size grows with each byte, so the source moves along
      // too.
      for (uint32_t i = 0; i < length; ++i)
        if (!Emit(out_[out_.size() - distance], error)) return false;
    }
  }

  BitInput in_;
  size_t expected_;
  std::vector<uint8_t>& out_;
  Huffman literals_;
  Huffman distances_;
};

uint32_t Adler32(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    // Reducing at every step keeps both sums below 65521. The single byte 0x61 gives a = b = 98,
    // so 0x00620062.
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

}  // namespace

bool InflateZlib(const uint8_t* data, size_t size, size_t expectedSize, std::vector<uint8_t>& out,
                 std::string& error) {
  out.clear();
  if (size < 2) {
    error = "the compressed data is cut short";
    return false;
  }
  const uint8_t method = data[0], flags = data[1];
  // Method 8 is deflate, the upper four bits give the window size (at most 7), and both bytes read
  // as one number must divide by 31: 0x78 0x9C is 30876, or 31 times 996.
  if ((method & 0x0F) != 8 || (method >> 4) > 7 || ((method << 8) | flags) % 31 != 0) {
    error = "the compressed data does not start with a zlib header";
    return false;
  }
  if (flags & 0x20) {
    error = "the compressed data needs a preset dictionary";
    return false;
  }
  out.reserve(expectedSize);
  Inflater inflater(data + 2, size - 2, expectedSize, out);
  if (!inflater.Run(error)) return false;
  uint32_t check;
  if (!inflater.Trailer(check)) {
    error = "the compressed data is cut short";
    return false;
  }
  if (check != Adler32(out)) {
    error = "the compressed data's checksum does not match";
    return false;
  }
  // Output that is too long has already failed in Emit, so only a short one gets here. On failure
  // `out` keeps whatever was decoded.
  if (out.size() != expectedSize) {
    error = "the compressed data holds less than the image needs";
    return false;
  }
  return true;
}

}  // namespace builder
