// The lk:: clock and zone functions: the test replacements when set, else
// the platform answers (core/win/LocalTime.cpp, core/posix/LocalTime.cpp).
// A separate name from those files keeps the object names distinct.
#include "core/LocalTime.h"

namespace lk {
namespace {

LocalClock gLocalClock = nullptr;
ZoneRulesSource gZoneRules = nullptr;

}  // namespace

bool CurrentLocalTime(CalendarTime& out) {
  return gLocalClock ? gLocalClock(out) : platform::SystemLocalTime(out);
}

bool ZoneRulesForYear(int32_t year, ZoneRules& out) {
  return gZoneRules ? gZoneRules(year, out) : platform::SystemZoneRules(year, out);
}

void SetLocalClockForTesting(LocalClock clock) { gLocalClock = clock; }
void SetZoneRulesForTesting(ZoneRulesSource source) { gZoneRules = source; }

}  // namespace lk
