/*
 * Closes an uninstallation in two steps that both turn on the failure summary. FinishUninstall
 * goes first: with an empty summary it removes the data file, undoes the PATH change, runs the
 * second batch and deletes the uninstall key; otherwise those stay in place. ReportUninstall then
 * tells the user the result and may restart Windows.
 */
#include "installer/win/shell/SystemPath.h"
#include "installer/win/uninstall/UninstallFinish.h"

#include "core/win/FileSystem.h"
#include "core/win/Privileges.h"
#include "core/win/SystemFolders.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/win/BatchRunner.h"
#include "installer/win/MessageBoxes.h"
#include "installer/win/Progress.h"
#include "installer/win/uninstall/UninstallRun.h"

namespace sea::win {

namespace {

constexpr int kMessageFailureReport = 10;
constexpr int kMessageSuccessCaption = 15;
// Also serves as the caption of the restart question.
constexpr int kMessageFailureCaption = 20;
constexpr int kMessageSuccess = 34;
constexpr int kMessageRestartQuestion = 74;
// Planned restart, application, installation.
constexpr uint32_t kRestartReason = 0x80040002;

// The place where the PATH helpers undo the installation's PATH change; it
// returns the text to show when the change could not be undone.
lk::String UndoPathChange() { return EditSystemPath(false); }

// ShortcutMode 1 means the desktop shared by all users; other values mean the current user's own.
void NotifyDesktopChanged(const SetupConfig& config) {
  const lk::String desktop = lk::win::SystemFolder(config.ShortcutMode == 1 ? lk::SpecialFolder::CommonDesktop
                                                                            : lk::SpecialFolder::Desktop);
  if (desktop.IsEmpty()) return;
  const lk::String wide = lk::WidePathOf(desktop);
  ::SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, wide.Data(), nullptr);
}

void DeleteUninstallKey(UninstallRun& run) {
  run.Key.CloseAll();
  lk::win::RegistryKey parent;
  if (parent.Open(HKEY_LOCAL_MACHINE, kUninstallKeyParent, lk::win::kRegOpenOnly, KEY_ALL_ACCESS) !=
      lk::win::kRegOpenFailed) {
    parent.DeleteKey(run.KeyName);
  }
}

}  // namespace

void FinishUninstall() {
  SetupConfig& config = GlobalSetupConfig();
  UninstallRun& run = TheUninstallRun();
  SetProgress(98);
  // Goes even after failures, unlike the removals below.
  if (!config.SharedPath.IsEmpty()) lk::RemoveFolder(config.SharedPath);
  if (FailureSummary().IsEmpty()) {
    lk::DeleteFileAt(run.DataFilePath);
    if (config.Flag(kAddToPath)) {
      const lk::String text = UndoPathChange();
      if (!config.AutomaticMode && !text.IsEmpty()) ErrorBox(text);
    }
    if (!config.UninstallBatch2.IsEmpty()) {
      RunBatch(config.InstallDir, config.Flag(kUninstallBatch2Hidden), config.UninstallBatch2, nullptr);
      // Needs run.Key still open, so it has to come before DeleteUninstallKey.
      run.Key.DeleteValue("UninstallBatch2");
    }
    DeleteUninstallKey(run);
  }
  // Serves the runs with failures; after a clean run DeleteUninstallKey has closed the key
  // already.
  run.Key.CloseAll();
  NotifyDesktopChanged(config);
  SetProgress(100);
  // Restores the state saved by ReadUninstallSettings for a 64-bit product. Clearing the flag
  // keeps a second call from restoring it twice.
  if (run.RedirectionOff) {
    lk::win::RevertFileSystemRedirection(run.RedirectionState);
    run.RedirectionOff = false;
  }
  if (config.Flag(kProgressDialog)) HoldStage();
}

bool ReportUninstall() {
  const SetupConfig& config = GlobalSetupConfig();
  const lk::String& failures = FailureSummary();
  if (!failures.IsEmpty()) {
    if (!config.AutomaticMode) {
      const lk::String text = FormatMessageText(Message(kMessageFailureReport), failures);
      ShowBox(text.c_str(), Message(kMessageFailureCaption).c_str(), MB_ICONWARNING | MB_OK);
    }
    // Leaves before the restart question, so a run with failures does not restart the machine.
    return false;
  }
  if (!config.AutomaticMode)
    ShowBox(Message(kMessageSuccess).c_str(), Message(kMessageSuccessCaption).c_str(), MB_ICONINFORMATION | MB_OK);
  if (config.Flag(kUninstallRebootRequired)) {
    // Automatic mode restarts without asking, since the question is then not evaluated.
    const bool restart = config.AutomaticMode ||
                         AskYesNo(Message(kMessageRestartQuestion), Message(kMessageFailureCaption).c_str());
    if (restart) lk::win::Shutdown(lk::win::kShutdownRestart, 0, kRestartReason);
  }
  return true;
}

}  // namespace sea::win
