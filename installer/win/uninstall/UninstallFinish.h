// The end of an uninstallation: the shared folder, the uninstall data file
// and the uninstall key go when nothing is left; then the report.
#pragma once

namespace sea::win {

/// Removes what goes only after a run without failures (the data file, the
/// second batch, the uninstall key) and tells the shell the desktop changed.
void FinishUninstall();

/// The closing box (failure report, or success and the restart question);
/// true when the failure summary is empty.
bool ReportUninstall();

}  // namespace sea::win
