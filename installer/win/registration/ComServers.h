// Self-registering COM servers and type libraries: registered after the
// archive walk, one pass each, every call into them inside a fault guard;
// unregistered by the uninstaller when their shared count reaches zero.
#pragma once

#include <vector>

#include "core/String.h"

namespace sea::win {

/// Registers every COM server of the list (a 64-bit product's through
/// "regsvr32.exe /s" from the system folder, a 32-bit product's by calling
/// its DllRegisterServer in this process), then every type library. Each
/// is logged; a crash is logged "CRASHED!" and reported in the failure
/// summary, and the next one proceeds.
void RegisterComServers(const std::vector<lk::String>& comServers, const std::vector<lk::String>& typeLibraries,
                        bool product64Bit);

/// Unregisters one COM server ("regsvr32.exe /s /u" for a 64-bit product,
/// DllUnregisterServer otherwise). A crash inside it is caught and ignored.
/// True when the unregistration ran and did not fault.
bool UnregisterComServer(const lk::String& path, bool product64Bit);

/// Unregisters one type library; a crash inside is caught and ignored.
/// True when the library was loaded and unregistered.
bool UnregisterTypeLibrary(const lk::String& path);

}  // namespace sea::win
