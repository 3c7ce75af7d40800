// The Start-menu page: the folder under the programs menu that receives the
// product's shortcuts.
#pragma once

namespace sea::win {

/// Shows the page; Next stores the folder into ProductStartMenu, Cancel is
/// CancelInstallation. Next is enabled only while the folder is allowed.
void RunStartMenuPage();

}  // namespace sea::win
