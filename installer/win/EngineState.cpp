/*
 * Builds the shared state on first use and picks message box owners from it.
 */
#include "installer/win/EngineState.h"

namespace sea::win {

EngineState& Engine() {
  static EngineState state;
  return state;
}

HWND BoxOwner() {
  const EngineState& state = Engine();
  // IsWindow rejects a stored handle whose window is already destroyed.
  if (state.ProgressWindow != nullptr && ::IsWindow(state.ProgressWindow)) return state.ProgressWindow;
  if (state.InstallerWindow != nullptr && ::IsWindow(state.InstallerWindow)) return state.InstallerWindow;
  return nullptr;
}

}  // namespace sea::win
