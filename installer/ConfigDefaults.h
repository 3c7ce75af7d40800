// The defaults and folder rules applied to a configuration once its block
// has been read: names, the shared folder, the Start-menu folder and the
// default destination. Portable: the folders of the running system come in
// through DefaultFolders.
#pragma once

#include "core/String.h"
#include "installer/MessageTable.h"
#include "installer/SetupConfig.h"
#include "installer/Variables.h"

namespace sea {

/// What the folder rules need from the running system.
struct DefaultFolders {
  lk::String CommonAppData;   ///< all-users application data folder
  lk::String CommonFiles;     ///< common files folder
  lk::String ProgramFiles;    ///< Program Files folder
  lk::String OsName;          ///< replaces "<os>" in DefaultDir
  VariableProvider* Variables = nullptr;  ///< expands DefaultDir; null: no expansion
  /// Values of the message macros in BannerText, read after the names are
  /// settled; null leaves the banner as stored.
  const MessageMacroSource* Macros = nullptr;
};

/// True for a path that names no drive and does not start at a root.
bool IsRelativePath(const lk::String& path);

/// Applies, in reading order: DisplayName (a non-empty DisplayName already
/// set from the command line wins over the block's product name),
/// Description, SharedPath, ProductStartMenu, DefaultDir, UninstallKey,
/// MonoColor and, once those are final, the macros of BannerText.
void ApplyConfigDefaults(SetupConfig& config, const DefaultFolders& folders);

}  // namespace sea
