// The installer window: one pop-up window of the class "SEA Window Class"
// that covers the screen behind every page and the progress dialog. It
// paints the product's gradient, the optional background bitmap, the title
// and the copyright line. The uninstaller uses the same window.
#pragma once

#include "core/win/WinApi.h"
#include "installer/SetupConfig.h"

namespace sea::win {

/// The window class of the installer window.
constexpr const char kInstallerWindowClass[] = "SEA Window Class";

/// Creates, shows and activates the installer window from the appearance
/// fields of `config` (rows 1 to 7 are read; the rest is read at painting
/// time). Unless ProductFlags bit 40 is set it covers the screen rectangle,
/// otherwise it is shown maximised. A window that cannot be created is
/// fatal. Stores the window in the engine state.
void CreateInstallerWindow(const SetupConfig& config);

}  // namespace sea::win
