// Where an archive entry goes: the new-name form of the destination field,
// an explicit destination (variables, relative resolution, folder form), or
// the default folder of the entry's type.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "installer/Variables.h"

namespace sea {

/// The folders the default places and relative destinations refer to.
struct DestinationFolders {
  lk::String InstallDir;           ///< the installation folder
  lk::String SharedDir;            ///< the shared folder (type 1)
  lk::String UninstallDataFolder;  ///< the installation folder joined with UninstallSubdir
  lk::String FontsDir;             ///< the fonts folder (type 4)
  lk::String SystemDir;            ///< the system folder (types 6 to 8)
};

/// The resolved place of one entry.
struct ResolvedDestination {
  lk::String Path;  ///< full target path
  lk::String Name;  ///< the entry name after a new-name destination
  /// True when the target belongs to the installation folder's family (types
  /// 0, 5 and 9 to 12 without flags bit 6, or any explicit destination): its
  /// folder is made and recorded for removal.
  bool InInstallFamily = false;
};

/// True for the types whose files are removed at uninstall (0, 5, 9 to 12).
bool IsRemovableType(uint32_t type);

/// The default folder of a type; false for types without one (2, 3, > 12).
bool DefaultFolderOfType(uint32_t type, const DestinationFolders& folders, lk::String& folder);

/// Resolves the destination of an entry. Returns 0, or kCorruptEntryType
/// (110) when the entry needs a default folder and its type has none. The explicit destination
/// is expanded through `variables`.
int ResolveDestination(const lk::String& entryName, uint32_t type, uint32_t flags,
                       const lk::String& destinationField, const DestinationFolders& folders,
                       VariableProvider& variables, ResolvedDestination& out);

}  // namespace sea
