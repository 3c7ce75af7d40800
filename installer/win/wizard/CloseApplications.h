// Closing the running applications that the product lists before it
// installs (or uninstalls) over them.
#pragma once

namespace sea::win {

/// Walks every top-level window of other processes: the first record that
/// matches a window acts on it (close request, quit request, or a Retry /
/// Cancel question for as long as the window exists). Then drops the
/// records the uninstaller does not keep, waits 333 ms and brings the
/// installer window to the front.
void CloseApplications();

}  // namespace sea::win
