#include "core/SizeText.h"

namespace lk {
namespace {

// "<first> <unit>[s], <second> <secondUnit>"; the plural "s" follows only
// the first unit, and only when its count is not exactly 1.
String TwoUnits(int64_t first, const char* unit, int64_t second, const char* secondUnit) {
  String text = String::Number(first);
  text.AppendChar(' ');
  text.Append(unit);
  if (first != 1) text.AppendChar('s');
  text.Append(", ");
  text.Append(String::Number(second));
  text.AppendChar(' ');
  text.Append(secondUnit);
  return text;
}

String MinuteForm(int64_t s) { return TwoUnits(s / 60, "minute", s % 60, "seconds"); }

// minutes >= dayThreshold: "N day(s), N hours"; below: "N hour(s), N minutes".
String HourOrDayForm(int64_t minutes, int64_t dayThreshold) {
  if (minutes >= dayThreshold) return TwoUnits(minutes / 60 / 24, "day", (minutes / 60) % 24, "hours");
  return TwoUnits(minutes / 60, "hour", minutes % 60, "minutes");
}

}  // namespace

String SizeText(int64_t bytes) {
  if (bytes < 1024) return String::Number(bytes) + " bytes";
  const double size = static_cast<double>(bytes);
  if (bytes < 1048576) return String::Formatted("%.2f KB", size / 1024.0);
  if (bytes <= INT64_C(0x3FFFFFFF)) return String::Formatted("%.2f MB", size / 1048576.0);
  if (bytes <= INT64_C(0xFFFFFFFFFF)) return String::Formatted("%.2f GB", size / 1073741824.0);
  return String::Formatted("%.2f TB", size / 1099511627776.0);
}

String DurationText(int64_t seconds) {
  if (seconds <= 99) return String::Number(seconds) + " seconds";
  if (seconds < 3600) return MinuteForm(seconds);
  // A day shows as "24 hours, 0 minutes": the day form starts above 1440.
  return HourOrDayForm(seconds / 60, 1441);
}

String DurationTextMs(int64_t milliseconds) {
  if (milliseconds < 1000) {
    String text = String::Number(milliseconds) + " millisecond";
    if (milliseconds != 1) text.AppendChar('s');
    return text;
  }
  if (milliseconds < 100000)
    return String::Formatted("%.1f seconds", static_cast<double>(milliseconds) * 0.001);
  const int64_t s = milliseconds / 1000;
  if (s <= 3599) return MinuteForm(s);
  return HourOrDayForm(s / 60, 1440);
}

String String::FromSize(int64_t bytes) { return SizeText(bytes); }

}  // namespace lk
