// Registering the product with Windows at the end of an installation: the
// uninstaller file in the uninstall data folder, the uninstall key with its
// values, and the small records that go with them (the configured extra
// values, the restart marker, the install folder for older products).
#pragma once

#include "core/String.h"

namespace sea::win {

/// Places the uninstaller and writes the uninstall key; failures go to the
/// failure summary or the log. `sharedFiles` is the "SharedFiles" text of
/// this installation.
void RegisterUninstaller(const lk::String& sharedFiles);

/// Writes the install folder into the registry value that the configuration
/// names for it (a key path with root, the value name after the last "\").
void WriteInstallFolderValue();

/// Writes Uninstall.DAT; a failure is reported with message 31.
void WriteUninstallDataOrReport();

}  // namespace sea::win
