#include "installer/ArchiveRecord.h"

#include <cstring>

#include "core/Checksum.h"
#include "installer/PayloadFormat.h"

namespace sea {
namespace {

// Cursor over one record. Unlike the configuration block, a record that
// ends early is damaged: every read reports whether its bytes were there.
class RecordCursor {
 public:
  RecordCursor(const uint8_t* data, int32_t length) : data_(data), length_(length) {}
  bool U32(uint32_t& value) {
    if (length_ - pos_ < 4) return false;
    const uint8_t* p = data_ + pos_;
    value = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    pos_ += 4;
    return true;
  }
  bool I32(int32_t& value) {
    uint32_t raw = 0;
    if (!U32(raw)) return false;
    value = static_cast<int32_t>(raw);
    return true;
  }
  bool Text(lk::String& out) {
    const void* zero = std::memchr(data_ + pos_, 0, static_cast<size_t>(length_ - pos_));
    if (zero == nullptr) return false;
    const int32_t end = static_cast<int32_t>(static_cast<const uint8_t*>(zero) - data_);
    out.Assign(data_ + pos_, end - pos_);
    pos_ = end + 1;
    return true;
  }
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

void PutU32(lk::String& out, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  out.Append(bytes, 4);
}

bool PutText(lk::String& out, const lk::String& text) {
  if (text.Length() > 0 && std::memchr(text.Data(), 0, static_cast<size_t>(text.Length())) != nullptr)
    return false;
  out.Append(text.Data(), text.Length());
  out.AppendByte(0);
  return true;
}

}  // namespace

int ReadArchiveEntry(const uint8_t* record, int32_t length, int32_t dataSize, ArchiveEntry& entry) {
  RecordCursor cursor(record, record ? length : 0);
  if (!cursor.Text(entry.Name)) return kCorruptEntryTruncated;
  if (entry.Name.IsEmpty()) return kCorruptEntryName;
  StampRecord& s = entry.Stamp;
  if (!cursor.U32(entry.Type) || !cursor.U32(entry.Flags) || !cursor.U32(entry.Attributes) ||
      !cursor.I32(s.Year) || !cursor.I32(s.Month) || !cursor.I32(s.Day) || !cursor.I32(s.Hour) ||
      !cursor.I32(s.Minute) || !cursor.I32(s.Second) || !cursor.Text(entry.Text1))
    return kCorruptEntryTruncated;
  entry.Text2.Clear();
  if (entry.HasIconText() && !cursor.Text(entry.Text2)) return kCorruptEntryTruncated;
  if (!cursor.Text(entry.Text3) || !cursor.Text(entry.Destination) || !cursor.Text(entry.Text4))
    return kCorruptEntryTruncated;
  entry.UiLevel = 0;
  if (entry.Type == kEntryMsiPackage && !cursor.U32(entry.UiLevel)) return kCorruptEntryTruncated;
  if (dataSize < 0) return kCorruptEntrySizeNegative;
  if (dataSize > kEntrySizeLimit) return kCorruptEntrySizeTooLarge;
  if (!cursor.Take(dataSize, entry.Data) || !cursor.U32(entry.DataChecksum)) return kCorruptEntryTruncated;
  entry.DataSize = dataSize;
  if (lk::Checksum(entry.Data, dataSize) != entry.DataChecksum) return kCorruptEntryChecksum;
  return kCorruptNone;
}

bool WriteArchiveEntry(const ArchiveEntry& entry, lk::String& out) {
  if (entry.Name.IsEmpty() || entry.DataSize < 0 || (entry.DataSize > 0 && entry.Data == nullptr)) return false;
  lk::String record;
  if (!PutText(record, entry.Name)) return false;
  PutU32(record, entry.Type);
  PutU32(record, entry.Flags);
  PutU32(record, entry.Attributes);
  const StampRecord& s = entry.Stamp;
  for (int32_t v : {s.Year, s.Month, s.Day, s.Hour, s.Minute, s.Second}) PutU32(record, static_cast<uint32_t>(v));
  if (!PutText(record, entry.Text1)) return false;
  if (entry.HasIconText() && !PutText(record, entry.Text2)) return false;
  if (!PutText(record, entry.Text3) || !PutText(record, entry.Destination) || !PutText(record, entry.Text4))
    return false;
  if (entry.Type == kEntryMsiPackage) PutU32(record, entry.UiLevel);
  record.Append(entry.Data, entry.DataSize);
  PutU32(record, lk::Checksum(entry.Data, entry.DataSize));
  out.Append(record);
  return true;
}

}  // namespace sea
