/*
 * Compares, prints and converts six-field time stamps. Conversions to and from Windows file times
 * pass through a CalendarTime, while the stored form is six consecutive 32-bit fields. No step
 * here checks field ranges itself.
 */
#include "core/FileStamp.h"

#include "core/LocalTime.h"

namespace lk {
namespace {

int Sign(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int32_t ReadInt32(const uint8_t* p) {
  // Bytes are widened to unsigned before shifting so that a high top byte cannot overflow a signed
  // value.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void WriteInt32(uint8_t* p, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

int FileStamp::Compare(const FileStamp& a, const FileStamp& b) {
  // A present date sorts first, so the side that has one is the smaller. When neither has a date,
  // the times alone decide.
  if (a.HasDate() != b.HasDate()) return a.HasDate() ? -1 : 1;
  if (a.HasDate()) {
    if (int c = Sign(a.year, b.year)) return c;
    if (int c = Sign(a.month, b.month)) return c;
    if (int c = Sign(a.day, b.day)) return c;
  }
  if (!a.HasTime()) return b.HasTime() ? 1 : 0;
  if (!b.HasTime()) return -1;
  if (int c = Sign(a.hour, b.hour)) return c;
  if (int c = Sign(a.minute, b.minute)) return c;
  // Seconds are 0 to 59 in any sound stamp; the sign keeps garbage fields
  // from overflowing.
  const int64_t difference = static_cast<int64_t>(a.second) - b.second;
  // The limits are symmetric, so swapping a and b exactly negates the result even when it is
  // clamped.
  if (difference > INT32_MAX) return INT32_MAX;
  if (difference < -INT32_MAX) return -INT32_MAX;
  return static_cast<int>(difference);
}

String FileStamp::Text() const {
  // Absent parts are printed as they are: a default stamp reads "0/0/00 -1:00:00".
  return String::Formatted("%d/%d/%02d %d:%02d:%02d", year, month, day, hour, minute, second);
}

bool FileStamp::FromFileTime(uint64_t fileTime, bool toLocal, FileStamp& out) {
  CalendarTime time;
  // On failure out keeps its previous value.
  if (!FileTimeToCalendar(fileTime, toLocal, time)) return false;
  out = FileStamp{time.year, time.month, time.day, time.hour, time.minute, time.second};
  return true;
}

bool FileStamp::ToFileTime(bool fromLocal, uint64_t& fileTime) const {
  CalendarTime time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  return CalendarToFileTime(time, fromLocal, fileTime);
}

// The caller must supply 24 readable bytes; they are read one by one, so no alignment is needed.
FileStamp FileStamp::FromBytes(const void* bytes) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  return FileStamp{ReadInt32(p), ReadInt32(p + 4), ReadInt32(p + 8),
                   ReadInt32(p + 12), ReadInt32(p + 16), ReadInt32(p + 20)};
}

void FileStamp::ToBytes(void* bytes) const {
  uint8_t* p = static_cast<uint8_t*>(bytes);
  // This order is the stored layout and must match FromBytes. A year of 2000 (0x7D0) is written as
  // D0 07 00 00.
  const int32_t fields[6] = {year, month, day, hour, minute, second};
  for (int i = 0; i < 6; ++i) WriteInt32(p + 4 * i, fields[i]);
}

}  // namespace lk
