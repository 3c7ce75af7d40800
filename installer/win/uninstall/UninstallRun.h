// The state of one uninstallation and the small helpers its steps share:
// the open uninstall key, the folders, the files deleted so far, the stage
// timing and the saved messages.
//
// The product's settings read from the uninstall key go into the
// process-wide SetupConfig (flags, folders, version), so that the batch
// runner, the variables and the message boxes see them as they would during
// an installation.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"
#include "core/win/Registry.h"
#include "installer/PendingRenames.h"

namespace sea::win {

/// The uninstall keys of the products, below HKEY_LOCAL_MACHINE.
constexpr char kUninstallKeyParent[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

struct UninstallRun {
  lk::String KeyName;          ///< the name given to /u
  lk::String ProductName;      ///< DisplayName, else KeyName
  lk::String DataFolder;       ///< install folder joined with UninstallSubdir
  lk::String DataFilePath;     ///< Uninstall.DAT in the data folder
  lk::String UninstallerPath;  ///< the installed uninstaller, from "UninstallString"
  lk::win::RegistryKey Key;    ///< the uninstall key, open for reading and writing
  WrittenSet DeletedFiles;     ///< lower-cased paths deleted by the file phase
  std::vector<lk::String> Folders;  ///< folder records, without their "~"
  lk::String ProductFonts;     ///< "ProductFonts": quoted font name and file name pairs
  void* RedirectionState = nullptr;  ///< for a 64-bit product: the redirection to restore
  bool RedirectionOff = false;
  uint32_t StageStart = 0;     ///< tick count at the start of the current stage
};

/// The one uninstallation of the process.
UninstallRun& TheUninstallRun();

/// Starts a stage: shows saved message `messageNumber` (when not 0) as the
/// stage text, moves the progress to `percent` and notes the time.
void BeginStage(int messageNumber, int percent);

/// The minimum stage time: unless in automatic mode, waits pumping window
/// messages until 600 ms have passed since the stage began.
void HoldStage();

/// The uninstall key path of a product below HKEY_LOCAL_MACHINE.
lk::String UninstallKeyPath(const lk::String& keyName);

}  // namespace sea::win
