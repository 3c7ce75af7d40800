// Closing the product's programs before files are removed: the windows named
// by the window-closing records of the uninstall data.
#pragma once

#include <cstdint>

namespace sea::win {

/// One pass over the top-level windows of other processes with the records
/// whose pass mask has `mask` (2 before the confirmation, 4 after it). A
/// "Cancel" at the prompt of action 2 cancels the uninstallation.
void CloseApplicationWindows(uint8_t mask);

}  // namespace sea::win
