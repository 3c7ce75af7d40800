// What the archive walk leaves for the later steps of the installation: the
// written set, the shared list, the component lists, the shortcut records
// and the fonts-changed flag. Owned by the installation run.
#pragma once

#include <vector>

#include "core/String.h"
#include "installer/PendingRenames.h"

namespace sea {

/// A shortcut to an installed file, created by the shortcut step.
struct ShortcutRecord {
  bool Desktop = false;    ///< flags bit 0
  bool StartMenu = false;  ///< flags bit 1
  bool Startup = false;    ///< the entry is a startup program (type 5)
  bool Permanent = false;  ///< flags bit 5
  lk::String Target;       ///< the destination
  lk::String Name;         ///< text 1
  lk::String Icon;         ///< text 2
  lk::String Arguments;    ///< text 3
  lk::String WorkingFolder;  ///< text 4
};

struct ArchiveRecords {
  /// Lower-cased destinations of the files written directly (not deferred).
  WrittenSet Written;
  /// Destinations of types 1, 6, 7 and 8 with their markers, in archive order.
  std::vector<lk::String> SharedList;
  std::vector<lk::String> ComServers;     ///< type 7 destinations
  std::vector<lk::String> TypeLibraries;  ///< type 8 destinations
  std::vector<lk::String> DriverPackages; ///< type 10 destinations that were written
  std::vector<ShortcutRecord> Shortcuts;
  bool FontsChanged = false;

  /// Empties everything and sizes the written set for `entryCount` entries.
  void Reset(int32_t entryCount);
};

/// The records of the running installation.
ArchiveRecords& InstallRecords();

}  // namespace sea
