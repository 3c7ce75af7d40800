#include "installer/win/Progress.h"

#include "core/win/WinApi.h"
#include "installer/MessageTable.h"
#include "installer/SetupConfig.h"
#include "core/win/Window.h"
#include "installer/win/EngineState.h"
#include "installer/win/wizard/ProgressDialog.h"
#include "installer/win/PumpInterval.h"

namespace sea {

namespace {

struct ProgressRecord {
  ProgressState state;
  bool hasStepStart = false;
  DWORD stepStart = 0;
};

ProgressRecord& Record() {
  static ProgressRecord record;
  return record;
}

// Called once per file: the pump runs at an interval (PumpInterval.h).
void PumpWhenDue() {
  const uint32_t now = ::GetTickCount();
  if (!PumpDue(now)) return;
  NotePump(now);
  PumpMessages();
}

}  // namespace

bool PumpMessages() {
  // The progress dialog's keys (Tab, Space, Esc) go through the dialog manager.
  return !lk::win::PumpMessages(win::Engine().ProgressWindow);
}

void StartStep(int messageNumber) {
  ProgressRecord& record = Record();
  record.hasStepStart = true;
  record.stepStart = ::GetTickCount();
  record.state.stepMessage = messageNumber;
  record.state.detail = Message(messageNumber);
  win::ShowProgressDetail(record.state.detail);
  PumpMessages();
}

void SetStatus(const lk::String& text) {
  Record().state.detail = text;
  win::ShowProgressDetail(text);
  PumpWhenDue();
}

void SetStatus(const char* text) { SetStatus(lk::String(text != nullptr ? text : "")); }

void SetStatusWhenDue(const lk::String& text) {
  Record().state.detail = text;
  const uint32_t now = ::GetTickCount();
  if (!PumpDue(now)) return;
  NotePump(now);
  win::ShowProgressDetail(text);
  PumpMessages();
}

ProgressListener g_progressListener = nullptr;

void SetProgressListener(ProgressListener listener) { g_progressListener = listener; }

void SetProgress(int percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  Record().state.percent = percent;
  // The bar is moved only when its value changes: the walk sets it per file.
  static HWND shownIn = nullptr;
  static int shown = -1;
  if (percent != shown || win::Engine().ProgressWindow != shownIn) {
    shown = percent;
    shownIn = win::Engine().ProgressWindow;
    win::ShowProgressPercent(percent);
  }
  if (g_progressListener != nullptr) g_progressListener(percent);
  PumpWhenDue();
}

void HoldStep() {
  ProgressRecord& record = Record();
  const SetupConfig& config = GlobalSetupConfig();
  if (!record.hasStepStart) {
    record.hasStepStart = true;
    record.stepStart = ::GetTickCount();
    PumpMessages();
    return;
  }
  if (config.AutomaticMode) {
    PumpMessages();
    return;
  }
  // At most StepDelay rounds of 50 ms, so a clock that stalls cannot keep
  // the installation waiting for ever.
  const DWORD delay = config.StepDelay;
  for (DWORD round = 0; round < delay; ++round) {
    if (!PumpMessages()) return;
    const DWORD now = ::GetTickCount();
    // Unsigned difference: a wrapped tick count still gives the elapsed time.
    if (now - record.stepStart >= delay) return;
    ::Sleep(50);
  }
}

const ProgressState& CurrentProgress() { return Record().state; }

}  // namespace sea
