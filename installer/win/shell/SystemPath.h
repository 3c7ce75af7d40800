// The installation folder on the system-wide PATH: the machine
// environment's "Path" value on Windows NT, the PATH line of the boot
// drive's autoexec.bat on Windows 95, 98 and Me. The text edits are
// portable (installer/PathEdit.h).
#pragma once

#include "core/String.h"

namespace sea::win {

/// Adds the installation folder to the system PATH (`add`) or removes it.
/// Returns a text for the user, empty on success or when there is nothing
/// to say. After a change on NT the change is broadcast, so that programs
/// started from then on see the new PATH.
lk::String EditSystemPath(bool add);

}  // namespace sea::win
