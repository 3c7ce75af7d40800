// How often the installation's long loops hand the thread to its windows.
// Dispatching messages costs a round trip to the window system even when
// nothing is waiting, so a loop over thousands of small files pumps at a
// fixed interval instead of once per call: often enough that the progress
// display and a Cancel button stay responsive, rarely enough that the
// pumping does not cost more than the files.
#pragma once

#include <cstdint>

namespace sea {

/// The least time between two pumps of PumpMessagesAtInterval.
constexpr uint32_t kPumpIntervalMs = 30;

/// True when kPumpIntervalMs have passed since the last pump (the first
/// call is always due). `now` is a millisecond tick count; a wrapped count
/// still measures the elapsed time.
bool PumpDue(uint32_t now);

/// Records a pump at `now` (also called by pumps that are not throttled,
/// so a throttled one does not follow right after them).
void NotePump(uint32_t now);

/// Dispatches the pending messages (PumpMessages) when a pump is due.
/// Returns false only when it pumped and the process was asked to quit.
bool PumpMessagesAtInterval();

}  // namespace sea
