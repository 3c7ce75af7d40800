// The product's shortcuts: the configured ones, those of the archive's
// files, the uninstaller and log shortcuts, the desktop folder and the
// root shortcut of a removable drive; then the readme and licence files.
// Everything made is recorded for removal unless marked permanent; the
// uninstaller deletes it with the other path records.
#pragma once

#include "core/String.h"

namespace sea::win {

/// Creates every shortcut of the installation in order. Failures go to the
/// failure summary and the next shortcut proceeds.
void CreateShortcuts();

/// Writes the readme and licence texts into the installation folder.
void WriteReadmeAndLicenceFiles();

/// The uninstaller's part: removes the product's Start-menu folder (below
/// the all-users or the user's Programs folder) and then its parents while
/// they are empty, at most 20 levels. The links in it went with the path
/// records before.
void RemoveStartMenuFolder(const lk::String& productStartMenu, bool allUsers);

}  // namespace sea::win
