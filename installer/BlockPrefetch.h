// Decoding of compressed archive blocks ahead of the reader, on worker
// threads: while the main thread writes the files of one block, the next
// few blocks are checked and decoded, so that the range-coded kind, which
// decodes several times slower than files are written, costs little more
// than the writing itself on a machine with several processors.
//
// A worker reads a posted block's stored bytes from the archive's source
// (positioned reads, see ByteSource), decodes them into its own output and
// frees them, so workers share nothing but the queue and the source. Range-coded blocks decode slower than files are written: as many
// of them wait at a time as there are workers (at most kDepth). The
// bit-stream kind decodes faster than that, so more of it ahead would only
// cost memory: its blocks wait within kFastAheadBytes (at least one block).
// One block ahead instead of two measured a third slower under Wine: a
// worker starts a posted job several milliseconds late, and a block of
// small files is written in less time than the next one takes to decode.
// Blocks are known by the archive offset of their stored data.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "installer/PayloadFormat.h"

namespace sea {

class BlockPrefetch {
 public:
  static constexpr int kDepth = 4;
  /// Decoded bytes of the bit-stream kind waiting ahead of the reader,
  /// kept blocks included.
  static constexpr int64_t kFastAheadBytes = int64_t{16} << 20;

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
  /// kDepth jobs are waiting, stopping at the first block whose header is
  /// unsound or cannot be read: the reader reaches it in order and reports it.
  void Fill(ByteSource& source, int64_t start, int32_t next, int32_t unread, bool verify);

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

/// True when a stored block is of the range-coded kind.
bool IsSlowBlock(const uint8_t* data, int32_t stored);

/// Decodes one stored block as the reader does: 62 (checksum) or 63
/// (decoding) on damage, else 0 with the decoded bytes in out.
int DecodeStoredBlock(const uint8_t* data, int32_t stored, uint32_t checksum, bool verify,
                      lk::String& out);

}  // namespace sea
