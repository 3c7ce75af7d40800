// The orderly exit of the installer and the uninstaller.
#pragma once

namespace sea::win {

/// Steps of the exit that belong to later parts of the engine; each is
/// called when set. They run in this order, after the windows are gone and
/// before OLE is released.
struct ExitHooks {
  void (*CloseLogFile)() = nullptr;         ///< close and delete the log's temporary file
  void (*JoinNotification)() = nullptr;     ///< wait for the notification thread and release it
  void (*RemoveFirewallEntry)() = nullptr;  ///< undo the firewall entry of the notification
  void (*RemoveStagingFolders)() = nullptr; ///< remove the folders entries were being written in
};

/// The hooks the exit calls.
ExitHooks& ExitSteps();

/// Tears down the windows, dispatches what is pending, runs the exit hooks,
/// releases OLE and ends the process with `code`. A second call made while
/// the first runs (a fatal error during the exit) ends the process at once.
[[noreturn]] void ExitInstaller(int code);

/// Ends a run the user stopped where no cancel box follows (the Cancel of
/// the greeting, password or language page, a question answered Cancel):
/// exit code 1, the user's cancel (1602) with the deployment codes.
[[noreturn]] void ExitCancelled();

}  // namespace sea::win
