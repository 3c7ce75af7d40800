// The few clock and time-zone services the calendar code needs from the
// platform. core/win/LocalTime.cpp answers them with the Windows API;
// core/posix/LocalTime.cpp is the stand-in that lets native tests link.
#pragma once

#include <cstdint>

namespace lk {

/// Calendar fields as the system reports them (no milliseconds).
struct CalendarTime {
  int32_t year = 0;
  int32_t month = 0;  ///< 1 to 12
  int32_t day = 0;    ///< 1 to 31
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
};

/// One time-zone transition. With year 0 it is a yearly rule: the week-th
/// (1 to 5, 5 meaning the last) weekday (0 = Sunday) of month, at the given
/// time; otherwise an absolute local date and time in that year.
struct ZoneTransition {
  int32_t year = 0;
  int32_t month = 0;  ///< 0: no transition
  int32_t weekday = 0;
  int32_t week = 0;   ///< rule form: 1 to 5; absolute form: the day of month
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
};

/// The zone's biases in minutes (UTC = local + bias) and its transitions.
struct ZoneRules {
  int32_t bias = 0;
  int32_t standardBias = 0;
  int32_t daylightBias = 0;
  ZoneTransition standardStart;  ///< daylight saving time ends
  ZoneTransition daylightStart;  ///< daylight saving time begins
};

/// The current local or UTC time, seconds resolution; false when the
/// system cannot tell.
bool CurrentLocalTime(CalendarTime& out);
bool CurrentUtcTime(CalendarTime& out);

/// The time-zone rules in force in a year (the year's own rules when the
/// system keeps them per year).
bool ZoneRulesForYear(int32_t year, ZoneRules& out);

/// A file time (100-ns units since 1601-01-01 UTC) as calendar fields, in
/// UTC or converted to local time first.
bool FileTimeToCalendar(uint64_t fileTime, bool toLocal, CalendarTime& out);
/// Calendar fields (UTC or local) as a file time.
bool CalendarToFileTime(const CalendarTime& time, bool fromLocal, uint64_t& fileTime);

/// Replaces the local clock (tests: a fixed "now"); null restores the system's.
using LocalClock = bool (*)(CalendarTime& out);
void SetLocalClockForTesting(LocalClock clock);
/// Replaces the zone rules (tests: a fixed zone); null restores the system's.
using ZoneRulesSource = bool (*)(int32_t year, ZoneRules& out);
void SetZoneRulesForTesting(ZoneRulesSource source);

}  // namespace lk

namespace lk::platform {

/// The system's answers behind the functions above (core/win, core/posix);
/// callers use the lk:: functions, which honour the test replacements.
bool SystemLocalTime(CalendarTime& out);
bool SystemZoneRules(int32_t year, ZoneRules& out);

}  // namespace lk::platform
