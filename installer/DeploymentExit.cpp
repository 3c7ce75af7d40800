/*
 * Maps the outcome of a run to a process exit code and decides whether a restart may still happen.
 * The run stores its result through the reference from CurrentRunOutcome, and InstallerExitCode
 * translates an outcome only when the deployment codes are on.
 */
#include "installer/DeploymentExit.h"

namespace sea {

int DeploymentExitCode(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::kSucceeded:
      return kExitSuccess;
    case RunOutcome::kRestartNeeded:
      return kExitRestartRequired;
    case RunOutcome::kRestartStarted:
      return kExitRestartStarted;
    case RunOutcome::kCancelled:
      return kExitUserCancelled;
    case RunOutcome::kWrongSystem:
      return kExitPlatformUnsupported;
    case RunOutcome::kNotAdministrator:
      return kExitElevationRequired;
    case RunOutcome::kAlreadyRunning:
      return kExitAlreadyRunning;
    case RunOutcome::kDamaged:
      return kExitPackageInvalid;
    case RunOutcome::kFailed:
      // Failure shares the final return with any value outside the enumeration.
      break;
  }
  return kExitFailure;
}

int InstallerExitCode(int writtenCode, RunOutcome outcome, bool deploymentCodes) {
  return deploymentCodes ? DeploymentExitCode(outcome) : writtenCode;
}

RestartAction AdjustRestartAction(RestartAction written, bool noRestart, bool deploymentCodes, bool automaticMode) {
  if (noRestart) return RestartAction::kNone;
  if (deploymentCodes && automaticMode) return RestartAction::kNone;
  return written;
}

RunOutcome InstallationOutcome(bool failed, bool rebootRequired, bool restarting) {
  if (failed) return RunOutcome::kFailed;
  // Tested before rebootRequired, because both can be true: a restart already under way reports
  // 1641, not 3010.
  if (restarting) return RunOutcome::kRestartStarted;
  return rebootRequired ? RunOutcome::kRestartNeeded : RunOutcome::kSucceeded;
}

RunOutcome& CurrentRunOutcome() {
  static RunOutcome outcome = RunOutcome::kFailed;
  return outcome;
}

}  // namespace sea
