/*
 * Ends the process for normal, fatal and cancelled runs alike. ExitInstaller first turns the
 * caller's code into the final one from CurrentRunOutcome, so the outcome must be set before the
 * call. It then clears the window handles in the shared EngineState and calls whichever hooks
 * other modules stored in ExitSteps.
 */
#include "installer/win/ExitInstaller.h"

#include "core/win/WinApi.h"
#include "installer/DeploymentExit.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/win/EngineState.h"

namespace sea::win {
namespace {

bool g_exiting = false;

[[noreturn]] void EndProcess(int code) {
  ::ExitProcess(static_cast<UINT>(code));
  // ExitProcess does not return; should it ever, the process still ends.
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
  for (;;) ::Sleep(INFINITE);
}

void DestroyWindowIfAny(HWND& window, bool minimiseFirst) {
  if (window == nullptr) return;
  if (::IsWindow(window)) {
    if (minimiseFirst) ::ShowWindow(window, SW_MINIMIZE);
    ::DestroyWindow(window);
  }
  window = nullptr;
}

void DispatchPendingMessages() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

void Run(void (*step)()) {
  if (step != nullptr) step();
}

}  // namespace

ExitHooks& ExitSteps() {
  static ExitHooks hooks;
  return hooks;
}

void ExitInstaller(int code) {
  // The uninstaller's codes stay as they are; its configuration is not
  // the installer's.
  const SetupConfig& config = GlobalSetupConfig();
  code = InstallerExitCode(code, CurrentRunOutcome(), !config.UninstallMode && config.Flag2(kDeploymentExitCodes));
  // A hook or window procedure that fails fatally comes back here through ShowFatalText. The flag
  // is set before any teardown, so the nested call skips the remaining steps instead of repeating
  // them, yet still ends with a code computed from the updated outcome.
  if (g_exiting) EndProcess(code);
  g_exiting = true;
  EngineState& state = Engine();
  DestroyWindowIfAny(state.ProgressWindow, false);
  DestroyWindowIfAny(state.InstallerWindow, true);
  DispatchPendingMessages();
  const ExitHooks& hooks = ExitSteps();
  Run(hooks.RemoveStagingFolders);
  Run(hooks.CloseLogFile);
  Run(hooks.JoinNotification);
  Run(hooks.RemoveFirewallEntry);
  if (state.OleInitialised) {
    state.OleInitialised = false;
    ::OleUninitialize();
  }
  EndProcess(code);
}

void ExitCancelled() {
  CurrentRunOutcome() = RunOutcome::kCancelled;
  ExitInstaller(1);
}

}  // namespace sea::win
