// The running system's version record and name, as the start-up checks and
// the "<os>" message macro need them. Filled once, on first use.
#pragma once

#include "core/OsDescription.h"
#include "core/String.h"

namespace sea::win {

/// The version record of the running Windows.
const lk::OsVersion& RunningOsVersion();

/// The running system's name, e.g. "Windows 7 Ultimate x64 Service Pack 1".
lk::String RunningOsName();

}  // namespace sea::win
