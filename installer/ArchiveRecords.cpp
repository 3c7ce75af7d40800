/*
 * Empties the archive walk's results for a new run and holds their one shared instance, created on
 * first use.
 */
#include "installer/ArchiveRecords.h"

namespace sea {

void ArchiveRecords::Reset(int32_t entryCount) {
  Written.Clear();
  // Leaves a quarter spare: 99 entries ask for 125.
  Written.Rehash(static_cast<int32_t>((entryCount + 1) * 1.25));
  SharedList.clear();
  ComServers.clear();
  TypeLibraries.clear();
  DriverPackages.clear();
  Shortcuts.clear();
  FontsChanged = false;
}

ArchiveRecords& InstallRecords() {
  static ArchiveRecords records;
  return records;
}

}  // namespace sea
