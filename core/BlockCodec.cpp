/*
 * Turns a compressed block back into its original bytes. Each decoding entry point first has
 * BlockDecodedLength check the header, then picks the decoder by the magic: range-coded blocks go
 * to lzr::DecodeStream, bit-stream blocks to DecodeTokens. The entry points differ in where the
 * bytes land: a caller's buffer of exact size, a fresh heap buffer that a String takes over, or a
 * String's existing storage. A declared length of zero succeeds without running a decoder.
 */
#include "core/BlockCodec.h"

#include <cstdlib>
#include <cstring>

#include "core/BlockDecoder.h"
#include "core/LzrBlock.h"
#include "core/LzrModel.h"

namespace lk {

namespace {

using block_decoder::DecodeTokens;
using block_decoder::FixedOutput;
using Bits = block_decoder::TokenBits<block_decoder::NativeWord>;

// Output that grows by reallocation as tokens produce bytes, up to D.
struct GrowingOutput {
  static constexpr bool kGrows = true;
  uint8_t* data = nullptr;
  uint32_t capacity = 0;
  uint32_t limit = 0;

  // Frees the buffer on every early return of DecodeGrowing; after a successful hand-over data is
  // null and this does nothing.
  ~GrowingOutput() { std::free(data); }
  // May move the buffer, so DecodeTokens forms its pointers from data only after calling this.
  // When realloc fails, the old buffer stays in data and is still freed by the destructor.
  bool Grow(uint32_t end) {
    if (end <= capacity) return true;
    if (end > limit) return false;
    // limit <= kMaxBlockLength, so doubling stays far from wrapping.
    uint32_t want = capacity * 2;
    // One long token can outrun doubling: at capacity 65536 with end 200000, doubling gives
    // 131072, so want becomes 200000.
    if (want < end) want = end;
    if (want < 65536) want = 65536;
    // This clamp has to come last: with a limit of 1000 the 64 KiB minimum above would otherwise
    // win.
    if (want > limit) want = limit;
    // Two spare bytes let the string adopt the block without moving it.
    void* p = std::realloc(data, static_cast<size_t>(want) + 2);
    if (p == nullptr) return false;
    data = static_cast<uint8_t*>(p);
    capacity = want;
    return true;
  }
};

// Assembles the value byte by byte, so neither alignment nor host byte order matters: A1 2B C7 9E
// gives 0x9EC72BA1.
uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Decodes a bit-stream block of `decoded` bytes into a buffer that starts
// near the expected size (most blocks shrink to well under a sixteenth, so
// a sound block rarely needs to grow) and hands it to `out` without a copy.
template <typename TokenSource>
bool DecodeGrowing(TokenSource& bits, int32_t decoded, uint64_t stored, String& out) {
  GrowingOutput output;
  output.limit = static_cast<uint32_t>(decoded);
  // Comparing with limit / 16 first keeps the product below the limit and within 32 bits. With
  // 1000 stored bytes and a limit of 100000, 1000 < 6250 gives a guess of 16000, which Grow raises
  // to 65536.
  const uint32_t guess = stored < output.limit / 16 ? static_cast<uint32_t>(stored) * 16 : output.limit;
  if (!output.Grow(guess)) return false;
  if (!DecodeTokens(bits, output, output.limit)) return false;
  if (output.capacity != output.limit) {
    void* p = std::realloc(output.data, static_cast<size_t>(decoded) + 2);
    if (p == nullptr) return false;
    output.data = static_cast<uint8_t*>(p);
    output.capacity = output.limit;
  }
  out.Adopt(output.data, decoded);
  // The string owns the buffer now; without this the destructor would free it a second time.
  output.data = nullptr;
  return true;
}

}  // namespace

int32_t BlockDecodedLength(const void* block, int32_t length) {
  if (block == nullptr || length < kBlockHeaderSize) return -1;
  const uint8_t* p = static_cast<const uint8_t*>(block);
  const uint32_t magic = Load32(p);
  if (magic != kBlockMagic && magic != lzr::kLzrBlockMagic) return -1;
  const int32_t decoded = static_cast<int32_t>(Load32(p + 4));
  // A stored length with its top bit set turns negative in the cast and is rejected here.
  if (decoded < 0 || decoded > kMaxBlockLength) return -1;
  return decoded;
}

bool DecodeBlock(const void* block, int32_t length, void* out, int32_t outLength) {
  const int32_t decoded = BlockDecodedLength(block, length);
  if (decoded < 0 || decoded != outLength) return false;
  // Tested before the null check, so an empty block may come with a null out.
  if (decoded == 0) return true;
  if (out == nullptr) return false;
  if (Load32(static_cast<const uint8_t*>(block)) == lzr::kLzrBlockMagic) {
    return lzr::DecodeStream(static_cast<const uint8_t*>(block) + kBlockHeaderSize,
                             static_cast<uint32_t>(length - kBlockHeaderSize),
                             static_cast<uint8_t*>(out), static_cast<uint32_t>(decoded));
  }
  Bits bits(static_cast<const uint8_t*>(block) + kBlockHeaderSize,
            static_cast<uint32_t>(length - kBlockHeaderSize));
  FixedOutput output{static_cast<uint8_t*>(out), static_cast<uint32_t>(decoded)};
  return DecodeTokens(bits, output, output.capacity);
}

bool DecompressBlock(const void* block, int32_t length, String& out) {
  const int32_t decoded = BlockDecodedLength(block, length);
  if (decoded < 0) return false;
  if (decoded == 0) {
    out.Clear();
    return true;
  }
  if (Load32(static_cast<const uint8_t*>(block)) == lzr::kLzrBlockMagic) {
    // The range coder packs long runs into very few bytes, so the declared
    // length is allocated whole; it is bounded by kMaxBlockLength.
    uint8_t* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(decoded) + 2));
    if (data == nullptr) return false;
    if (!lzr::DecodeStream(static_cast<const uint8_t*>(block) + kBlockHeaderSize,
                           static_cast<uint32_t>(length - kBlockHeaderSize), data,
                           static_cast<uint32_t>(decoded))) {
      std::free(data);
      return false;
    }
    out.Adopt(data, decoded);
    return true;
  }
  Bits bits(static_cast<const uint8_t*>(block) + kBlockHeaderSize,
            static_cast<uint32_t>(length - kBlockHeaderSize));
  return DecodeGrowing(bits, decoded, static_cast<uint64_t>(length), out);
}

bool DecompressBlockInPieces(block_decoder::StreamWindow& input, uint32_t filled, String& out) {
  const uint8_t* base = input.Base();
  if (filled < static_cast<uint32_t>(kBlockHeaderSize) || Load32(base) != kBlockMagic) return false;
  // Must be read before decoding starts, since a refill moves later bytes over the header in the
  // window.
  const int32_t decoded = BlockDecodedLength(base, kBlockHeaderSize);
  if (decoded < 0) return false;
  if (decoded == 0) {
    out.Clear();
    return true;
  }
  block_decoder::TokenBits<block_decoder::NativeWord, block_decoder::StreamWindow> bits(
      base + kBlockHeaderSize, filled - kBlockHeaderSize, input);
  // Reuses out's storage only when it fits closely: for 10000 decoded bytes, an allocation of
  // 10002 to 11024.
  if (out.Allocated() >= decoded + 2 && decoded >= out.Allocated() - 1024) {
    FixedOutput output{reinterpret_cast<uint8_t*>(out.SetLength(decoded)), static_cast<uint32_t>(decoded)};
    return DecodeTokens(bits, output, output.capacity);
  }
  return DecodeGrowing(bits, decoded, uint64_t{filled} + input.Pending(), out);
}

bool Decompress(String& block) {
  // Decoding goes to a second string because the compressed input still lies in block; the swap
  // happens only after success.
  String decoded;
  if (!DecompressBlock(block.Data(), block.Length(), decoded)) return false;
  block.Swap(decoded);
  return true;
}

}  // namespace lk
