/*
 * Closes the listed applications from a snapshot of the top-level windows, acting on each window
 * as soon as a record matches it. Afterwards it reduces the process-wide record list, so a later
 * call works with the shorter list.
 */
#include "installer/win/wizard/CloseApplications.h"

#include <vector>

#include "core/MarkedText.h"
#include "core/win/Window.h"
#include "core/win/WinApi.h"
#include "installer/MessageTable.h"
#include "installer/SetupConfig.h"
#include "installer/WizardRules.h"
#include "installer/win/EngineState.h"
#include "installer/win/MessageBoxes.h"

namespace sea::win {

namespace {

constexpr int kMessageClosePrompt = 99;
constexpr int kMessageInstallCaption = 65;
constexpr int kMessageUninstallCaption = 55;
// Posted requests are handled by the other programs in their own time; this pause gives them a
// moment to do so.
constexpr DWORD kSettleMs = 333;

// Only gathers handles, so that prompts and message pumping happen after the enumeration has
// ended.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

lk::String ClassNameOf(HWND window) {
  wchar_t name[256] = {};
  const int units = ::GetClassNameW(window, name, 256);
  return lk::WideToMarked(reinterpret_cast<const uint16_t*>(name), units > 0 ? units : 0);
}

void BringForward(HWND window) {
  // A minimised window has to be restored, because SW_SHOW alone leaves it minimised.
  if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
  ::ShowWindow(window, SW_SHOW);
  ::SetForegroundWindow(window);
}

void AskUntilClosed(HWND window, const ApplicationToClose& record) {
  const SetupConfig& config = GlobalSetupConfig();
  // A copy, so that replacing the macros leaves the record's own text as it was.
  lk::String program = record.ProgramName;
  if (Messages().MacroSource() != nullptr) ReplaceMessageMacros(program, *Messages().MacroSource());
  const lk::String text = FormatMessageText(Message(kMessageClosePrompt), program);
  const lk::String caption = Message(config.UninstallMode ? kMessageUninstallCaption : kMessageInstallCaption);
  while (::IsWindow(window)) {
    // Any answer other than Retry cancels; Retry only tests again whether the window still exists.
    if (ShowBox(text.c_str(), caption.c_str(), MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY) CancelInstallation();
    lk::win::PumpSome();
  }
}

}  // namespace

void CloseApplications() {
  SetupConfig& config = GlobalSetupConfig();
  std::vector<HWND> windows;
  ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
  const DWORD self = ::GetCurrentProcessId();
  for (HWND window : windows) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // A prompt for an earlier window can stay open for long, so a handle from the snapshot may be
    // dead by now.
    if (owner == self || !::IsWindow(window)) continue;
    const lk::String className = ClassNameOf(window);
    const lk::String title = lk::win::WindowText(window);
    for (const ApplicationToClose& record : config.ApplicationsToClose) {
      if (!CloseRecordMatches(record, className, title)) continue;
      if (record.Mode == 0 || record.Mode == 1) {
        BringForward(window);
        ::PostMessageW(window, record.Mode == 0 ? WM_CLOSE : WM_QUIT, 0, 0);
      } else {
        // Every mode other than 0 and 1 ends up here.
        AskUntilClosed(window, record);
      }
      break;
    }
  }
  // Has to come after the window loop, whose record references point into the list that is swapped
  // here.
  std::vector<ApplicationToClose> kept;
  for (const ApplicationToClose& record : config.ApplicationsToClose)
    if ((record.Flags & 2u) != 0) kept.push_back(record);
  config.ApplicationsToClose.swap(kept);
  ::Sleep(kSettleMs);
  if (Engine().InstallerWindow != nullptr) ::SetForegroundWindow(Engine().InstallerWindow);
}

}  // namespace sea::win
