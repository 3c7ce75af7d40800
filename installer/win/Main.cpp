// The entry point of the engine: the start-up steps in their order. Each step
// returns when its work is done or ends the process through a named exit.
#include "core/win/ThreadStack.h"
#include "core/win/WinApi.h"
#include "installer/SetupConfig.h"
#include "installer/win/FatalDisplay.h"
#include "installer/win/InstallSequence.h"
#include "installer/win/Startup.h"
#include "installer/win/StartupChecks.h"
#include "installer/win/crash/CrashHandler.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  using namespace sea::win;
  lk::win::ReleaseUnusedStack();
  HardenDllLoading();
  SetApplicationTitle();
  InstallCrashReporter();
  InitialiseOle();
  EnableTakeOwnershipPrivilege();
  RegisterFatalDisplay();
  StoreStartupState(instance, commandLine);
  ParseCommandLineIntoConfig();
  if (sea::GlobalSetupConfig().UninstallMode) RunUninstallPath();
  OpenOwnExecutable();
  LoadPayloadAndConfiguration();
  StartArchiveCheckEarly();
  ChooseLanguage();
  SetFallbackTitle();
  RunStartupChecks();
  HandOverToWizard();
}
