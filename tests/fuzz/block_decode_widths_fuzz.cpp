// Holds the block decoder's token loop, with the 32-bit window of the i686
// engine and the 64-bit one of 64-bit builds, to a plain bit-by-bit
// reference decoder: on any input both widths accept exactly what the
// reference accepts, produce its bytes, and never write past D (guard bytes
// follow the output).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/BlockCodec.h"
#include "core/BlockDecoder.h"
#include "tests/core/ReferenceBlockDecoder.h"

namespace {

constexpr size_t kGuard = 64;

template <typename Word>
bool Decode(const uint8_t* data, size_t size, int32_t total, std::vector<uint8_t>& out) {
  out.assign(static_cast<size_t>(total) + kGuard, 0x5A);
  lk::block_decoder::TokenBits<Word> bits(data + lk::kBlockHeaderSize,
                                          static_cast<uint32_t>(size - lk::kBlockHeaderSize));
  lk::block_decoder::FixedOutput output{out.data(), static_cast<uint32_t>(total)};
  const bool ok = lk::block_decoder::DecodeTokens(bits, output, output.capacity);
  for (size_t i = 0; i < kGuard; ++i) {
    if (out[static_cast<size_t>(total) + i] != 0x5A) std::abort();
  }
  out.resize(static_cast<size_t>(total));
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  const int32_t total = lk::BlockDecodedLength(data, static_cast<int32_t>(size));
  // Large claims only cost time here: the reference grows byte by byte.
  if (total < 0 || total > (1 << 22)) return 0;
  std::vector<uint8_t> expected, narrow, wide;
  const bool ok = lk::test::ReferenceDecode(data, size, expected);
  if (Decode<uint32_t>(data, size, total, narrow) != ok) std::abort();
  if (Decode<uint64_t>(data, size, total, wide) != ok) std::abort();
  if (ok && (narrow != expected || wide != expected)) std::abort();
  return 0;
}
