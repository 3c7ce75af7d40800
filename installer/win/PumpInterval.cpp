/*
 * Keeps the tick count of the last message pump in one shared record, so pumps noted elsewhere
 * also push back the next throttled one.
 */
#include "installer/win/PumpInterval.h"

#include "core/win/WinApi.h"
#include "installer/win/Progress.h"

namespace sea {
namespace {

struct PumpClock {
  bool pumped = false;
  uint32_t last = 0;
};

PumpClock& Clock() {
  static PumpClock clock;
  return clock;
}

}  // namespace

bool PumpDue(uint32_t now) {
  const PumpClock& clock = Clock();
  // The unsigned difference survives a wrapped count: last 0xFFFFFFF0 and now 0x10 give 32, which
  // is due.
  return !clock.pumped || now - clock.last >= kPumpIntervalMs;
}

void NotePump(uint32_t now) {
  PumpClock& clock = Clock();
  clock.pumped = true;
  clock.last = now;
}

bool PumpMessagesAtInterval() {
  const uint32_t now = ::GetTickCount();
  if (!PumpDue(now)) return true;
  NotePump(now);
  return PumpMessages();
}

}  // namespace sea
