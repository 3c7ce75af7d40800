// Clock and time-zone services from the Windows API.
#include "core/LocalTime.h"

#include "core/win/WinApi.h"

namespace lk {
namespace {

// The weekday and the milliseconds are dropped, so a time read here is cut to whole seconds.
void FromSystemTime(const SYSTEMTIME& st, CalendarTime& out) {
  out.year = st.wYear;
  out.month = st.wMonth;
  out.day = st.wDay;
  out.hour = st.wHour;
  out.minute = st.wMinute;
  out.second = st.wSecond;
}

// Checks the ranges before the casts to WORD, where a negative value would wrap. The day is tested
// only against 31, so 30 February passes here and is refused by the system's conversion later.
bool ToSystemTime(const CalendarTime& time, SYSTEMTIME& st) {
  if (time.year < 1601 || time.year > 30827 || time.month < 1 || time.month > 12 ||
      time.day < 1 || time.day > 31 || time.hour < 0 || time.hour > 23 || time.minute < 0 ||
      time.minute > 59 || time.second < 0 || time.second > 59)
    return false;
  // Clearing the record sets the milliseconds and the weekday to zero, as they are not assigned
  // below.
  st = SYSTEMTIME{};
  st.wYear = static_cast<WORD>(time.year);
  st.wMonth = static_cast<WORD>(time.month);
  st.wDay = static_cast<WORD>(time.day);
  st.wHour = static_cast<WORD>(time.hour);
  st.wMinute = static_cast<WORD>(time.minute);
  st.wSecond = static_cast<WORD>(time.second);
  return true;
}

// In a time-zone rule with year 0, wDay is not a date but the week of the month, where 5 means the
// last one. Month 10, weekday 0 and week 5 stand for the last Sunday in October. A month of 0
// means there is no transition.
ZoneTransition FromTransition(const SYSTEMTIME& st) {
  ZoneTransition t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.weekday = st.wDayOfWeek;
  t.week = st.wDay;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  return t;
}

using GetTimeZoneInformationForYearFn = BOOL(WINAPI*)(USHORT, void*, LPTIME_ZONE_INFORMATION);

}  // namespace

namespace platform {

bool SystemLocalTime(CalendarTime& out) {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  FromSystemTime(st, out);
  return true;
}

bool SystemZoneRules(int32_t year, ZoneRules& out) {
  TIME_ZONE_INFORMATION info{};
  bool known = false;
  // Per-year rules exist from Vista on; XP only knows the current rules.
  if (HMODULE kernel = ::GetModuleHandleA("kernel32.dll")) {
    auto forYear = reinterpret_cast<GetTimeZoneInformationForYearFn>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "GetTimeZoneInformationForYear")));
    // The range is tested before the cast to USHORT, in which 65537 would turn into year 1.
    if (forYear && year > 0 && year <= 0xFFFF)
      known = forYear(static_cast<USHORT>(year), nullptr, &info) != FALSE;
  }
  // Runs when the per-year function is absent, the year is out of range or the call fails. The
  // current rules then stand in for the year.
  if (!known && ::GetTimeZoneInformation(&info) == TIME_ZONE_ID_INVALID) return false;
  out = ZoneRules{};
  out.bias = info.Bias;
  out.standardBias = info.StandardBias;
  out.daylightBias = info.DaylightBias;
  out.standardStart = FromTransition(info.StandardDate);
  out.daylightStart = FromTransition(info.DaylightDate);
  return true;
}

}  // namespace platform

bool CurrentUtcTime(CalendarTime& out) {
  SYSTEMTIME st;
  ::GetSystemTime(&st);
  FromSystemTime(st, out);
  return true;
}

// The 64-bit value counts 100-nanosecond steps since 1601 in UTC and is split into two halves for
// the system. The output is written only on success.
bool FileTimeToCalendar(uint64_t fileTime, bool toLocal, CalendarTime& out) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(fileTime);
  ft.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
  SYSTEMTIME utc;
  if (!::FileTimeToSystemTime(&ft, &utc)) return false;
  if (!toLocal) {
    FromSystemTime(utc, out);
    return true;
  }
  // The zone's rules for that date, not today's bias.
  SYSTEMTIME local;
  if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return false;
  FromSystemTime(local, out);
  return true;
}

// The reverse of FileTimeToCalendar, in whole seconds. On failure fileTime keeps its old value.
bool CalendarToFileTime(const CalendarTime& time, bool fromLocal, uint64_t& fileTime) {
  SYSTEMTIME st;
  if (!ToSystemTime(time, st)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The copy is the final value when the time is already UTC; otherwise the conversion overwrites
  // it.
  SYSTEMTIME utc = st;
  if (fromLocal && !::TzSpecificLocalTimeToSystemTime(nullptr, &st, &utc)) return false;
  FILETIME ft;
  if (!::SystemTimeToFileTime(&utc, &ft)) return false;
  fileTime = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return true;
}

}  // namespace lk
