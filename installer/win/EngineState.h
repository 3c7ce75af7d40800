// The engine's process-wide Windows state: the module, its icons, the two
// windows that own message boxes, and the own executable kept open for the
// life of the process. Set during start-up on the main thread; read from
// anywhere on it.
#pragma once

#include "core/String.h"
#include "core/win/File.h"
#include "core/win/WinApi.h"

namespace sea::win {

struct EngineState {
  HINSTANCE Instance = nullptr;      ///< the module, also the library's module handle
  HICON LargeIcon = nullptr;         ///< icon resource 1 at the large-icon size
  HICON SmallIcon = nullptr;         ///< icon resource 1 at the small-icon size
  HWND InstallerWindow = nullptr;    ///< the full-screen background window, when created
  HWND ProgressWindow = nullptr;     ///< the progress window, when it exists
  lk::String RawCommandLine;         ///< the command line as handed to the entry function
  lk::String FallbackTitle;          ///< painted by the installer window when DisplayTitle is empty
  lk::File SetupFile;                ///< the own executable, open read-only, shared for reading
  bool OleInitialised = false;       ///< OleUninitialize is owed at exit
};

/// The one engine state.
EngineState& Engine();

/// The owner for message boxes: the progress window when it exists, else the
/// installer window (may be null).
HWND BoxOwner();

}  // namespace sea::win
