#include "core/BlockCodec.h"

#include <cstdlib>
#include <cstring>

#include "core/BitReader.h"

namespace lk {

namespace {

using Format = BlockTokenFormat;

// Output of exactly D bytes supplied by the caller.
struct FixedOutput {
  uint8_t* data;
  bool Ensure(uint64_t /*end*/) { return true; }
};

// Output that grows by reallocation as tokens produce bytes, up to D.
struct GrowingOutput {
  uint8_t* data = nullptr;
  uint64_t capacity = 0;
  uint64_t limit = 0;

  ~GrowingOutput() { std::free(data); }
  bool Ensure(uint64_t end) {
    if (end <= capacity) return true;
    uint64_t want = capacity * 2;
    if (want < end) want = end;
    if (want < 65536) want = 65536;
    if (want > limit) want = limit;
    // Two spare bytes let the string adopt the block without moving it.
    void* p = std::realloc(data, static_cast<size_t>(want) + 2);
    if (p == nullptr) return false;
    data = static_cast<uint8_t*>(p);
    capacity = want;
    return true;
  }
};

// Runs the token loop until D bytes are written. Every length is checked
// against the bytes that remain before the copy, in 64-bit arithmetic, so
// no number read from the stream can wrap around.
template <typename Output>
bool DecodeTokens(BitReader& bits, Output& out, uint64_t total) {
  uint64_t pos = 0;
  while (pos < total) {
    if (bits.BitsLeft() < 1) return false;
    if (bits.ReadBit() == 0) {
      uint32_t n;
      if (!bits.ReadNumber(Format::kLiteralBase, Format::kLiteralStep, n)) return false;
      const uint64_t count = uint64_t{n} + 1;
      if (count > total - pos || !out.Ensure(pos + count)) return false;
      if (!bits.ReadBytes(out.data + pos, static_cast<int64_t>(count))) return false;
      pos += count;
      continue;
    }
    if (bits.BitsLeft() < 1) return false;
    if (bits.ReadBit() == 1) {
      uint32_t value, n;
      if (!bits.ReadValue(8, value)) return false;
      if (!bits.ReadNumber(Format::kRunBase, Format::kRunStep, n)) return false;
      const uint64_t count = uint64_t{n} + Format::kMinRun;
      if (count > total - pos || !out.Ensure(pos + count)) return false;
      std::memset(out.data + pos, static_cast<int>(value), static_cast<size_t>(count));
      pos += count;
      continue;
    }
    uint32_t l, t;
    if (!bits.ReadNumber(Format::kLengthBase, Format::kLengthStep, l)) return false;
    if (!bits.ReadNumber(Format::kDistanceBase, Format::kDistanceStep, t)) return false;
    const uint64_t length = uint64_t{l} + Format::kMinMatch;
    const uint64_t distance = uint64_t{t} + Format::kMinDistance;
    // The source must lie wholly in the bytes already written.
    if (distance > pos || length > distance) return false;
    if (length > total - pos || !out.Ensure(pos + length)) return false;
    std::memcpy(out.data + pos, out.data + (pos - distance), static_cast<size_t>(length));
    pos += length;
  }
  return true;
}

uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

int32_t BlockDecodedLength(const void* block, int32_t length) {
  if (block == nullptr || length < kBlockHeaderSize) return -1;
  const uint8_t* p = static_cast<const uint8_t*>(block);
  if (Load32(p) != kBlockMagic) return -1;
  const int32_t decoded = static_cast<int32_t>(Load32(p + 4));
  if (decoded < 0 || decoded > kMaxBlockLength) return -1;
  return decoded;
}

bool DecodeBlock(const void* block, int32_t length, void* out, int32_t outLength) {
  const int32_t decoded = BlockDecodedLength(block, length);
  if (decoded < 0 || decoded != outLength) return false;
  if (decoded == 0) return true;
  if (out == nullptr) return false;
  BitReader bits(static_cast<const uint8_t*>(block) + kBlockHeaderSize, length - kBlockHeaderSize);
  FixedOutput output{static_cast<uint8_t*>(out)};
  return DecodeTokens(bits, output, static_cast<uint64_t>(decoded));
}

bool DecompressBlock(const void* block, int32_t length, String& out) {
  const int32_t decoded = BlockDecodedLength(block, length);
  if (decoded < 0) return false;
  if (decoded == 0) {
    out.Clear();
    return true;
  }
  BitReader bits(static_cast<const uint8_t*>(block) + kBlockHeaderSize, length - kBlockHeaderSize);
  GrowingOutput output;
  output.limit = static_cast<uint64_t>(decoded);
  // Start near the expected size (most blocks shrink to well under a
  // sixteenth) so that a sound block rarely needs to grow.
  const uint64_t guess = static_cast<uint64_t>(length) * 16;
  if (!output.Ensure(guess < output.limit ? guess : output.limit)) return false;
  if (!DecodeTokens(bits, output, output.limit)) return false;
  if (output.capacity != output.limit) {
    void* p = std::realloc(output.data, static_cast<size_t>(decoded) + 2);
    if (p == nullptr) return false;
    output.data = static_cast<uint8_t*>(p);
    output.capacity = output.limit;
  }
  out.Adopt(output.data, decoded);
  output.data = nullptr;
  return true;
}

bool Decompress(String& block) {
  String decoded;
  if (!DecompressBlock(block.Data(), block.Length(), decoded)) return false;
  block.Swap(decoded);
  return true;
}

}  // namespace lk
