/*
 * Hands the lists collected in the shared install records to the component passes, and skips a
 * pass that has nothing to do.
 */
#include "installer/win/registration/ComponentSteps.h"

#include "installer/ArchiveRecords.h"
#include "installer/SetupConfig.h"
#include "installer/win/registration/ComServers.h"
#include "installer/win/registration/Drivers.h"

namespace sea::win {

void RegisterWalkedComServers() {
  const ArchiveRecords& records = InstallRecords();
  // One filled list is enough to start the pass; the other is then passed empty.
  if (records.ComServers.empty() && records.TypeLibraries.empty()) return;
  RegisterComServers(records.ComServers, records.TypeLibraries, GlobalSetupConfig().Bitness == 1);
}

void InstallWalkedDrivers() {
  const ArchiveRecords& records = InstallRecords();
  if (!records.DriverPackages.empty()) InstallDrivers(records.DriverPackages);
}

}  // namespace sea::win
