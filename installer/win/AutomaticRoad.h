// The road from the checks of start-up to the installation sequence when no
// page is shown: the look-up of an earlier installation, the destination
// (from the registry, the earlier installation, /d or the default), the
// checks a destination must pass, and the creation of the folder.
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

/// Settles InstallDir without a page and makes sure it can be written:
/// the registry default, the earlier folder, or /d and DefaultDir; then the
/// checks of a destination and the creation of a missing folder. A refusal
/// shows its message (error boxes follow the automatic-mode rule) and ends
/// the program with exit code 1.
void SettleDestination();

/// The whole road: earlier installation, the pages' places (none is shown
/// yet), destination and Start-menu folder. Returns when the installation
/// sequence may begin.
void RunAutomaticRoad();

}  // namespace sea::win
