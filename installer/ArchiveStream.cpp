#include "installer/ArchiveStream.h"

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

ArchiveStream::UsedBytesHook gUsedBytesHook = nullptr;

}  // namespace

void ArchiveStream::SetUsedBytesHook(UsedBytesHook hook) { gUsedBytesHook = hook; }

void ArchiveStream::Begin(ByteSource& source, int64_t start, int32_t amount, bool compressed, bool verifyBlocks) {
  source_ = &source;
  start_ = start;
  next_ = 0;
  unread_ = amount > 0 ? amount : 0;
  compressed_ = compressed;
  verifyBlocks_ = verifyBlocks;
  keepBlocks_ = false;
  prefetch_.Reset();
  prefetch_.SetKeeping(false);
  // The first blocks start decoding at once, the first one among them.
  if (compressed_) prefetch_.Fill(source, start_, next_, unread_, verifyBlocks_, 0);
  chunks_.clear();
  offset_ = 0;
  givenBack_ = 0;
  queued_ = 0;
  recordLeft_ = 0;
}

int64_t ArchiveStream::HeldBytes() const {
  int64_t held = 0;
  for (const Chunk& chunk : chunks_) held += chunk.Length;
  return held;
}

void ArchiveStream::DropUsedChunk() {
  bool dropped = false;
  while (!chunks_.empty() && offset_ >= chunks_.front().Length) {
    Chunk& used = chunks_.front();
    if (used.Source != 0) {
      if (!keepBlocks_ || !BlockPrefetch::Keep(used.Source, used.Owned, used.Slow)) BlockPrefetch::Recycle(used.Owned);
      dropped = true;
    }
    chunks_.pop_front();
    offset_ = 0;
    givenBack_ = 0;
  }
  // The room of the block left behind goes to the next decode at once.
  if (dropped) prefetch_.Fill(*source_, start_, next_, unread_, verifyBlocks_, HeldBytes());
}

void ArchiveStream::GiveBackUsed() {
  if (gUsedBytesHook == nullptr || chunks_.empty() || offset_ - givenBack_ < kMaxPiece) return;
  Chunk& front = chunks_.front();
  // The check before the installation gives back no decoded block: it
  // reads them faster than they decode, so its decoders would only wait for
  // the pages to be faulted in again (about 3 us each under Wine) in the
  // buffer handed on to them; and a range-coded block it keeps is read
  // again by the installation. The installation's writes leave its decoders
  // time for that.
  if (keepBlocks_ && front.Source != 0) return;
  gUsedBytesHook(reinterpret_cast<uint8_t*>(front.Owned.Data()) + givenBack_, offset_ - givenBack_);
  givenBack_ = offset_;
}

// n bytes of the first chunk, which the caller knows to be there.
void ArchiveStream::Consume(int32_t n) {
  offset_ += n;
  queued_ -= n;
  recordLeft_ -= n;
  DropUsedChunk();
}

int ArchiveStream::ReadBlock() {
  if (unread_ < 8) return kCorruptBlockTooLarge;
  uint8_t head[8];
  if (!source_->ReadAt(start_ + next_, head, 8)) return kCorruptImageRead;
  const int32_t stored = LoadI32(head);
  const uint32_t checksum = static_cast<uint32_t>(LoadI32(head + 4));
  if (stored <= 0) return kCorruptBlockSize;
  if (stored > unread_ - 8) return kCorruptBlockTooLarge;
  const int32_t data = next_ + 8;
  Chunk chunk;
  if (compressed_) {
    int code = kCorruptNone;
    if (!BlockPrefetch::TakeKept(data, chunk.Owned) && !prefetch_.Take(data, chunk.Owned, code, chunk.Slow)) {
      lk::String input;
      if (!source_->ReadAt(start_ + data, input.SetLengthExact(stored), stored)) return kCorruptImageRead;
      chunk.Slow = IsSlowBlock(input.Bytes(), stored);
      BlockPrefetch::TakeSpare(chunk.Owned, lk::BlockDecodedLength(input.Bytes(), stored));
      code = DecodeStoredBlock(input.Bytes(), stored, checksum, verifyBlocks_, chunk.Owned);
    }
    if (code != kCorruptNone) {
      BlockPrefetch::Recycle(chunk.Owned);
      return code;
    }
    chunk.Length = chunk.Owned.Length();
    chunk.Source = data;
    // The blocks after this one decode while this one is consumed.
    prefetch_.Fill(*source_, start_, data + stored, unread_ - 8 - stored, verifyBlocks_, HeldBytes() + chunk.Length);
  } else {
    if (!source_->ReadAt(start_ + data, chunk.Owned.SetLengthExact(stored), stored)) return kCorruptImageRead;
    if (verifyBlocks_ && lk::Checksum(chunk.Owned.Bytes(), stored) != checksum) return kCorruptBlockChecksum;
    chunk.Length = stored;
  }
  next_ = data + stored;
  unread_ -= 8 + stored;
  if (chunk.Length > 0) {
    queued_ += chunk.Length;
    chunks_.push_back(static_cast<Chunk&&>(chunk));
  }
  return kCorruptNone;
}

int ArchiveStream::DrainForCode() {
  for (;;) {
    const size_t before = chunks_.size();
    if (const int code = ReadBlock()) return code;
    if (chunks_.size() > before) {
      queued_ -= chunks_.back().Length;
      BlockPrefetch::Recycle(chunks_.back().Owned);
      chunks_.pop_back();
    }
  }
}

int ArchiveStream::OpenRecord() {
  recordLeft_ = 0;
  for (;;) {
    DropUsedChunk();
    if (chunks_.empty()) {
      if (const int code = ReadBlock()) return code;
      continue;
    }
    // A length is only read from the first chunk. One split by a block
    // border, or a negative one, can never start a record: no further block
    // helps, so the rest is only read for the code it fails with.
    if (chunks_.front().Length - offset_ < 4) return DrainForCode();
    const int32_t length = LoadI32(chunks_.front().Bytes() + offset_);
    if (length < 0) return DrainForCode();
    if (!compressed_) {
      while (queued_ - 4 < length && queued_ < kRawAhead)
        if (const int code = ReadBlock()) return code;
    }
    offset_ += 4;
    queued_ -= 4;
    DropUsedChunk();
    recordLeft_ = length;
    return kCorruptNone;
  }
}

int ArchiveStream::NextPiece(int64_t limit, const uint8_t*& piece, int32_t& length) {
  piece = nullptr;
  length = 0;
  if (limit > recordLeft_) limit = recordLeft_;
  if (limit <= 0) return kCorruptEntryTruncated;
  if (limit > kMaxPiece) limit = kMaxPiece;
  DropUsedChunk();
  // The piece of the call before is no longer valid: what lies in front of
  // the read position is used.
  GiveBackUsed();
  // Only when everything decoded is consumed is the next block decoded, so
  // a compressed archive holds one decoded block at a time here.
  // A block may decode to nothing, so blocks are read until one has bytes.
  while (chunks_.empty())
    if (const int code = ReadBlock()) return code;
  const Chunk& front = chunks_.front();
  const int64_t available = front.Length - offset_;
  length = static_cast<int32_t>(limit < available ? limit : available);
  piece = front.Bytes() + offset_;
  // The chunk is only dropped by the next call, so the piece stays valid.
  offset_ += length;
  queued_ -= length;
  recordLeft_ -= length;
  return kCorruptNone;
}

int ArchiveStream::ReadBytes(void* out, int32_t n) {
  if (n < 0 || n > recordLeft_) return kCorruptEntryTruncated;
  uint8_t* to = static_cast<uint8_t*>(out);
  while (n > 0) {
    const uint8_t* piece = nullptr;
    int32_t length = 0;
    if (const int code = NextPiece(n, piece, length)) return code;
    std::memcpy(to, piece, static_cast<size_t>(length));
    to += length;
    n -= length;
  }
  DropUsedChunk();
  return kCorruptNone;
}

int ArchiveStream::ReadU32(uint32_t& value) {
  uint8_t p[4];
  if (const int code = ReadBytes(p, 4)) return code;
  value = static_cast<uint32_t>(LoadI32(p));
  return kCorruptNone;
}

int ArchiveStream::ReadText(lk::String& out) {
  out.Clear();
  for (;;) {
    if (recordLeft_ <= 0) return kCorruptEntryTruncated;
    DropUsedChunk();
    while (chunks_.empty())
      if (const int code = ReadBlock()) return code;
    const Chunk& front = chunks_.front();
    const uint8_t* at = front.Bytes() + offset_;
    int64_t span = front.Length - offset_;
    if (span > recordLeft_) span = recordLeft_;
    const void* zero = std::memchr(at, 0, static_cast<size_t>(span));
    const int32_t take = zero ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - at) : static_cast<int32_t>(span);
    out.Append(at, take);
    if (zero) {
      Consume(take + 1);
      return kCorruptNone;
    }
    Consume(take);
  }
}

bool ArchiveStream::PeekPiece(int64_t offset, const uint8_t*& piece, int32_t& length) const {
  int64_t skip = offset + offset_;
  for (const Chunk& chunk : chunks_) {
    if (skip < chunk.Length) {
      piece = chunk.Bytes() + skip;
      length = static_cast<int32_t>(chunk.Length - skip);
      return true;
    }
    skip -= chunk.Length;
  }
  piece = nullptr;
  length = 0;
  return false;
}

int ArchiveStream::CloseRecord() {
  while (recordLeft_ > 0) {
    const uint8_t* piece = nullptr;
    int32_t length = 0;
    if (const int code = NextPiece(recordLeft_, piece, length)) return code;
  }
  DropUsedChunk();
  return kCorruptNone;
}

int ArchiveStream::Next(lk::String& record) {
  record.Clear();
  if (const int code = OpenRecord()) return code;
  // The whole record is decoded before room is reserved for it: its length
  // comes from outside bytes.
  while (queued_ < recordLeft_)
    if (const int code = ReadBlock()) return code;
  const int32_t length = static_cast<int32_t>(recordLeft_);
  if (length > 0 && ReadBytes(record.SetLength(length), length) != kCorruptNone) record.Clear();
  return kCorruptNone;
}

int ArchiveStream::Finish() {
  // No worker may decode after this: the source may be closed.
  prefetch_.Reset();
  if (!keepBlocks_) {
    BlockPrefetch::ClearKept();
    BlockPrefetch::ClearSpare();
  }
  if (unread_ > 0) return kCorruptArchiveLeft;
  DropUsedChunk();
  if (!chunks_.empty()) return kCorruptDecodedLeft;
  return kCorruptNone;
}

int RecordData::Prepare() {
  decoded_ = stream_.RecordQueued() >= int64_t{size_} + 4;
  if (!decoded_) return kCorruptNone;
  RunningChecksum sum;
  for (int32_t done = 0; done < size_;) {
    const uint8_t* piece = nullptr;
    int32_t length = 0;
    stream_.PeekPiece(done, piece, length);
    if (length > size_ - done) length = size_ - done;
    sum.Add(piece, length);
    done += length;
  }
  uint8_t stored[4];
  for (int32_t i = 0; i < 4; ++i) {
    const uint8_t* piece = nullptr;
    int32_t length = 0;
    stream_.PeekPiece(int64_t{size_} + i, piece, length);
    stored[i] = *piece;
  }
  checked_ = true;
  const uint32_t expected = uint32_t{stored[0]} | uint32_t{stored[1]} << 8 | uint32_t{stored[2]} << 16 |
                            uint32_t{stored[3]} << 24;
  return sum.Value() == expected ? kCorruptNone : kCorruptEntryChecksum;
}

int RecordData::Next(const uint8_t*& piece, int32_t& length) {
  piece = nullptr;
  length = 0;
  if (delivered_ >= size_) return kCorruptNone;
  if (decoded_) {
    stream_.PeekPiece(delivered_, piece, length);
    if (length > size_ - delivered_) length = size_ - delivered_;
    if (length > ArchiveStream::kMaxPiece) length = ArchiveStream::kMaxPiece;
  } else {
    if (const int code = stream_.NextPiece(size_ - delivered_, piece, length)) return code;
    sum_.Add(piece, length);
  }
  delivered_ += length;
  return kCorruptNone;
}

int RecordData::End() {
  if (checked_) return kCorruptNone;
  while (delivered_ < size_) {
    const uint8_t* piece = nullptr;
    int32_t length = 0;
    if (const int code = Next(piece, length)) return code;
  }
  uint32_t stored = 0;
  if (const int code = stream_.ReadU32(stored)) return code;
  checked_ = true;
  return sum_.Value() == stored ? kCorruptNone : kCorruptEntryChecksum;
}

int RecordData::Finish() {
  if (decoded_) {
    // Data and checksum were checked in place; consume them now.
    int64_t left = int64_t{size_} + 4;
    while (left > 0) {
      const uint8_t* piece = nullptr;
      int32_t length = 0;
      if (const int code = stream_.NextPiece(left, piece, length)) return code;
      left -= length;
    }
  } else if (const int code = End()) {
    return code;
  }
  return stream_.CloseRecord();
}

}  // namespace sea
