// What the wizard does about a copy of the product already installed: the
// must-uninstall page with its batch that removes the old version and starts
// this installer again, and the question whether to install over it.
#pragma once

namespace sea::win {

/// The handling of an earlier installation that was found: the
/// must-uninstall rule (ProductFlags bit 0), then, unless automatic mode or
/// ProductFlags bit 28, the question (messages 3-6, 7; caption 2) and, with
/// bit 44, the upgrade warning (message 72). Ends the program when the user
/// declines or when the old version must be removed first.
void HandleEarlierInstallation();

}  // namespace sea::win
