#include "core/compress/BlockEncoder.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/BlockCodec.h"
#include "core/compress/LzrEncoder.h"
#include "core/compress/Parsers.h"

namespace lk::compress {

namespace {

// Small blocks get small hash tables: clearing a table of 2^22 heads for a
// few hundred bytes would dominate the time.
int HashBitsFor(int32_t length, int maxBits) {
  int bits = 10;
  while (bits < maxBits && (int64_t{1} << bits) < length) ++bits;
  return bits;
}

void PutLittle32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool Verify(const std::vector<uint8_t>& block, const uint8_t* data, int32_t length) {
  std::vector<uint8_t> decoded(static_cast<size_t>(length));
  if (!DecodeBlock(block.data(), static_cast<int32_t>(block.size()), decoded.data(), length)) {
    return false;
  }
  return length == 0 || std::equal(decoded.begin(), decoded.end(), data);
}

}  // namespace

bool CompressBlock(const void* data, int32_t length, int level, std::vector<uint8_t>& out,
                   bool verify) {
  if (length < 0 || length > kMaxBlockLength || (length > 0 && data == nullptr)) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (level == kLevelMax && length > 0) {
    // The range-coded kind is a fifth to a third smaller on executables
    // and texts. Where it gains next to nothing (data that is compressed
    // already) the bit-stream kind decodes several times faster for the
    // same size, so both are tried there and the smaller is kept.
    std::vector<uint8_t> ranged;
    CompressLzrBlock(bytes, length, LzrParams{}, ranged);
    if (ranged.size() < static_cast<size_t>(length) - static_cast<size_t>(length) / 32) {
      if (verify && !Verify(ranged, bytes, length)) return false;
      out.swap(ranged);
      return true;
    }
    std::vector<uint8_t> plain;
    if (!CompressBlock(data, length, kLevelDefault, plain, verify)) return false;
    if (plain.size() <= ranged.size()) {
      out.swap(plain);
      return true;
    }
    if (verify && !Verify(ranged, bytes, length)) return false;
    out.swap(ranged);
    return true;
  }
  std::vector<uint8_t> block;
  // Plain literals cost a little over one byte per byte; reserve that.
  block.reserve(static_cast<size_t>(length) + static_cast<size_t>(length) / 64 + 64);
  block.resize(kBlockHeaderSize);
  PutLittle32(block.data(), kBlockMagic);
  PutLittle32(block.data() + 4, static_cast<uint32_t>(length));
  if (length > 0) {
    TokenWriter writer(block);
    if (level >= kLevelMax) {
      // Beyond about 48 links the output shrinks by well under 1 % per
      // doubling of the time.
      ParserParams params{};
      params.chainDepth = 48;
      params.niceLength = 273;
      params.hashBits = HashBitsFor(length, 22);
      params.farCandidates = true;
      ParseOptimal(bytes, length, params, writer);
    } else {
      // Rows of 16 recent positions: smaller output than hash chains of 12
      // links at a little more speed, and much faster in large blocks,
      // where chain links are cache misses. About one row per 16 bytes.
      ParserParams params{};
      params.niceLength = 96;
      params.hashBits = HashBitsFor(length / 16, 18);
      params.rowFinder = true;
      ParseLazy(bytes, length, params, writer);
    }
    writer.Finish();
  }
  if (verify && !Verify(block, bytes, length)) return false;
  out.swap(block);
  return true;
}

int EncoderThreads(int level, int32_t blockSize, int requested) {
  if (requested > 0) return requested;
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  if (threads < 1) threads = 1;
  if (level == kLevelMax && blockSize > 0) {
    // Two tree links per input byte, the block itself and its output: about
    // ten bytes per byte. Blocks in flight are held to about 3 GiB whatever
    // the number of processors.
    const int64_t byMemory = (int64_t{3} << 30) / (int64_t{blockSize} * 10);
    if (byMemory < threads) threads = byMemory < 1 ? 1 : static_cast<int>(byMemory);
  }
  return threads;
}

bool CompressBlockSpans(const std::vector<BlockSpan>& spans, const EncoderOptions& options,
                        std::vector<std::vector<uint8_t>>& blocks) {
  const size_t count = spans.size();
  std::vector<std::vector<uint8_t>> result(count);
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count && !failed.load();) {
      if (!CompressBlock(spans[i].data, spans[i].length, options.level, result[i],
                         options.verify)) {
        failed = true;
      }
    }
  };
  size_t threads = options.threads > 0 ? static_cast<size_t>(options.threads)
                                       : std::thread::hardware_concurrency();
  if (threads < 1) threads = 1;
  int32_t largest = 1;
  for (const BlockSpan& span : spans) largest = std::max(largest, span.length);
  threads = std::min(threads, static_cast<size_t>(EncoderThreads(options.level, largest, options.threads)));
  if (threads > count) threads = count;
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  if (count > 0) work();
  for (std::thread& t : pool) t.join();
  if (failed) return false;
  blocks.swap(result);
  return true;
}

bool CompressBlocks(const void* data, size_t length, int32_t blockSize,
                    const EncoderOptions& options, std::vector<std::vector<uint8_t>>& blocks) {
  if (blockSize < 1 || blockSize > kMaxBlockLength || (length > 0 && data == nullptr)) {
    return false;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  std::vector<BlockSpan> spans;
  for (size_t offset = 0; offset < length; offset += static_cast<size_t>(blockSize)) {
    const size_t size = length - offset < static_cast<size_t>(blockSize)
                            ? length - offset
                            : static_cast<size_t>(blockSize);
    spans.push_back({bytes + offset, static_cast<int32_t>(size)});
  }
  return CompressBlockSpans(spans, options, blocks);
}

}  // namespace lk::compress
