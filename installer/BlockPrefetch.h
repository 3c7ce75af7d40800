// Decoding of compressed archive blocks ahead of the reader, on worker
// threads: while the main thread writes the files of one block, the next
// few blocks are checked and decoded, so that the range-coded kind, which
// decodes several times slower than files are written, costs little more
// than the writing itself on a machine with several processors.
//
// A worker reads a posted block's stored bytes from the archive's source
// (positioned reads, see ByteSource) and decodes them into its own output,
// so workers share nothing but the queue and the source. A bit-stream block
// is read in pieces of kPieceWindow bytes as its decoder consumes them: its
// stored bytes (about a third of the decoded ones at the default level) are
// never in memory whole. Range-coded blocks decode slower than files are
// written: as many of them wait at a time as there are workers (at most
// kDepth). The bit-stream kind decodes about as fast as large files are
// written: the blocks the reader holds and those decoded ahead of it stay
// within kFastAheadBytes, two ahead of the one being read at 8 MiB (one
// ahead made the installation of the benchmark corpus a fifth slower and
// that of one 1 GB file two fifths). A block the
// reader drops starts the next decode at once, and its buffer is handed to
// a later decode: under Wine a fresh page costs about 3 us at its first
// touch, so a fresh 8 MiB buffer per block cost more than a third of the
// block's decoding.
// Blocks are known by the archive offset of their stored data.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "installer/PayloadFormat.h"

namespace sea {

class BlockPrefetch {
 public:
  static constexpr int kDepth = 4;
  /// The window of stored bytes a bit-stream block is decoded through.
  static constexpr int32_t kPieceWindow = 256 << 10;
  /// Decoded bytes of the bit-stream kind the reader holds and that wait
  /// ahead of it, kept blocks included: with 8 MiB blocks two ahead of the
  /// one being read. 16 MiB (one ahead) measured 8 MiB less peak memory but
  /// installations 1.2 to 1.4 times as long (benchmarks/RESULTS.md).
  static constexpr int64_t kFastAheadBytes = int64_t{24} << 20;

  BlockPrefetch() = default;
  BlockPrefetch(const BlockPrefetch&) = delete;
  BlockPrefetch& operator=(const BlockPrefetch&) = delete;
  ~BlockPrefetch() { Reset(); }

  /// Waits for every job and forgets them (a new archive starts).
  void Reset();

  /// The walk keeps its first blocks for the next walk (Keep): its own
  /// decoding ahead is then not held back by them.
  void SetKeeping(bool keeping) { keeping_ = keeping; }

  /// Posts the blocks that follow at archive offset `next` (`unread` archive
  /// bytes from there; the archive starts at `start` of `source`) until
  /// kDepth jobs are waiting or, for the bit-stream kind, `held` (the
  /// decoded bytes the reader holds) and the blocks waiting reach
  /// kFastAheadBytes, stopping at the first block whose header is unsound or
  /// cannot be read: the reader reaches it in order and reports it.
  void Fill(ByteSource& source, int64_t start, int32_t next, int32_t unread, bool verify, int64_t held);

  /// The result of the block whose data starts at `data`, when it was
  /// posted: true with its decoded bytes in out and its code (0, or the
  /// block's checksum or decode code) in code. False when it was not
  /// posted (the reader decodes it itself).
  bool Take(int32_t data, lk::String& out, int& code, bool& slow);

  /// Blocks kept decoded from one walk of an archive for the next: the check
  /// before the installation decodes every block once, keeps the first
  /// range-coded ones (as many as the decoders hold ahead, at most
  /// kKeptBytes) and the installation takes them instead of decoding them
  /// again. A bit-stream block is decoded again sooner than its memory
  /// would be worth keeping. Process-wide.
  static constexpr int64_t kKeptBytes = int64_t{128} << 20;
  /// Keeps the decoded bytes of the block whose data starts at `data`
  /// (moved out of `decoded`) when there is room; false when not, and
  /// always for a block that is not `slow` (range-coded).
  static bool Keep(int32_t data, lk::String& decoded, bool slow);
  /// Moves a kept block into out; false when it is not kept.
  static bool TakeKept(int32_t data, lk::String& out);
  static bool IsKept(int32_t data);
  static int KeptCount();
  /// Frees every kept block.
  static void ClearKept();
  /// Buffers of decoded blocks the reader is done with, handed to the next
  /// decodes of a block of the same size instead of fresh memory: at most
  /// kSpareBuffers of at most 16 MiB each. Process-wide, used by the
  /// thread that walks an archive (the workers only get them with a job).
  static constexpr int kSpareBuffers = 3;
  /// Keeps the buffer of `decoded` (emptied) when there is room, else frees it.
  static void Recycle(lk::String& decoded);
  /// Moves a spare buffer that holds `decoded` bytes as it is into out
  /// (which must be empty); when none does, one spare is freed instead.
  static void TakeSpare(lk::String& out, int32_t decoded);
  static int SpareCount();
  /// Frees the spare buffers (the last walk of an archive ends).
  static void ClearSpare();
  /// Starts the decoding threads (once per process) and makes the blocks
  /// kept between walks ready: a thread other than the main one that walks
  /// an archive then meets them made already.
  static void StartDecoders();

 private:
  struct Job {
    int32_t data = 0;
    ByteSource* source = nullptr;
    int64_t at = 0;  // source offset of the stored bytes
    int32_t stored = 0;
    int32_t decoded = 0;  // the length its header declares
    bool slow = false;
    uint32_t checksum = 0;
    bool verify = false;
    int code = 0;
    int ticket = -1;
    lk::String out;
    lk::String window;  // kept from block to block: its pages stay resident
  };
  static void Run(void* job);

  Job jobs_[kDepth];
  int first_ = 0, count_ = 0;
  // Where posting goes on: the header after the last posted block.
  int32_t ahead_ = 0;
  int32_t aheadUnread_ = 0;
  int64_t aheadBytes_ = 0;  // decoded lengths of the waiting jobs
  bool keeping_ = false;
};

/// DecodeStoredBlock for the `stored` bytes at `at` of `source`, read
/// through a window of windowSize (at least 64) bytes held in `window`:
/// the same codes (35 when a read fails), the checksum summed as the pieces
/// pass. Blocks of the range-coded kind are read whole.
int DecodeStoredBlockInPieces(ByteSource& source, int64_t at, int32_t stored, uint32_t checksum, bool verify,
                              lk::String& window, int32_t windowSize, lk::String& out);

/// True when a stored block is of the range-coded kind.
bool IsSlowBlock(const uint8_t* data, int32_t stored);

/// Decodes one stored block as the reader does: 62 (checksum) or 63
/// (decoding) on damage, else 0 with the decoded bytes in out. A buffer in
/// out whose size suits the block's is decoded into in place.
int DecodeStoredBlock(const uint8_t* data, int32_t stored, uint32_t checksum, bool verify,
                      lk::String& out);

}  // namespace sea
