// The product's batches at their points of the installation: before the
// files (with the upgrade and reinstall batches), after the registration,
// and when the installer exits; the command line's /b1 to /b3 commands are
// appended to the first, second and third.
#pragma once

namespace sea::win {

/// The pre-installation batch, then the upgrade batch (an older version is
/// installed), then the reinstall batch (the product is installed; with
/// ProductFlags2 bit 0 only the same version).
void RunPreInstallationBatches();

/// The post-installation batch.
void RunPostInstallationBatch();

/// The installation-exit batch.
void RunInstallationExitBatch();

}  // namespace sea::win
