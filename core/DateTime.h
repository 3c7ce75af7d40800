// Calendar date and time: day numbers, weekdays, leap years (Julian rule
// before 1582, Gregorian from then), the local zone, a small format
// language and a tolerant date parser.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace lk {

struct FileStamp;
struct ZoneRules;

/// The year value that marks an invalid year.
constexpr int32_t kInvalidYear = INT32_MIN;

/// Whether February of the year has 29 days.
bool IsLeapYear(int32_t year);
/// Days in a month of a year; 0 for a month outside 1 to 12.
int32_t DaysInMonth(int32_t month, int32_t year);
/// Moves a year of 100 or less into the century nearest to currentYear.
int32_t WindowYear(int32_t year, int32_t currentYear);

/// English number words ("Twenty One", "Twenty First", "Nineteen Oh Five").
String CardinalWords(int64_t n);
String OrdinalWords(int64_t n);
String YearWords(int64_t year);

class DateTime {
 public:
  /// A cleared value: no date, time fields -1.
  DateTime() = default;
  /// Month, day, year, hour, minute, second with the two-digit-year window.
  static DateTime FromFileStamp(const FileStamp& stamp);
  static DateTime NowLocal();
  static DateTime NowUtc();

  void Clear();
  /// Sets the date as given and computes day number and weekday. A year too
  /// far out for 32-bit day numbers makes the date invalid.
  void SetDate(int32_t month, int32_t day, int32_t year);
  /// SetDate after the two-digit-year window (current local year).
  void SetDateWindowed(int32_t month, int32_t day, int32_t year);
  /// Windowed date plus time.
  void Set(int32_t month, int32_t day, int32_t year, int32_t hour, int32_t minute, int32_t second);
  void SetTime(int32_t hour, int32_t minute, int32_t second);
  void ClearTime();
  /// Recomputes month, day, year and weekday; 0 clears the date.
  void SetDayNumber(int32_t dayNumber);

  /// Julian Day Number minus one (1 January 2000 is 2451544); 0: no date.
  int32_t DayNumber() const { return dayNumber_; }
  int32_t Month() const { return month_; }
  int32_t Day() const { return day_; }
  int32_t Year() const { return year_; }
  /// 1 (Sunday) to 7 (Saturday); 0 without a date.
  int32_t Weekday() const { return weekday_; }
  int32_t Quarter() const { return (month_ - 1) / 3 + 1; }
  int32_t Hour() const { return hour_; }
  int32_t Minute() const { return minute_; }
  int32_t Second() const { return second_; }
  bool IsDateValid() const;
  bool IsTimeValid() const;

  /// Carry into the larger units in both directions; nothing happens to an
  /// invalid part (a time change carries into a valid date only).
  void AddDays(int64_t n);
  void AddHours(int64_t n);
  void AddMinutes(int64_t n);

  /// Invalid dates are equal to each other and below valid ones.
  static int CompareDate(const DateTime& a, const DateTime& b);
  /// An invalid time counts as midnight.
  static int CompareTime(const DateTime& a, const DateTime& b);
  static int Compare(const DateTime& a, const DateTime& b, bool withTime);

  /// Day number x 86400 plus the time of day (each part when valid).
  int64_t Seconds() const;
  static int64_t DifferenceSeconds(const DateTime& a, const DateTime& b);
  static int64_t DifferenceMinutes(const DateTime& a, const DateTime& b);

  /// Offset of local time from UTC in minutes on this date (0 when invalid).
  int32_t LocalOffset() const;
  /// LocalOffset under given zone rules.
  int32_t LocalOffsetWith(const ZoneRules& rules) const;
  void ToUtc();
  void ToLocal();

  /// Date tokens only; empty format means "m/d/y".
  String FormatDate(const char* format) const;
  /// Date and time tokens; empty format means "m/d/y h:ii:ssap".
  String Format(const char* format) const;

  /// Reads a date and/or time (see DateTime.cpp); the value starts cleared.
  /// Returns whether a valid time was read. dayFirst reads "13/3" as 13 March.
  bool Parse(const char* text, bool dayFirst);

 private:
  String FormatImpl(const char* format, bool withTime) const;

  int32_t dayNumber_ = 0;
  int32_t month_ = 0;
  int32_t day_ = 0;
  int32_t year_ = 0;
  int32_t weekday_ = 0;
  int32_t hour_ = -1;
  int32_t minute_ = -1;
  int32_t second_ = -1;
};

/// The default time-only format of the library.
constexpr const char kDefaultTimeFormat[] = "h:ii:ssap";

}  // namespace lk
