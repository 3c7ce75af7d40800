// Decoding of compressed archive blocks ahead of the reader, on worker
// threads: while the main thread writes the files of one block, the next
// few blocks are checked and decoded, so that the range-coded kind, which
// decodes several times slower than files are written, costs little more
// than the writing itself on a machine with several processors.
//
// The blocks lie in memory where the loader mapped the payload; a worker
// reads its block there and fills its own output, so workers share nothing
// but the queue. As many decoded blocks wait at a time as there are workers
// (at most kDepth), so with the block being consumed the decoded bytes held
// stay within (workers + 1) blocks.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace sea {

class BlockPrefetch {
 public:
  static constexpr int kDepth = 4;

  BlockPrefetch() = default;
  BlockPrefetch(const BlockPrefetch&) = delete;
  BlockPrefetch& operator=(const BlockPrefetch&) = delete;
  ~BlockPrefetch() { Reset(); }

  /// Waits for every job and forgets them (a new archive starts).
  void Reset();

  /// The walk keeps its first blocks for the next walk (Keep): its own
  /// decoding ahead is then not held back by them.
  void SetKeeping(bool keeping) { keeping_ = keeping; }

  /// Posts the blocks that follow at `next` (`unread` archive bytes from
  /// there) until kDepth jobs are waiting, stopping at the first block whose
  /// header is unsound: the reader reaches it in order and reports it.
  void Fill(const uint8_t* next, int32_t unread, bool verify);

  /// The result of the block whose data starts at `data`, when it was
  /// posted: true with its decoded bytes in out and its code (0, or the
  /// block's checksum or decode code) in code. False when it was not
  /// posted (the reader decodes it itself).
  bool Take(const uint8_t* data, lk::String& out, int& code);

  /// Blocks kept decoded from one walk of an archive for the next: the check
  /// before the installation decodes every block once, keeps the first ones
  /// (as many as the decoders hold ahead, at most kKeptBytes) and the
  /// installation takes them instead of decoding them again. Process-wide.
  static constexpr int64_t kKeptBytes = int64_t{128} << 20;
  /// Keeps the decoded bytes of the block whose data starts at `data`
  /// (moved out of `decoded`) when there is room; false when not.
  static bool Keep(const uint8_t* data, lk::String& decoded);
  /// Moves a kept block into out; false when it is not kept.
  static bool TakeKept(const uint8_t* data, lk::String& out);
  static bool IsKept(const uint8_t* data);
  static int KeptCount();
  /// Frees every kept block.
  static void ClearKept();

 private:
  struct Job {
    const uint8_t* data = nullptr;
    int32_t stored = 0;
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
  const uint8_t* ahead_ = nullptr;
  int32_t aheadUnread_ = 0;
  bool keeping_ = false;
};

/// Decodes one stored block as the reader does: 62 (checksum) or 63
/// (decoding) on damage, else 0 with the decoded bytes in out.
int DecodeStoredBlock(const uint8_t* data, int32_t stored, uint32_t checksum, bool verify,
                      lk::String& out);

}  // namespace sea
