// Any bytes as a range-coded block: the decoder agrees with the plain
// reference decoder, never reads or writes outside its buffers (ASan), and
// the compressor's block of the same bytes decodes back to them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/BlockCodec.h"
#include "core/LzrModel.h"
#include "core/compress/LzrEncoder.h"
#include "tests/core/ReferenceLzrDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // As a block: the header's magic forced, its length capped so the fuzzer
  // does not spend its time on allocations.
  std::vector<uint8_t> block(data, data + size);
  if (block.size() >= 8) {
    const uint32_t magic = lk::lzr::kLzrBlockMagic;
    std::memcpy(block.data(), &magic, 4);
    block[6] = 0;
    block[7] = 0;
  }
  const auto reference = lk::test::ReferenceLzrDecode(block.data(), block.size());
  const int32_t n = lk::BlockDecodedLength(block.data(), static_cast<int32_t>(block.size()));
  if (n >= 0) {
    std::vector<uint8_t> out(static_cast<size_t>(n) + 1);
    const bool ok = lk::DecodeBlock(block.data(), static_cast<int32_t>(block.size()), out.data(), n);
    if (ok != reference.has_value()) std::abort();
    if (ok && n > 0 && std::memcmp(out.data(), reference->data(), static_cast<size_t>(n)) != 0) {
      std::abort();
    }
  } else if (reference) {
    std::abort();
  }
  // As data: compress and decode back.
  std::vector<uint8_t> packed;
  lk::compress::CompressLzrBlock(data, static_cast<int32_t>(size), lk::compress::LzrParams{}, packed);
  std::vector<uint8_t> back(size + 1);
  if (!lk::DecodeBlock(packed.data(), static_cast<int32_t>(packed.size()), back.data(),
                       static_cast<int32_t>(size))) {
    std::abort();
  }
  if (size > 0 && std::memcmp(back.data(), data, size) != 0) std::abort();
  return 0;
}
