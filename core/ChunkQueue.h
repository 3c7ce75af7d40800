// A queue of byte chunks read as one stream: the decoded archive blocks, in
// arrival order. Each chunk is freed as soon as it has been read completely,
// so a large payload is never held decoded twice.
#pragma once

#include <cstdint>
#include <deque>

#include "core/String.h"

namespace lk {

class ChunkQueue {
 public:
  /// Copies the bytes into a new chunk at the end; nothing happens for a
  /// length <= 0 or a null pointer.
  void Append(const void* bytes, int32_t length);
  /// Moves a string in as a new chunk (no copy); an empty string is ignored.
  void Append(String&& chunk);

  /// The little-endian 32-bit value at the read offset of the first chunk,
  /// without consuming it; -1 when fewer than four bytes are left in that
  /// chunk or there is no chunk.
  int32_t PeekInt32();
  /// Copies n bytes across chunk borders and consumes them. Fails without
  /// consuming anything when n < 0, or fewer than n bytes are queued.
  bool Read(void* buffer, int32_t n);
  /// A 32-bit length L (from the first chunk), then L bytes. A negative L
  /// fails; on failure nothing is consumed and out is emptied.
  bool ReadLengthPrefixed(String& out);
  /// True when no unread byte remains.
  bool AtEnd();
  /// Unread bytes in all chunks.
  int64_t Queued() const { return queued_; }

 private:
  void DropUsedFront();

  int32_t offset_ = 0;  // read offset within the first chunk
  std::deque<String> chunks_;
  int64_t queued_ = 0;
};

}  // namespace lk
