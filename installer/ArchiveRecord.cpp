/*
 * Converts between the bytes of one archive record and an ArchiveEntry. ReadHeader parses the
 * fields for both readers; its cursor is either a RecordCursor over memory or the ArchiveStream,
 * which offer the same ReadU32, ReadText and RecordLeft. ReadArchiveEntry goes on to the data and
 * its checksum, while ReadArchiveEntryHeader leaves them in the stream. WriteArchiveEntry repeats
 * the field order and the conditions for optional fields, so a change to the layout has to be made
 * in both directions.
 */
#include "installer/ArchiveRecord.h"

#include <cstring>

#include "core/Checksum.h"
#include "installer/ArchiveStream.h"
#include "installer/PayloadFormat.h"

namespace sea {
namespace {

// Cursor over one record held in memory. Unlike the configuration block, a
// record that ends early is damaged: every read reports whether its bytes
// were there (90 when not).
class RecordCursor {
 public:
  RecordCursor(const uint8_t* data, int32_t length) : data_(data), length_(length) {}
  int ReadU32(uint32_t& value) {
    if (length_ - pos_ < 4) return kCorruptEntryTruncated;
    const uint8_t* p = data_ + pos_;
    // Lowest byte first, whatever the machine: 2C 01 00 00 gives 300.
    value = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    pos_ += 4;
    return kCorruptNone;
  }
  int ReadText(lk::String& out) {
    // The search stops at the record's end, so a text without its zero byte is reported as
    // truncated instead of running on.
    const void* zero = length_ > pos_ ? std::memchr(data_ + pos_, 0, static_cast<size_t>(length_ - pos_)) : nullptr;
    if (zero == nullptr) return kCorruptEntryTruncated;
    const int32_t end = static_cast<int32_t>(static_cast<const uint8_t*>(zero) - data_);
    out.Assign(data_ + pos_, end - pos_);
    // Steps over the zero byte: for "ab" at position 10, end is 12 and the next read starts at 13.
    pos_ = end + 1;
    return kCorruptNone;
  }
  int64_t RecordLeft() const { return length_ - pos_; }
  // Hands out a pointer into the record without copying, so the record has to outlive its user.
  bool Take(int32_t n, const uint8_t*& at) {
    if (n < 0 || length_ - pos_ < n) return false;
    at = data_ + pos_;
    pos_ += n;
    return true;
  }

 private:
  const uint8_t* data_;
  int32_t length_;
  int32_t pos_ = 0;
};

// The fields from the name up to the UI level, then the data size checks
// and the test that data and checksum fit in the record. The same order for
// a record in memory and one read from the archive stream.
template <typename Cursor>
int ReadHeader(Cursor& cursor, int32_t dataSize, ArchiveEntry& entry) {
  // Any nonzero code ends the parse at once; the entry may then be only partly filled.
  if (int code = cursor.ReadText(entry.Name)) return code;
  if (entry.Name.IsEmpty()) return kCorruptEntryName;
  StampRecord& s = entry.Stamp;
  // The stream holds unsigned words while the stamp fields are signed, so they pass through this
  // array.
  uint32_t stamp[6] = {};
  for (uint32_t* field : {&entry.Type, &entry.Flags, &entry.Attributes})
    if (int code = cursor.ReadU32(*field)) return code;
  for (uint32_t& field : stamp)
    if (int code = cursor.ReadU32(field)) return code;
  s.Year = static_cast<int32_t>(stamp[0]);
  s.Month = static_cast<int32_t>(stamp[1]);
  s.Day = static_cast<int32_t>(stamp[2]);
  s.Hour = static_cast<int32_t>(stamp[3]);
  s.Minute = static_cast<int32_t>(stamp[4]);
  s.Second = static_cast<int32_t>(stamp[5]);
  if (int code = cursor.ReadText(entry.Text1)) return code;
  // The icon text is present only when the flags read above say so; clearing first keeps a reused
  // entry from showing an old one.
  entry.Text2.Clear();
  if (entry.HasIconText())
    if (int code = cursor.ReadText(entry.Text2)) return code;
  for (lk::String* text : {&entry.Text3, &entry.Destination, &entry.Text4})
    if (int code = cursor.ReadText(*text)) return code;
  entry.UiLevel = 0;
  if (entry.Type == kEntryMsiPackage)
    if (int code = cursor.ReadU32(entry.UiLevel)) return code;
  if (dataSize < 0) return kCorruptEntrySizeNegative;
  if (dataSize > kEntrySizeLimit) return kCorruptEntrySizeTooLarge;
  // The four extra bytes are the checksum: a data size of 10 needs at least 14 bytes left.
  if (cursor.RecordLeft() < int64_t{dataSize} + 4) return kCorruptEntryTruncated;
  entry.Data = nullptr;
  entry.DataSize = dataSize;
  entry.DataChecksum = 0;
  return kCorruptNone;
}

void PutU32(lk::String& out, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  out.Append(bytes, 4);
}

bool PutText(lk::String& out, const lk::String& text) {
  // A zero byte inside a text would end it early when read back and shift every field after it.
  if (text.Length() > 0 && std::memchr(text.Data(), 0, static_cast<size_t>(text.Length())) != nullptr)
    return false;
  out.Append(text.Data(), text.Length());
  out.AppendByte(0);
  return true;
}

}  // namespace

int ReadArchiveEntry(const uint8_t* record, int32_t length, int32_t dataSize, ArchiveEntry& entry) {
  // A null record counts as empty and fails as truncated on its first field.
  RecordCursor cursor(record, record ? length : 0);
  if (int code = ReadHeader(cursor, dataSize, entry)) return code;
  uint32_t checksum = 0;
  // The results of these two reads can be ignored because ReadHeader has already proved that the
  // data and checksum fit.
  cursor.Take(dataSize, entry.Data);
  cursor.ReadU32(checksum);
  entry.DataChecksum = checksum;
  if (lk::Checksum(entry.Data, dataSize) != entry.DataChecksum) return kCorruptEntryChecksum;
  return kCorruptNone;
}

int ReadArchiveEntryHeader(ArchiveStream& stream, int32_t dataSize, ArchiveEntry& entry) {
  return ReadHeader(stream, dataSize, entry);
}

bool WriteArchiveEntry(const ArchiveEntry& entry, lk::String& out) {
  if (entry.Name.IsEmpty() || entry.DataSize < 0 || (entry.DataSize > 0 && entry.Data == nullptr)) return false;
  // Built apart and appended only at the end, so a failure leaves out unchanged.
  lk::String record;
  if (!PutText(record, entry.Name)) return false;
  PutU32(record, entry.Type);
  PutU32(record, entry.Flags);
  PutU32(record, entry.Attributes);
  const StampRecord& s = entry.Stamp;
  for (int32_t v : {s.Year, s.Month, s.Day, s.Hour, s.Minute, s.Second}) PutU32(record, static_cast<uint32_t>(v));
  if (!PutText(record, entry.Text1)) return false;
  // Has to match the test in ReadHeader, or the reader would take the next text for the icon.
  if (entry.HasIconText() && !PutText(record, entry.Text2)) return false;
  if (!PutText(record, entry.Text3) || !PutText(record, entry.Destination) || !PutText(record, entry.Text4))
    return false;
  if (entry.Type == kEntryMsiPackage) PutU32(record, entry.UiLevel);
  record.Append(entry.Data, entry.DataSize);
  // Computed afresh from the data; the entry's own DataChecksum is not used.
  PutU32(record, lk::Checksum(entry.Data, entry.DataSize));
  out.Append(record);
  return true;
}

}  // namespace sea
