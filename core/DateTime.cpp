// Calendar arithmetic and the local zone of DateTime. The text side
// (number words, formatting, parsing) is in DateText.cpp.
#include "core/DateTime.h"

#include "core/FileStamp.h"
#include "core/LocalTime.h"

namespace lk {
namespace {

// February has its common length here; DaysInMonth handles the leap day.
constexpr int32_t kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Date fields of 15 October 1582 in the day-number formula's adjusted form:
// the first day of the Gregorian calendar.
constexpr int64_t kGregorianStart = 15821015;
// Day number of 15 October 1582.
constexpr int64_t kGregorianStartDay = 2299160;

// The conversions truncate toward zero, as the day-number formulas expect.
int64_t Truncate(double value) { return static_cast<int64_t>(value); }

// Rounds toward minus infinity where C++ division truncates. AddMinutes relies on it: -20 minutes
// must lie in day -1, not day 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int32_t WeekdayOf(int64_t dayNumber) {
  int64_t r = (dayNumber + 2) % 7;
  // Day numbers may be negative, and then the C++ remainder is too; the correction keeps the
  // result within 1 to 7.
  if (r < 0) r += 7;
  return static_cast<int32_t>(r + 1);
}

// January and February count as months 13 and 14 of the year before, so the leap day falls at the
// end of the counted year. Negative years move up by one because there is no year 0: year -1 is
// counted as 0.
int64_t DayNumberOf(int32_t month, int32_t day, int32_t year) {
  const int64_t m0 = month;
  int64_t y = static_cast<int64_t>(year) + (year < 0 ? 1 : 0) - (m0 < 3 ? 1 : 0);
  const int64_t m = m0 < 3 ? m0 + 12 : m0;
  int64_t n = Truncate(365.25 * static_cast<double>(y)) + Truncate(30.6001 * static_cast<double>(m + 1)) +
              day + 1720994;
  // Applies the Gregorian century correction from 15 October 1582 on. That date sums to 2299170
  // and the correction 3 - 15 + 2 = -10 makes it 2299160, directly after 4 October, which is
  // 2299159 uncorrected.
  if ((m + 100 * y) * 100 + day >= kGregorianStart) n += y / 400 - y / 100 + 2;
  return n;
}

// The year is meaningful only when known comes back true.
int32_t CurrentLocalYear(bool& known) {
  CalendarTime now;
  known = CurrentLocalTime(now);
  return now.year;
}

// Day number and second of day at which a zone transition happens in a year;
// false for a rule the zone does not use or that makes no sense.
bool TransitionMoment(const ZoneTransition& t, int32_t year, int64_t& moment) {
  if (t.month < 1 || t.month > 12) return false;
  int32_t day = 0;
  // With year 0 the rule recurs yearly and names the n-th weekday of the month; otherwise the week
  // field holds the day of the month.
  if (t.year == 0) {
    if (t.week < 1 || t.week > 5 || t.weekday < 0 || t.weekday > 6) return false;
    DateTime first;
    first.SetDate(t.month, 1, year);
    if (!first.IsDateValid()) return false;
    const int32_t firstWeekday = first.Weekday() - 1;  // 0 = Sunday, as the rule counts
    // For the second Sunday of March 2016, the 1st is a Tuesday (2), so the day is 1 + (0 - 2 + 7)
    // % 7 + 7 = 13.
    day = 1 + (t.weekday - firstWeekday + 7) % 7 + (t.week - 1) * 7;
    while (day > DaysInMonth(t.month, year)) day -= 7;  // week 5: the last one
  } else {
    day = t.week;
    if (day < 1 || day > DaysInMonth(t.month, year)) return false;
  }
  // Seconds on the same scale as the moment LocalOffsetWith compares it with.
  moment = DayNumberOf(t.month, day, year) * 86400 + (static_cast<int64_t>(t.hour) * 60 + t.minute) * 60 + t.second;
  return true;
}

}  // namespace

bool IsLeapYear(int32_t year) {
  // Before 1582 the Julian rule holds, so 1500 is a leap year while 1900 is not.
  if (year < 1582) return (year & 3) == 0;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t DaysInMonth(int32_t month, int32_t year) {
  // Length 0 makes any day of a nonexistent month fail a range check.
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year)) return 29;
  return kMonthLengths[month - 1];
}

// Moves a year of 100 or less to the century that brings it closest to the current year. In 2016,
// 70 becomes 1970 (46 years away against 54) and 50 becomes 2050. On a tie the later year wins: 66
// becomes 2066.
int32_t WindowYear(int32_t year, int32_t currentYear) {
  if (year > 100 || year == kInvalidYear) return year;
  const int64_t now = currentYear;
  const int64_t base = now - now % 100;
  const int64_t candidates[3] = {year + base - 100, year + base, year + base + 100};
  int64_t distance[3];
  for (int i = 0; i < 3; ++i) distance[i] = candidates[i] > now ? candidates[i] - now : now - candidates[i];
  int64_t chosen = candidates[2];
  if (distance[0] < distance[1] && distance[0] < distance[2]) chosen = candidates[0];
  else if (distance[1] < distance[2]) chosen = candidates[1];
  if (chosen > INT32_MAX || chosen <= INT32_MIN) return kInvalidYear;
  return static_cast<int32_t>(chosen);
}

DateTime DateTime::FromFileStamp(const FileStamp& stamp) {
  DateTime value;
  // Date and time are taken over independently; a missing half keeps its default state.
  if (stamp.HasDate()) value.SetDateWindowed(stamp.month, stamp.day, stamp.year);
  if (stamp.HasTime()) value.SetTime(stamp.hour, stamp.minute, stamp.second);
  return value;
}

DateTime DateTime::NowLocal() {
  DateTime value;
  CalendarTime now;
  if (CurrentLocalTime(now)) {
    value.SetDate(now.month, now.day, now.year);
    value.SetTime(now.hour, now.minute, now.second);
  }
  return value;
}

DateTime DateTime::NowUtc() {
  DateTime value;
  CalendarTime now;
  if (CurrentUtcTime(now)) {
    value.SetDate(now.month, now.day, now.year);
    value.SetTime(now.hour, now.minute, now.second);
  }
  return value;
}

void DateTime::Clear() { *this = DateTime(); }

void DateTime::SetDate(int32_t month, int32_t day, int32_t year) {
  month_ = month;
  day_ = day;
  year_ = year;
  // The day is not checked against the month here: 31 February gets a day number too, and
  // IsDateValid is what rejects it.
  const int64_t n = year == kInvalidYear ? 0 : DayNumberOf(month, day, year);
  if (n <= INT32_MIN || n > INT32_MAX || n == 0) {
    // Beyond the 32-bit day count: keep the fields, mark the date invalid.
    year_ = kInvalidYear;
    dayNumber_ = 0;
    weekday_ = 0;
    return;
  }
  dayNumber_ = static_cast<int32_t>(n);
  weekday_ = WeekdayOf(n);
}

void DateTime::SetDateWindowed(int32_t month, int32_t day, int32_t year) {
  bool known = false;
  const int32_t current = CurrentLocalYear(known);
  // Without a known current year the year is stored as given.
  SetDate(month, day, known ? WindowYear(year, current) : year);
}

void DateTime::Set(int32_t month, int32_t day, int32_t year, int32_t hour, int32_t minute, int32_t second) {
  SetDateWindowed(month, day, year);
  SetTime(hour, minute, second);
}

void DateTime::SetTime(int32_t hour, int32_t minute, int32_t second) {
  hour_ = hour;
  minute_ = minute;
  second_ = second;
}

// -1 marks a missing time and fails IsTimeValid, whereas 0:00:00 is a valid midnight.
void DateTime::ClearTime() { SetTime(-1, -1, -1); }

// The inverse of DayNumberOf: 2299160 gives back 15 October 1582. Day number 0 stands for no date
// and clears the date fields.
void DateTime::SetDayNumber(int32_t dayNumber) {
  if (dayNumber == 0) {
    dayNumber_ = month_ = day_ = year_ = weekday_ = 0;
    return;
  }
  // This count runs one below the Julian day number, which the formulas below expect.
  int64_t a = static_cast<int64_t>(dayNumber) + 1;
  if (dayNumber >= kGregorianStartDay && dayNumber < INT32_MAX) {
    const int64_t alpha = Truncate((static_cast<double>(a) - 1867216.25) * 0.000027379070069885075);
    a = a + 1 + alpha - alpha / 4;
  }
  // Days up to 1721423 lie before year 1. The smaller addend moves them back by 366 days, which
  // skips the year 0: the day before 1 January of year 1 is 31 December of year -1.
  const int64_t b = a > 1721423 ? a + 1524 : a + 1158;
  const int64_t c = Truncate((static_cast<double>(b) - 122.1) * 0.0027378507871321013);
  const int64_t d = Truncate(365.25 * static_cast<double>(c));
  const int64_t e = Truncate(static_cast<double>(b - d) * 0.03267963176590926);
  day_ = static_cast<int32_t>(b - d - Truncate(30.6001 * static_cast<double>(e)));
  month_ = static_cast<int32_t>(e < 14 ? e - 1 : e - 13);
  // January and February were counted with the year before, so they get one year back.
  year_ = static_cast<int32_t>(c + (month_ < 3 ? 1 : 0) - 4716);
  dayNumber_ = dayNumber;
  weekday_ = WeekdayOf(dayNumber);
}

bool DateTime::IsDateValid() const {
  // The weekday test catches dates for which SetDate found no usable day number, as it sets
  // weekday 0 for them.
  if (month_ < 1 || month_ > 12 || weekday_ < 1 || weekday_ > 7 || year_ == kInvalidYear) return false;
  return day_ >= 1 && day_ <= DaysInMonth(month_, year_);
}

bool DateTime::IsTimeValid() const {
  return hour_ >= 0 && hour_ <= 23 && minute_ >= 0 && minute_ <= 59 && second_ >= 0 && second_ <= 59;
}

void DateTime::AddDays(int64_t n) {
  // An invalid date is left unchanged, with no report to the caller.
  if (!IsDateValid() || n == 0) return;
  const int64_t target = static_cast<int64_t>(dayNumber_) + n;
  // Day 0 means "no date" and cannot be reached by arithmetic.
  if (target <= INT32_MIN || target > INT32_MAX || target == 0) return;
  SetDayNumber(static_cast<int32_t>(target));
}

void DateTime::AddHours(int64_t n) {
  // The limit keeps n * 60 within 64 bits.
  constexpr int64_t kLimit = INT64_MAX / 120;
  if (n > kLimit) n = kLimit;
  if (n < -kLimit) n = -kLimit;
  AddMinutes(n * 60);
}

// Wraps the time within the day and hands the carry to AddDays: 0:10 less 30 minutes totals -20,
// which is day -1 and minute 1420, so 23:40 the day before. Without a valid date the time still
// wraps and the carry is dropped.
void DateTime::AddMinutes(int64_t n) {
  if (!IsTimeValid() || n == 0) return;
  constexpr int64_t kLimit = INT64_MAX / 2;
  if (n > kLimit) n = kLimit;
  if (n < -kLimit) n = -kLimit;
  const int64_t total = static_cast<int64_t>(hour_) * 60 + minute_ + n;
  const int64_t days = FloorDiv(total, 1440);
  const int64_t rest = total - days * 1440;
  hour_ = static_cast<int32_t>(rest / 60);
  minute_ = static_cast<int32_t>(rest % 60);
  AddDays(days);
}

int DateTime::CompareDate(const DateTime& a, const DateTime& b) {
  const bool va = a.IsDateValid();
  const bool vb = b.IsDateValid();
  // Invalid dates are equal to each other and sort before valid ones.
  if (!va || !vb) return va == vb ? 0 : (va ? 1 : -1);
  return a.dayNumber_ < b.dayNumber_ ? -1 : (a.dayNumber_ > b.dayNumber_ ? 1 : 0);
}

// A missing time compares like midnight: equal to 0:00:00 and less than 0:00:01.
int DateTime::CompareTime(const DateTime& a, const DateTime& b) {
  auto isMidnight = [](const DateTime& t) { return t.hour_ == 0 && t.minute_ == 0 && t.second_ == 0; };
  if (!a.IsTimeValid()) return b.IsTimeValid() && !isMidnight(b) ? -1 : 0;
  if (!b.IsTimeValid()) return isMidnight(a) ? 0 : 1;
  const int32_t ta = (a.hour_ * 60 + a.minute_) * 60 + a.second_;
  const int32_t tb = (b.hour_ * 60 + b.minute_) * 60 + b.second_;
  return ta < tb ? -1 : (ta > tb ? 1 : 0);
}

int DateTime::Compare(const DateTime& a, const DateTime& b, bool withTime) {
  const int c = CompareDate(a, b);
  if (c != 0 || !withTime) return c;
  return CompareTime(a, b);
}

// A missing or invalid half counts as 0 seconds, so differences are meaningful only between values
// that have the same halves.
int64_t DateTime::Seconds() const {
  int64_t seconds = IsDateValid() ? static_cast<int64_t>(dayNumber_) * 86400 : 0;
  if (IsTimeValid()) seconds += (static_cast<int64_t>(hour_) * 60 + minute_) * 60 + second_;
  return seconds;
}

int64_t DateTime::DifferenceSeconds(const DateTime& a, const DateTime& b) { return a.Seconds() - b.Seconds(); }

int64_t DateTime::DifferenceMinutes(const DateTime& a, const DateTime& b) {
  // Truncates toward zero: 90 seconds give 1 and -90 give -1.
  return DifferenceSeconds(a, b) / 60;
}

int32_t DateTime::LocalOffset() const {
  if (!IsDateValid()) return 0;
  ZoneRules rules;
  if (!ZoneRulesForYear(year_, rules)) return 0;
  return LocalOffsetWith(rules);
}

int32_t DateTime::LocalOffsetWith(const ZoneRules& rules) const {
  if (!IsDateValid()) return 0;
  // A date without a time is judged at noon.
  const int64_t secondOfDay = IsTimeValid() ? (static_cast<int64_t>(hour_) * 60 + minute_) * 60 + second_ : 12 * 3600;
  const int64_t now = static_cast<int64_t>(dayNumber_) * 86400 + secondOfDay;
  bool daylight = false;
  int64_t start = 0;
  int64_t end = 0;
  if (TransitionMoment(rules.daylightStart, year_, start) && TransitionMoment(rules.standardStart, year_, end)) {
    // Southern zones begin daylight time late in the year and end it early.
    daylight = start < end ? (now >= start && now < end) : (now >= start || now < end);
  }
  // The biases count minutes from local time to UTC, so the sign is turned: a bias of 300 with a
  // daylight bias of -60 gives -240.
  const int64_t offset = -(static_cast<int64_t>(rules.bias) + (daylight ? rules.daylightBias : rules.standardBias));
  return static_cast<int32_t>(offset);
}

void DateTime::ToUtc() {
  if (!IsDateValid() || !IsTimeValid()) return;
  // Local time is UTC plus the offset, so it is subtracted here; AddMinutes carries into the date
  // when midnight is crossed.
  AddMinutes(-static_cast<int64_t>(LocalOffset()));
}

void DateTime::ToLocal() {
  if (!IsDateValid() || !IsTimeValid()) return;
  AddMinutes(LocalOffset());
}

}  // namespace lk
