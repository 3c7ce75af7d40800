// The progress protocol of the installation: every long step reports what it
// is doing through these calls, and each call dispatches the thread's pending
// window messages so that the windows stay responsive while the main thread
// installs (there is no worker thread).
//
// The calls record the values (for tests) and show them in the progress
// dialog (installer/win/wizard/ProgressDialog.h) when it exists; without it
// they only pump messages.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace sea {

/// Starts a step: records its start time and shows message `messageNumber`
/// of the message table as the detail text.
void StartStep(int messageNumber);

/// Shows `text` as the detail text.
void SetStatus(const lk::String& text);
void SetStatus(const char* text);
/// Records `text` as the detail text but shows it only when the window is
/// due for an update (PumpInterval.h): a loop over many files sets one per
/// file, and each shown text costs round trips to the window system.
void SetStatusWhenDue(const lk::String& text);

/// Moves the progress bar to `percent` (clamped to 0..100).
void SetProgress(int percent);

/// Keeps the current detail text visible for at least StepDelay
/// milliseconds after the step's start; never waits in automatic mode.
/// Without a step start time it only records the current time.
void HoldStep();

/// Dispatches the pending window messages of this thread. Returns false when
/// the process has been asked to quit.
bool PumpMessages();

/// Called with every percentage as it is set, before the messages are
/// pumped (one listener; null for none).
using ProgressListener = void (*)(int percent);
void SetProgressListener(ProgressListener listener);

/// The last values reported, for the progress dialog and for tests.
struct ProgressState {
  lk::String detail;    ///< last detail text
  int percent = 0;      ///< last percentage
  int stepMessage = -1; ///< message number of the last StartStep, -1 before any
};
const ProgressState& CurrentProgress();

}  // namespace sea
