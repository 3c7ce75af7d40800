// The block layer of the payload archive: blocks are checked and decoded on
// demand, and the length-prefixed entry records are taken from the decoded
// bytes. Only the block being consumed is held decoded.
#pragma once

#include <cstdint>
#include <deque>

#include "core/String.h"

namespace sea {

/// Reads the entry records of an archive held in memory (not owned).
class ArchiveStream {
 public:
  /// Starts reading `amount` archive bytes. `compressed` selects the block
  /// decoder, `verifyBlocks` the check of each block's checksum.
  void Begin(const uint8_t* archive, int32_t amount, bool compressed, bool verifyBlocks);

  /// The next record's bytes (without its length). Returns kCorruptNone or
  /// the code of the damaged block (60 to 63).
  int Next(lk::String& record);

  /// The end checks: 80 when archive bytes are left unread, 83 when decoded
  /// bytes are left unconsumed, else kCorruptNone.
  int Finish();

  /// Archive bytes not yet read.
  int32_t Unread() const { return unread_; }

 private:
  // The decoded bytes: a queue of chunks, the first read from `offset_`.
  // A record's length is taken from the first chunk only, so it never
  // straddles two blocks.
  bool TakeRecord(lk::String& record);
  int ReadBlock();
  void DropUsedChunk();
  int64_t Queued() const;

  const uint8_t* cursor_ = nullptr;
  int32_t unread_ = 0;
  bool compressed_ = false;
  bool verifyBlocks_ = false;
  std::deque<lk::String> chunks_;
  int32_t offset_ = 0;
};

}  // namespace sea
