// Exit codes for deployment tools, and the restart rules that go with them.
//
// By default every installation ends with exit code 1, whatever happened,
// and an automatic installation that needs a restart restarts Windows at
// once. Package managers and management suites need to tell success from
// failure and to schedule the restart themselves, so the project option
// `deployment_exit_codes` (ProductFlags2 bit 20) makes the installer end with
// the codes Windows Installer uses, and `/norestart` suppresses the restart
// for one run. The uninstaller's codes are not changed.
#pragma once

#include "installer/SequenceRules.h"

namespace sea {

/// How a run ended, as far as a deployment tool cares.
enum class RunOutcome {
  kFailed,            ///< a step failed, a fatal error, a refusal without its own code
  kSucceeded,
  kRestartNeeded,     ///< succeeded; files wait for the next start, no restart was made
  kRestartStarted,    ///< succeeded; the installer started the restart
  kCancelled,         ///< the user cancelled
  kWrongSystem,       ///< wrong bitness or an excluded Windows version
  kNotAdministrator,  ///< administrator rights required and missing
  kAlreadyRunning,    ///< another installer of this engine is running
  kDamaged,           ///< the installer's payload is damaged (a corrupt-installer code)
};

/// The codes, named after their Windows error names.
constexpr int kExitSuccess = 0;                  // ERROR_SUCCESS
constexpr int kExitElevationRequired = 740;      // ERROR_ELEVATION_REQUIRED
constexpr int kExitUserCancelled = 1602;         // ERROR_INSTALL_USEREXIT
constexpr int kExitFailure = 1603;               // ERROR_INSTALL_FAILURE
constexpr int kExitAlreadyRunning = 1618;        // ERROR_INSTALL_ALREADY_RUNNING
constexpr int kExitPackageInvalid = 1620;        // ERROR_INSTALL_PACKAGE_INVALID
constexpr int kExitPlatformUnsupported = 1633;   // ERROR_INSTALL_PLATFORM_UNSUPPORTED
constexpr int kExitRestartStarted = 1641;        // ERROR_SUCCESS_REBOOT_INITIATED
constexpr int kExitRestartRequired = 3010;       // ERROR_SUCCESS_REBOOT_REQUIRED

/// The deployment exit code of an outcome.
int DeploymentExitCode(RunOutcome outcome);

/// The code the process ends with: `writtenCode` unless the deployment codes
/// are on, then the outcome's code.
int InstallerExitCode(int writtenCode, RunOutcome outcome, bool deploymentCodes);

/// The restart decision with the run's switches applied to the written one:
/// `/norestart` neither restarts nor asks; with the deployment codes an
/// automatic run leaves the restart to the tool that started it.
RestartAction AdjustRestartAction(RestartAction written, bool noRestart, bool deploymentCodes, bool automaticMode);

/// The outcome of an installation that reached its end.
RunOutcome InstallationOutcome(bool failed, bool rebootRequired, bool restarting);

/// The outcome of the current run, recorded where the run decides it and
/// read by the orderly exit; kFailed until something else is recorded.
RunOutcome& CurrentRunOutcome();

}  // namespace sea
