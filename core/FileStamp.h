// The six-field time stamp of files and archive entries.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace lk {

/// Year, month, day, hour, minute, second. Month 0 means "no date", a
/// negative hour "no time". Stored as 24 little-endian bytes.
struct FileStamp {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = -1;
  int32_t minute = 0;
  int32_t second = 0;

  /// Size of the stored form.
  static constexpr int32_t kStoredSize = 24;

  bool HasDate() const { return month != 0; }
  bool HasTime() const { return hour >= 0; }

  /// Dates first, then times; an absent date or time sorts after a present
  /// one; equal up to the minute gives a's second minus b's second.
  static int Compare(const FileStamp& a, const FileStamp& b);

  /// "%d/%d/%02d %d:%02d:%02d" (year, month, day, hour, minute, second).
  String Text() const;

  /// From a Windows file time, taken as UTC or converted to local time.
  static bool FromFileTime(uint64_t fileTime, bool toLocal, FileStamp& out);
  /// To a Windows file time (milliseconds 0); false for fields the system
  /// rejects.
  bool ToFileTime(bool fromLocal, uint64_t& fileTime) const;

  /// The stored form, read from / written to kStoredSize bytes.
  static FileStamp FromBytes(const void* bytes);
  void ToBytes(void* bytes) const;

  bool operator==(const FileStamp& o) const = default;
};

}  // namespace lk
