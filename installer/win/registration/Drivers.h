// Driver packages: their INF files are handed to SetupAPI (looked up at
// run time) after the archive walk, and uninstalled again by the
// uninstaller from the INF rows.
#pragma once

#include <vector>

#include "core/String.h"

namespace sea::win {

/// Copies every driver package's INF file into the system's INF folder
/// (SetupCopyOEMInfW, each call inside a fault guard), logs each outcome
/// and adds the resulting INF path to the INF rows.
void InstallDrivers(const std::vector<lk::String>& infFiles);

/// Uninstalls the INF file of every row (SetupUninstallOEMInfW with the
/// file-name part and the force flag), read-only attribute cleared first;
/// a crash inside is ignored. Nothing happens when SetupAPI lacks the call.
void UninstallDrivers(const lk::String& infRows);

}  // namespace sea::win
