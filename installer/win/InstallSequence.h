// The installation as one fixed sequence of steps on the main thread, from
// the restore point to the final exit. Steps report progress through
// installer/win/Progress.h, write their lines to the log body and their
// failures to the failure summary; no step stops the sequence except a
// damaged payload.
#pragma once

#include "core/String.h"

namespace sea::win {

/// The choices of the finish page, carried out after the installation log.
struct FinalActions {
  bool OpenFile = false;
  bool RunProgram = false;
  bool ShowLog = false;
  bool OpenSecondFile = false;
};

/// The finish page's switches (all off until the page exists; never set in
/// automatic mode).
FinalActions& FinalActionSwitches();

/// Starts the whole-archive check with the settings read so far (the
/// installation loads the archive with its own and checks again when they
/// differ), so that it runs while the installer starts up. Once per run.
void StartArchiveCheckEarly();

/// Runs the installation sequence with the destination settled and ends
/// the process with exit code 1 (after a success, after failures and after
/// a restart alike).
[[noreturn]] void RunInstallSequence();

/// The whole installation without pages: the automatic road, then the
/// sequence. Never returns.
[[noreturn]] void RunSilentInstallation();

}  // namespace sea::win
