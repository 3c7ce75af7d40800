// Parses arbitrary date texts and formats the result with an arbitrary
// format; also drives the day-number and carry arithmetic with arbitrary
// values. Nothing may crash or overflow; a parse that reports a time must
// leave a valid time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/DateTime.h"
#include "core/LocalTime.h"
#include "core/SizeText.h"

namespace {

bool FixedClock(lk::CalendarTime& out) {
  out = lk::CalendarTime{2016, 6, 1, 12, 0, 0};
  return true;
}

int64_t Read64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return static_cast<int64_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9 || size > 65536) return 0;
  lk::SetLocalClockForTesting(FixedClock);
  const bool dayFirst = (data[0] & 1) != 0;
  const int64_t number = Read64(data + 1);

  // Text, then an optional format after a 0 byte.
  std::vector<char> text(data + 9, data + size);
  text.push_back(0);
  const char* format = text.data() + std::strlen(text.data());
  if (format < text.data() + text.size() - 1) ++format;

  lk::DateTime t;
  const bool timeRead = t.Parse(text.data(), dayFirst);
  if (timeRead && !t.IsTimeValid()) __builtin_trap();
  (void)t.Format(format);
  (void)t.FormatDate(format);

  // A full date and time written in a numeric form reads back unchanged
  // (years of 100 or less would be windowed, so they are left out).
  if (t.IsDateValid() && t.IsTimeValid() && t.Year() > 100 && t.Year() < 10000) {
    lk::DateTime back;
    if (!back.Parse(t.Format("m/d/yy H:ii:ss").c_str(), false)) __builtin_trap();
    if (back.DayNumber() != t.DayNumber() || back.Hour() != t.Hour() || back.Minute() != t.Minute() ||
        back.Second() != t.Second())
      __builtin_trap();
  }

  lk::DateTime arithmetic;
  arithmetic.SetDayNumber(static_cast<int32_t>(number));
  (void)arithmetic.FormatDate("m/d/yy DD YY Y W M Q");
  arithmetic.SetTime(23, 59, 59);
  arithmetic.AddMinutes(number);
  arithmetic.AddHours(number);
  arithmetic.AddDays(number);
  (void)arithmetic.Seconds();
  lk::DateTime set;
  set.SetDate(static_cast<int32_t>(number), static_cast<int32_t>(number >> 16), static_cast<int32_t>(number >> 32));
  (void)set.Format(format);
  (void)lk::DateTime::Compare(t, set, true);
  (void)lk::OrdinalWords(number);
  (void)lk::YearWords(number);
  (void)lk::SizeText(number);
  (void)lk::DurationText(number);
  (void)lk::DurationTextMs(number);
  return 0;
}
