// The road from the checks of start-up to the installation sequence: the
// look-up of an earlier installation, the pages that apply in this mode
// (greeting, password, licence, readme, applications to close, destination,
// Start menu), the destination (from the registry, the earlier
// installation, the page, /d or the default), the checks a destination must
// pass, the creation of the folder, and the progress dialog.
#pragma once

#include "core/String.h"
#include "installer/DestinationRules.h"

namespace sea::win {

/// What the Windows uninstall entry says about a copy already installed.
struct EarlierInstallation {
  bool Found = false;          ///< PrevDir is set and the folder exists
  lk::String PrevDir;          ///< "InstallLocation", else the legacy value
  lk::String PrevVersion;      ///< "DisplayVersion"
  lk::String PrevSharedFiles;  ///< "SharedFiles"
  lk::String PrevStartMenu;    ///< "ProductStartMenu"
  lk::String UninstallCommand; ///< "QuietUninstallString", else "UninstallString"
  InstallOutcome Outcome = InstallOutcome::kFirst;
};

/// The earlier installation as looked up (empty before the look-up).
const EarlierInstallation& TheEarlierInstallation();

/// Reads the earlier installation from the uninstall entry `UninstallKey`
/// under HKEY_LOCAL_MACHINE (only when ProductFlags bit 2 is set) and
/// settles the outcome of this run.
void LookUpEarlierInstallation();

/// The uninstall data folder: the installation folder joined with
/// `UninstallSubdir` (the folder itself when that is empty).
lk::String UninstallDataFolder();

/// The outcome of the checks of a destination.
enum class DestinationVerdict {
  kOk,
  kAskAgain,  ///< nothing left after trimming: ask again without a message
  kRefused,   ///< `refusal` holds the text to show
};

/// The checks of a destination folder, in their order: the path's syntax
/// and shape (trimmed in place), the drive, network destinations under
/// ProductFlags bit 37, a drive root, the Program Files folder itself, a
/// read-only or unqueryable volume and removable drives under bit 55.
DestinationVerdict CheckDestinationFolder(lk::String& path, lk::String& refusal);

/// Creates a missing folder with its parents and proves it takes files by
/// creating a temporary file in it (`probe`, for the caller to delete).
/// False with `refusal` set on failure.
bool CreateAndProbeFolder(const lk::String& folder, lk::String& refusal, lk::String& probe);

/// Settles InstallDir without a page and makes sure it can be written:
/// the registry default, the earlier folder, or /d and DefaultDir; then the
/// checks of a destination and the creation of a missing folder. A refusal
/// shows its message (error boxes follow the automatic-mode rule) and ends
/// the program with exit code 1.
void SettleDestination();

/// The whole road: earlier installation, the pages in their order (in
/// automatic mode only those that hold there), destination, Start-menu
/// folder and the progress dialog. Returns when the installation sequence
/// may begin; a cancel or a refusal ends the program.
void RunAutomaticRoad();

}  // namespace sea::win
