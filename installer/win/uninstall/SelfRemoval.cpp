#include "installer/win/uninstall/SelfRemoval.h"

#include "core/MarkedText.h"
#include "core/win/FileSystem.h"
#include "core/win/Process.h"
#include "core/win/WinApi.h"
#include "installer/SetupConfig.h"
#include "installer/UninstallRules.h"
#include "installer/Variables.h"
#include "installer/win/UninstallDataFile.h"
#include "installer/win/uninstall/UninstallRun.h"

namespace sea::win {

namespace {

lk::String RunningExecutable() {
  wchar_t path[32768];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  if (length == 0 || length >= sizeof path / sizeof path[0]) return lk::String();
  return lk::WideToMarked(reinterpret_cast<const uint16_t*>(path), static_cast<int32_t>(length));
}

}  // namespace

void ScheduleSelfRemoval() {
  const SetupConfig& config = GlobalSetupConfig();
  // The file to remove is the installed uninstaller. When the uninstallation
  // was started from another copy (the installer run with /u), that copy is
  // the user's and stays; only the installed one goes.
  lk::String uninstaller = TheUninstallRun().UninstallerPath;
  if (!IsRemovablePathRecord(uninstaller)) {
    const lk::String running = RunningExecutable();
    uninstaller = IsInsideFolder(running, TheUninstallRun().DataFolder) ? running : lk::String();
  }
  const lk::String batchPath = JoinFolder(lk::TemporaryFolder(), lk::String(kSelfRemovalBatchName));
  const lk::String text = SelfRemovalBatchText(uninstaller, config.InstallDir, config.UninstallSubdir, batchPath);
  if (!WriteWholeFile(batchPath, text)) return;
  const lk::String commandLine =
      lk::String("\"") + lk::win::CommandInterpreter() + "\" /c " + lk::ShortPath(batchPath);
  if (lk::win::RunProcess(commandLine, lk::win::kRunNewConsole | lk::win::kRunHidden) != lk::win::kRunNotStarted)
    return;
  lk::win::ShellOpen(batchPath, lk::String(), lk::String(), "open", SW_HIDE);
}

}  // namespace sea::win
