// The library's block compression format, reading side.
//
// A block is an 8-byte header (magic, decompressed length D) followed by a
// bit stream of tokens read with a BitReader from bit 64:
//   0       literal run:    n = number(2, 2), then n + 1 bytes of 8 bits
//   1 1     byte run:       8-bit value v, n = number(1, 1): n + 3 copies of v
//   1 0     back-reference: L = number(2, 1), T = number(12, 2): copy L + 4
//                           bytes from T + 4 bytes back, never overlapping
//                           the bytes being written
// The engine only decodes; the compressor lives in core/compress/.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace lk {

namespace block_decoder {
class StreamWindow;
}

/// The first four bytes of every compressed block, little-endian.
constexpr uint32_t kBlockMagic = 0x9EC72BA1;
/// Bytes of the block header (magic and decompressed length).
constexpr int32_t kBlockHeaderSize = 8;
/// The largest decompressed length a block may declare (256 MiB). Blocks are
/// decoded whole in memory, so a larger claim is treated as damage instead
/// of an allocation request.
constexpr int32_t kMaxBlockLength = 0x10000000;

/// Parameters of the token numbers, shared with the compressor.
struct BlockTokenFormat {
  static constexpr int kLiteralBase = 2, kLiteralStep = 2;
  static constexpr int kRunBase = 1, kRunStep = 1;
  static constexpr int kLengthBase = 2, kLengthStep = 1;
  static constexpr int kDistanceBase = 12, kDistanceStep = 2;
  static constexpr int kMinRun = 3;
  static constexpr int kMinMatch = 4;
  static constexpr int kMinDistance = 4;
};

/// The decompressed length D declared by a block's header, or -1 when the
/// block is shorter than the header, the magic differs, or D is negative or
/// above kMaxBlockLength.
int32_t BlockDecodedLength(const void* block, int32_t length);

/// Decodes a block into exactly outLength bytes at out, which must equal the
/// header's D. False on any damage: a token that cannot be read whole, a
/// copy that reaches before the start, overlaps its destination or passes D.
/// On failure the content of out is undefined.
bool DecodeBlock(const void* block, int32_t length, void* out, int32_t outLength);

/// Decodes a block into a new string (out is replaced only on success). The
/// output grows with the bytes actually produced, so a damaged header that
/// claims a large D costs no large allocation.
bool DecompressBlock(const void* block, int32_t length, String& out);

/// DecompressBlock for a bit-stream block whose stored bytes are read piece
/// by piece into the window of `input` (core/BlockDecoder.h), which holds
/// the first `filled` of them (at least the header): the decoder keeps a
/// window of the stored bytes in memory instead of all of them. A block in
/// out that holds D bytes as it is (String::SetLength keeps it) is decoded
/// into in place; on failure out's content is then undefined. False on any
/// damage, for a block of the range-coded kind, and when a read fails.
bool DecompressBlockInPieces(block_decoder::StreamWindow& input, uint32_t filled, String& out);

/// Replaces a compressed block by its decompressed content; false on any
/// error, and the string is then unchanged.
bool Decompress(String& block);

}  // namespace lk
