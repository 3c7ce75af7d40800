// The component passes after the archive walk (COM servers and type
// libraries, driver packages); fonts, MSI packages, applets and image
// binding are done by the walk itself right after each file is written.
#pragma once

namespace sea::win {

/// COM servers and type libraries of the walk, when there are any.
void RegisterWalkedComServers();

/// Driver packages of the walk, when there are any.
void InstallWalkedDrivers();

}  // namespace sea::win
