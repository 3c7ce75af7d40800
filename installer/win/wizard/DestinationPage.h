// The destination page: the folder to install into, with the space the
// installation needs and the space the drive has, the folder browser, and
// the checks of a destination after each Next.
#pragma once

namespace sea::win {

/// Shows the page until a destination passes every check; InstallDir then
/// holds it, created and proven writable. Cancel is CancelInstallation.
void RunDestinationPage();

}  // namespace sea::win
