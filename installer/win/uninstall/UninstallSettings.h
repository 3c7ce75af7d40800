// The first steps of an uninstallation: find the product's uninstall key,
// open it, read the settings, load the uninstall data file. Each failure
// shows its message and makes the step report false; nothing is changed.
#pragma once

#include "core/String.h"

namespace sea::win {

/// Finds and opens the uninstall key of `keyName` and reads the settings
/// into the process-wide record and the run state.
bool ReadUninstallSettings(const lk::String& keyName);

/// Reads "Uninstall.DAT" whole and parses it into the process-wide lists.
bool LoadUninstallData();

}  // namespace sea::win
