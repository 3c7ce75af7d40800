#include "core/ChunkQueue.h"

#include <cstring>

namespace lk {

void ChunkQueue::Append(const void* bytes, int32_t length) {
  if (bytes == nullptr || length <= 0) return;
  chunks_.emplace_back(static_cast<const char*>(bytes), length);
  queued_ += length;
}

void ChunkQueue::Append(String&& chunk) {
  if (chunk.Length() <= 0) return;
  queued_ += chunk.Length();
  chunks_.push_back(static_cast<String&&>(chunk));
}

void ChunkQueue::DropUsedFront() {
  while (!chunks_.empty() && offset_ >= chunks_.front().Length()) {
    chunks_.pop_front();
    offset_ = 0;
  }
}

int32_t ChunkQueue::PeekInt32() {
  DropUsedFront();
  if (chunks_.empty()) return -1;
  const String& front = chunks_.front();
  if (front.Length() - offset_ < 4) return -1;
  const uint8_t* p = front.Bytes() + offset_;
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

bool ChunkQueue::Read(void* buffer, int32_t n) {
  if (n < 0 || n > queued_) return false;
  if (n > 0 && buffer == nullptr) return false;
  char* out = static_cast<char*>(buffer);
  int32_t left = n;
  while (left > 0) {
    DropUsedFront();
    const String& front = chunks_.front();
    const int32_t available = front.Length() - offset_;
    const int32_t step = left < available ? left : available;
    std::memcpy(out, front.Data() + offset_, static_cast<size_t>(step));
    out += step;
    offset_ += step;
    left -= step;
  }
  queued_ -= n;
  DropUsedFront();
  return true;
}

bool ChunkQueue::ReadLengthPrefixed(String& out) {
  const int32_t length = PeekInt32();
  // A length that the queue cannot hold fails before any room is reserved
  // for it: it comes from outside bytes.
  if (length < 0 || length > queued_ - 4) {
    out.Clear();
    return false;
  }
  // Every failure is found before anything is consumed. The length lies
  // wholly in the first chunk (PeekInt32 checked that), and the content is
  // known to be queued, so the reads below cannot fail.
  out.Clear();
  offset_ += 4;
  queued_ -= 4;
  DropUsedFront();
  if (length > 0) {
    out.SetLength(length);
    Read(out.Data(), length);
  }
  return true;
}

bool ChunkQueue::AtEnd() {
  DropUsedFront();
  return queued_ == 0;
}

}  // namespace lk
