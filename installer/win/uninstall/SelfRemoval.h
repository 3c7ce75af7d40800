// The uninstaller's removal of itself: a running program cannot delete its
// own file, so a small batch in the temporary folder waits for it to end,
// deletes it, removes the emptied folders and then itself.
#pragma once

namespace sea::win {

/// Writes "delunins.bat" into the temporary folder and starts it hidden,
/// without waiting. Failures are silent: the file and folders then stay.
void ScheduleSelfRemoval();

}  // namespace sea::win
