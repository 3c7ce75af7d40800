// MSI packages: installed through the system's Windows Installer as their
// file is written, and removed again by the uninstaller.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "installer/ArchiveRecord.h"

namespace sea::win {

/// Result when MSI.DLL or its functions cannot be found.
constexpr uint32_t kMsiNotAvailable = 120;  // ERROR_CALL_NOT_IMPLEMENTED
/// Result when the installer faulted inside the call.
constexpr uint32_t kMsiFaulted = 1064;      // ERROR_EXCEPTION_IN_SERVICE

/// Runs the Windows Installer on a package with the given user-interface
/// level and command line (parent window: the progress window, else the
/// installer window), inside a fault guard. Returns its result.
uint32_t RunMsiInstaller(const lk::String& packagePath, uint32_t uiLevel, const char* commandLine);

/// Installs the package of a type-11 entry with "REBOOT=R", logs the
/// outcome, adds a failure to the failure summary, and records the package
/// for removal when the entry asks for it.
void InstallMsiPackage(const ArchiveEntry& entry, const lk::String& destination);

/// Removes every package of the MSI rows ("REBOOT=R REMOVE=ALL"). A package
/// whose removal fails is reported in the failure summary and its row is
/// kept in the rows for a later run; the rows that succeeded are dropped.
void RemoveMsiPackages(lk::String& msiRows);

}  // namespace sea::win
