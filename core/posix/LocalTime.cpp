// Linux stand-in for the clock and zone services, so the portable calendar
// code links and runs in native tests. Zone rules carry only the standard
// offset: the C library does not expose transition rules.
#include "core/LocalTime.h"

#include <ctime>

namespace lk {
namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = INT64_C(11644473600);
// File times count units of 100 nanoseconds.
constexpr int64_t kTicksPerSecond = 10000000;

void FromTm(const std::tm& tm, CalendarTime& out) {
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  // The C library can report second 60 for a leap second; it is folded into 59.
  out.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
}

}  // namespace

namespace platform {

bool SystemLocalTime(CalendarTime& out) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (localtime_r(&now, &tm) == nullptr) return false;
  FromTm(tm, out);
  return true;
}

bool SystemZoneRules(int32_t year, ZoneRules& out) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 15;
  tm.tm_hour = 12;
  // A negative value lets mktime work out for itself whether daylight saving applies.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return false;
  out = ZoneRules{};
  // tm_gmtoff is seconds east of UTC, while bias is minutes with the opposite sign: 3600 becomes
  // -60.
  out.bias = static_cast<int32_t>(-local.tm_gmtoff / 60);
  return true;
}

}  // namespace platform

bool CurrentUtcTime(CalendarTime& out) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (gmtime_r(&now, &tm) == nullptr) return false;
  FromTm(tm, out);
  return true;
}

bool FileTimeToCalendar(uint64_t fileTime, bool toLocal, CalendarTime& out) {
  // The division drops fractions of a second and makes the value small enough for int64_t before
  // the subtraction, which turns negative for times before 1970. A file time of 116444736000000000
  // gives 0, the start of 1970.
  const std::time_t t = static_cast<std::time_t>(static_cast<int64_t>(fileTime / kTicksPerSecond) - kEpochDifference);
  std::tm tm{};
  if ((toLocal ? localtime_r(&t, &tm) : gmtime_r(&t, &tm)) == nullptr) return false;
  FromTm(tm, out);
  return true;
}

bool CalendarToFileTime(const CalendarTime& time, bool fromLocal, uint64_t& fileTime) {
  std::tm tm{};
  tm.tm_year = time.year - 1900;
  tm.tm_mon = time.month - 1;
  tm.tm_mday = time.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  tm.tm_isdst = -1;
  if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31) return false;
  const std::time_t t = fromLocal ? std::mktime(&tm) : timegm(&tm);
  // -1 is also the valid time one second before 1970. It counts as failure only for mktime, so
  // 1969-12-31 23:59:59 still converts when given as UTC.
  if (t == static_cast<std::time_t>(-1) && fromLocal) return false;
  const int64_t seconds = static_cast<int64_t>(t) + kEpochDifference;
  // File times are unsigned and start at 1601, so earlier dates are refused instead of wrapping to
  // huge values.
  if (seconds < 0) return false;
  fileTime = static_cast<uint64_t>(seconds) * kTicksPerSecond;
  return true;
}

}  // namespace lk
