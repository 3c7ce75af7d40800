// The block compressor of the builder: produces blocks in the library's
// block format (core/BlockCodec.h) that the engine's decompressor accepts.
//
// The default level looks one position ahead (lazy matching) with a row
// match finder and weighs every choice by its exact bit cost; the maximal
// level writes range-coded blocks (core/compress/LzrEncoder.h) and keeps the
// bit-stream kind for data that the range coder cannot shrink; the maximal
// bit-stream level finds the cheapest token sequence of each 64 KiB stretch
// by dynamic programming over all match lengths, with hash chains over the
// whole block.
// Independent blocks are compressed on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lk::compress {

/// Compression levels.
enum Level : int {
  kLevelDefault = 1,  ///< lazy parsing, short chains: fast
  kLevelMax = 2,      ///< range-coded blocks with optimal parsing: smallest output
  kLevelMaxBitStream = 3,  ///< optimal parsing into the bit-stream kind only
};

struct EncoderOptions {
  int level = kLevelDefault;
  /// Worker threads for several blocks; 0 uses the hardware's count.
  int threads = 0;
  /// Decode every block again and compare before accepting it.
  bool verify = true;
};

/// Worker threads for blocks of blockSize bytes at a level: `requested` when
/// it is positive, else the hardware's count, held at the maximal level to
/// about 3 GiB of compressor memory (its match finder keeps about ten bytes
/// per byte of a block).
int EncoderThreads(int level, int32_t blockSize, int requested);

/// Compresses length bytes (0 ... kMaxBlockLength) into one block, replacing
/// out. False when the length is out of range, or when verification finds a
/// block that does not decode to the input (an internal fault).
bool CompressBlock(const void* data, int32_t length, int level, std::vector<uint8_t>& out,
                   bool verify = true);

/// One block's input bytes.
struct BlockSpan {
  const void* data;
  int32_t length;
};

/// Compresses independent blocks of any lengths in parallel (for blocks cut
/// at record borders); blocks receives them in the order of spans. False
/// when a span is invalid (as for CompressBlock) or a block fails.
bool CompressBlockSpans(const std::vector<BlockSpan>& spans, const EncoderOptions& options,
                        std::vector<std::vector<uint8_t>>& blocks);

/// Splits the data into blocks of blockSize bytes (the last one shorter) and
/// compresses them in parallel; blocks receives them in order. No data gives
/// no blocks. False when blockSize is outside 1 ... kMaxBlockLength or a
/// block fails.
bool CompressBlocks(const void* data, size_t length, int32_t blockSize,
                    const EncoderOptions& options, std::vector<std::vector<uint8_t>>& blocks);

}  // namespace lk::compress
