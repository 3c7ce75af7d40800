/*
 * Settles what happens when the product is found already installed. HandleEarlierInstallation
 * applies the must-uninstall rule first; that path shows a page, starts a batch and ends the
 * program. Otherwise it asks up to two questions, and refusing either one ends the program too, so
 * a return to the caller means that the installation may go on. Both the configuration and the
 * facts about the earlier copy come from shared state.
 */
#include "installer/win/wizard/EarlierInstallation.h"

#include "core/Version.h"
#include "core/FileError.h"
#include "core/win/File.h"
#include "core/win/FileSystem.h"
#include "core/win/Process.h"
#include "core/win/SystemFolders.h"
#include "core/win/WinApi.h"
#include "installer/DestinationRules.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/Variables.h"
#include "installer/WizardRules.h"
#include "installer/win/AutomaticRoad.h"
#include "installer/win/EngineState.h"
#include "installer/win/ExitInstaller.h"
#include "installer/win/MessageBoxes.h"
#include "core/win/Window.h"
#include "installer/win/wizard/Page.h"

namespace sea::win {

namespace {

constexpr int kMessageQuestionCaption = 2;
constexpr int kMessageQuestionClosing = 7;
constexpr int kMessageNoUninstallCommand = 9;
constexpr int kMessageOldUpgrade = 72;
constexpr char kBatchName[] = "utrri.bat";

INT_PTR CALLBACK MustUninstallProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  if (HandlePageMessage(page, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_INITDIALOG:
      lk::win::SetWindowTextMarked(page, Message(kMessagePageHeader));
      DecoratePage(page, kMessagePageHeader, kMessagePageHeader);
      return TRUE;
    case WM_COMMAND: {
      const int command = PageCommand(page, wParam);
      if (command == kIdNext) ::EndDialog(page, IDOK);
      if (command == kIdCancel) ::EndDialog(page, IDCANCEL);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Writes "utrri.bat" and starts it hidden without waiting: it runs the
// uninstall command, then this installer with its own command line, then
// deletes itself.
void StartUninstallChain(const EarlierInstallation& earlier) {
  const lk::String path = JoinFolder(lk::TemporaryFolder(), lk::String(kBatchName));
  const lk::String batch = MustUninstallBatch(earlier.UninstallCommand, lk::String(::GetCommandLineA()), path);
  lk::File file;
  // Close is part of the test because buffered data may fail to reach the disk only then, and the
  // interpreter needs the finished file. After a failure the partial batch is deleted and nothing
  // is started.
  if (file.Open(path, lk::kCreateAlways) != lk::kFileOk || !file.Write(batch) || !file.Close()) {
    file.Close();
    lk::DeleteFileAt(path);
    return;
  }
  lk::String shortPath = lk::ShortPath(path);
  if (shortPath.IsEmpty()) shortPath = path;
  const lk::String command = lk::String("\"") + lk::win::CommandInterpreter() + "\" /c " + shortPath;
  // The shell is tried only when the interpreter could not be started. The batch is deleted here
  // only if both attempts fail, since a running batch still needs its file and removes it itself.
  if (lk::win::RunProcess(command, lk::win::kRunNewConsole | lk::win::kRunHidden) == lk::win::kRunNotStarted &&
      !lk::win::ShellOpen(path, lk::String(), lk::String(), lk::String("open"), SW_HIDE)) {
    lk::DeleteFileAt(path);
  }
}

void RunMustUninstall(SetupConfig& config, const EarlierInstallation& earlier) {
  // This rule holds in automatic mode too: the user must see why.
  config.AutomaticMode = false;
  // Without a command the batch would have nothing to uninstall with, so the run ends before the
  // page is shown.
  if (earlier.UninstallCommand.IsEmpty()) {
    ErrorBox(Message(kMessageNoUninstallCommand));
    ExitInstaller(1);
  }
  if (RunPage(PageKind::kMustUninstall, MustUninstallProcedure, 0) != IDOK) ExitCancelled();
  StartUninstallChain(earlier);
  ExitInstaller(1);
}

}  // namespace

void HandleEarlierInstallation() {
  SetupConfig& config = GlobalSetupConfig();
  const EarlierInstallation& earlier = TheEarlierInstallation();
  // This test must stay ahead of the automatic-mode return below, or an unattended run would
  // install over a version that has to be removed first.
  if (config.Flag(kMustUninstallFirst) && MustUninstallEarlier(earlier.PrevVersion, config.MustUninstallBelow))
    RunMustUninstall(config, earlier);
  if (config.AutomaticMode || config.Flag(kNoEarlierInstallQuestion)) return;
  const int first = EarlierQuestionMessage(config.Flag(kCompareVersions), earlier.PrevVersion, config.DisplayVersion);
  const lk::String text = Message(first) + "\r\n" + earlier.PrevDir + "\r\n\r\n" + Message(kMessageQuestionClosing);
  if (!AskYesNo(text, Message(kMessageQuestionCaption).c_str())) CancelInstallation();
  // An empty minimum version makes every known earlier version count as too old. With a minimum of
  // 2.0, version 1.5 compares below zero and brings the warning, while 2.0 itself gives 0 and
  // passes silently.
  if (config.Flag(kAskBeforeUpgrade) && !earlier.PrevVersion.IsEmpty()) {
    const bool recentEnough =
        !config.MinUpgradeVersion.IsEmpty() && lk::CompareVersions(earlier.PrevVersion, config.MinUpgradeVersion) >= 0;
    if (!recentEnough && !AskOkCancel(Message(kMessageOldUpgrade), Message(kMessageConfirmCaption).c_str()))
      ExitCancelled();
  }
}

}  // namespace sea::win
