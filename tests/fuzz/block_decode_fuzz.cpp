// Feeds arbitrary bytes to the block decompressor. It must never crash,
// read or write out of bounds, or hang; a block it accepts must have the
// declared length, decode the same way through both entry points, and
// survive a compress/decompress round trip.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/BlockCodec.h"
#include "core/String.h"
#include "core/compress/BlockEncoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  const int32_t length = static_cast<int32_t>(size);
  lk::String out("untouched");
  const bool ok = lk::DecompressBlock(data, length, out);
  const int32_t declared = lk::BlockDecodedLength(data, length);
  if (!ok) {
    if (!out.Equals("untouched")) std::abort();
    return 0;
  }
  if (declared < 0 || out.Length() != declared || out.CheckIntegrity() != 0) std::abort();

  // The fixed-size entry point agrees.
  std::vector<uint8_t> fixed(static_cast<size_t>(declared) + 1, 0xA5);
  if (!lk::DecodeBlock(data, length, fixed.data(), declared)) std::abort();
  if (fixed[static_cast<size_t>(declared)] != 0xA5) std::abort();
  if (declared > 0 && std::memcmp(fixed.data(), out.Data(), static_cast<size_t>(declared)) != 0) {
    std::abort();
  }

  // What the decoder produced, the compressor must pack into a block that
  // decodes back to the same bytes.
  if (declared <= (1 << 20)) {
    for (int level : {lk::compress::kLevelDefault, lk::compress::kLevelMax}) {
      std::vector<uint8_t> block;
      if (!lk::compress::CompressBlock(out.Data(), declared, level, block)) std::abort();
      if (block.size() > 0x7FFFFFFF) std::abort();
      lk::String again;
      if (!lk::DecompressBlock(block.data(), static_cast<int32_t>(block.size()), again)) std::abort();
      if (!again.Equals(out)) std::abort();
    }
  }
  return 0;
}
