#include "installer/ArchiveStream.h"

#include <algorithm>
#include <cstring>

#include "core/BlockCodec.h"
#include "core/Checksum.h"
#include "installer/PayloadFormat.h"

namespace sea {
namespace {

int32_t LoadI32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

}  // namespace

void ArchiveStream::Begin(const uint8_t* archive, int32_t amount, bool compressed, bool verifyBlocks) {
  cursor_ = archive;
  unread_ = archive && amount > 0 ? amount : 0;
  compressed_ = compressed;
  verifyBlocks_ = verifyBlocks;
  chunks_.clear();
  offset_ = 0;
}

void ArchiveStream::DropUsedChunk() {
  while (!chunks_.empty() && offset_ >= chunks_.front().Length()) {
    chunks_.pop_front();
    offset_ = 0;
  }
}

int64_t ArchiveStream::Queued() const {
  int64_t total = -offset_;
  for (const lk::String& chunk : chunks_) total += chunk.Length();
  return total;
}

bool ArchiveStream::TakeRecord(lk::String& record) {
  DropUsedChunk();
  if (chunks_.empty() || chunks_.front().Length() - offset_ < 4) return false;
  const int32_t length = LoadI32(chunks_.front().Bytes() + offset_);
  if (length < 0 || Queued() - 4 < length) return false;
  offset_ += 4;
  record.Clear();
  char* out = length > 0 ? record.SetLength(length) : nullptr;
  int32_t copied = 0;
  while (copied < length) {
    DropUsedChunk();
    const lk::String& chunk = chunks_.front();
    const int32_t take = std::min(length - copied, chunk.Length() - offset_);
    std::memcpy(out + copied, chunk.Bytes() + offset_, static_cast<size_t>(take));
    copied += take;
    offset_ += take;
  }
  DropUsedChunk();
  return true;
}

int ArchiveStream::ReadBlock() {
  if (unread_ < 8) return kCorruptBlockTooLarge;
  const int32_t stored = LoadI32(cursor_);
  const uint32_t checksum = static_cast<uint32_t>(LoadI32(cursor_ + 4));
  if (stored <= 0) return kCorruptBlockSize;
  if (stored > unread_ - 8) return kCorruptBlockTooLarge;
  const uint8_t* data = cursor_ + 8;
  if (verifyBlocks_ && lk::Checksum(data, stored) != checksum) return kCorruptBlockChecksum;
  lk::String decoded;
  if (compressed_) {
    if (!lk::DecompressBlock(data, stored, decoded)) return kCorruptBlockDecode;
  } else {
    decoded.Assign(data, stored);
  }
  cursor_ += 8 + int64_t{stored};
  unread_ -= 8 + stored;
  if (decoded.Length() > 0) chunks_.push_back(std::move(decoded));
  return kCorruptNone;
}

int ArchiveStream::Next(lk::String& record) {
  while (!TakeRecord(record)) {
    const int code = ReadBlock();
    if (code != kCorruptNone) return code;
  }
  return kCorruptNone;
}

int ArchiveStream::Finish() {
  if (unread_ > 0) return kCorruptArchiveLeft;
  DropUsedChunk();
  if (!chunks_.empty()) return kCorruptDecodedLeft;
  return kCorruptNone;
}

}  // namespace sea
