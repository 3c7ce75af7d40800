// The block layer of the payload archive: blocks are checked and decoded on
// demand, and the length-prefixed entry records are read from the decoded
// bytes, field by field and then piece by piece, so that a large entry is
// never assembled in memory. The archive is read block by block through
// its source (the installer's own file), never touched as a whole: a
// block is held, read or decoded, only while it is being consumed, so the
// memory used does not grow with the archive.
#pragma once

#include <cstdint>
#include <deque>

#include "core/String.h"
#include "installer/BlockPrefetch.h"
#include "installer/EntryData.h"
#include "installer/PayloadFormat.h"

namespace sea {

/// Reads the entry records of an archive.
class ArchiveStream {
 public:
  /// Starts reading the `amount` archive bytes that `source` holds from
  /// `start` on (not owned; it must stay readable until Finish).
  /// `compressed` selects the block decoder, `verifyBlocks` the check of
  /// each block's checksum. A failed read gives kCorruptImageRead.
  void Begin(ByteSource& source, int64_t start, int32_t amount, bool compressed, bool verifyBlocks);
  /// The same for an archive held in memory (not owned).
  void Begin(const uint8_t* archive, int32_t amount, bool compressed, bool verifyBlocks) {
    memory_ = MemoryByteSource(archive, archive && amount > 0 ? amount : 0);
    Begin(memory_, 0, archive ? amount : 0, compressed, verifyBlocks);
  }

  /// The next record's bytes (without its length), assembled whole. Returns
  /// kCorruptNone or the code of the damaged block (60 to 63).
  int Next(lk::String& record);

  /// Starts the next record: reads blocks until its four-byte length is
  /// decoded and consumes it. Raw blocks are read on until the whole record
  /// is (up to kRawAhead bytes), so the damage of a small record's blocks is
  /// found before the record is used. Returns kCorruptNone or a block code (60 to 63); a
  /// length that can never be read (negative, or split by a block border)
  /// gives the code of the first block that fails after it.
  int OpenRecord();
  /// Bytes of the current record not yet consumed.
  int64_t RecordLeft() const { return recordLeft_; }
  /// Bytes of the current record that are decoded already.
  int64_t RecordQueued() const { return queued_ < recordLeft_ ? queued_ : recordLeft_; }
  /// Reads n bytes of the record; 90 when it holds fewer.
  int ReadBytes(void* out, int32_t n);
  /// A little-endian 32-bit value of the record; 90 when it holds fewer
  /// than four bytes.
  int ReadU32(uint32_t& value);
  /// A zero-terminated text of the record (the zero consumed, not stored);
  /// 90 when the record ends first.
  int ReadText(lk::String& out);
  /// Consumes the next piece of the record, at most `limit` bytes, reading
  /// a block when nothing is decoded. The piece stays valid until the next
  /// call. 90 when the record is used up.
  int NextPiece(int64_t limit, const uint8_t*& piece, int32_t& length);
  /// The decoded bytes `offset` bytes ahead of the read position, without
  /// consuming them: false when nothing is decoded there.
  bool PeekPiece(int64_t offset, const uint8_t*& piece, int32_t& length) const;
  /// Consumes the rest of the current record.
  int CloseRecord();

  /// The end checks: 80 when archive bytes are left unread, 83 when decoded
  /// bytes are left unconsumed, else kCorruptNone. A stream that does not
  /// keep its blocks frees those kept by a walk before it, and the spare
  /// decoding buffers.
  int Finish();

  /// Keeps the first decoded blocks for the next walk of the same archive
  /// (the check before the installation), which then need no second
  /// decoding. Call after Begin.
  void KeepDecodedBlocks() {
    keepBlocks_ = true;
    prefetch_.SetKeeping(true);
  }

  /// Archive bytes not yet read.
  int32_t Unread() const { return unread_; }

  /// Raw bytes read ahead for one record at most: a larger record of a raw
  /// archive is streamed, as one of a compressed archive is.
  static constexpr int64_t kRawAhead = int64_t{8} << 20;

  /// Pieces are at most this long, so that a block's bytes are used up, and
  /// given back, in steps while a large entry is written from it.
  static constexpr int32_t kMaxPiece = 1 << 20;

  /// Told about the bytes of a block that the reader has used and will not
  /// read again, at least kMaxPiece at a time: the pages wholly inside them
  /// may be given back to the system (their contents are lost), so that a
  /// block being written takes less memory the further it is used.
  /// Process-wide; none by default. A walk that keeps its blocks for the
  /// next one (the check) gives back none of its decoded blocks.
  using UsedBytesHook = void (*)(uint8_t* bytes, int32_t length);
  static void SetUsedBytesHook(UsedBytesHook hook);

 private:
  // A block's bytes: those of a raw block as read, or the decoded bytes of
  // a compressed one.
  struct Chunk {
    int32_t Length = 0;
    lk::String Owned;
    int32_t Source = 0;  // archive offset of the stored block a decoded one came from
    bool Slow = false;   // decoded from a range-coded block
    const uint8_t* Bytes() const { return Owned.Bytes(); }
  };

  int ReadBlock();
  // Decoded bytes of the chunks the stream holds.
  int64_t HeldBytes() const;
  // Reads the remaining blocks, holding none, for the code of the first one
  // that fails; used when the stream cannot go on.
  int DrainForCode();
  void DropUsedChunk();
  void Consume(int32_t n);
  // Hands the used bytes of the first chunk to the hook.
  void GiveBackUsed();

  ByteSource* source_ = nullptr;
  MemoryByteSource memory_{nullptr, 0};
  int64_t start_ = 0;   // source offset of the archive
  int32_t next_ = 0;    // archive offset of the next block header
  int32_t unread_ = 0;
  bool compressed_ = false;
  bool verifyBlocks_ = false;
  bool keepBlocks_ = false;
  std::deque<Chunk> chunks_;
  BlockPrefetch prefetch_;
  int32_t offset_ = 0;   // read offset within the first chunk
  int32_t givenBack_ = 0;  // bytes of the first chunk handed to the hook
  int64_t queued_ = 0;   // decoded bytes not yet consumed
  int64_t recordLeft_ = 0;
};

/// The data of the current record of a stream, after its header fields.
/// When the data and its checksum are decoded already (a small entry, or
/// any entry of a raw archive), Prepare checks the checksum at once and the
/// data can be delivered again; otherwise the data is streamed once, block
/// by block, and End compares the checksum after the last byte.
class RecordData : public EntryData {
 public:
  RecordData(ArchiveStream& stream, int32_t size) : stream_(stream), size_(size) {}
  /// Decides the way of delivery; returns 100 when the data is decoded
  /// already and its checksum differs.
  int Prepare();
  int32_t Size() const override { return size_; }
  int Next(const uint8_t*& piece, int32_t& length) override;
  /// Consumes any data not yet delivered, then compares the checksum.
  int End() override;
  bool CanRestart() const override { return decoded_; }
  void Restart() override {
    if (decoded_) delivered_ = 0;
  }
  /// True when the data is streamed (cannot be delivered twice).
  bool Streamed() const { return !decoded_; }
  /// Consumes whatever of the data, its checksum and the record is left
  /// (the entry was skipped or written): the checksum is compared when
  /// that has not been done.
  int Finish();

 private:
  ArchiveStream& stream_;
  int32_t size_;
  bool decoded_ = false;
  bool checked_ = false;
  int32_t delivered_ = 0;
  RunningChecksum sum_;
};

}  // namespace sea
