#include "installer/win/uninstall/UninstallSequence.h"

#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/UninstallData.h"
#include "installer/UninstallRecords.h"
#include "installer/win/BatchRunner.h"
#include "installer/win/ExitInstaller.h"
#include "installer/win/MessageBoxes.h"
#include "installer/win/Progress.h"
#include "installer/win/uninstall/FileRemoval.h"
#include "installer/win/uninstall/SharedFileRemoval.h"
#include "installer/win/uninstall/UninstallFinish.h"
#include "installer/win/uninstall/UninstallRun.h"
#include "installer/win/uninstall/UninstallSettings.h"
#include "installer/win/uninstall/WindowClosing.h"
#include "installer/win/shell/Associations.h"
#include "installer/win/shell/RegistryEntries.h"
#include "installer/win/shell/Shortcuts.h"
#include "installer/win/wizard/InstallerWindow.h"
#include "installer/win/wizard/ProgressDialog.h"
#include "installer/win/registration/Applets.h"
#include "installer/win/registration/Drivers.h"
#include "installer/win/registration/Firewall.h"
#include "installer/win/registration/Fonts.h"
#include "installer/win/registration/MsiPackages.h"

namespace sea::win {

namespace {

constexpr int kMessageConfirm = 53;
constexpr int kMessageUninstallCaption = 55;
constexpr int kMessageAssociationsStage = 70;
constexpr int kMessageFontsStage = 67;
constexpr int kMessageRegistryStage = 69;

// ---- places of the steps whose undo comes with the installation side ------
// Each helper that installs one of these adds its undo call here; the stage
// texts, progress and order around them are already in place.

// The installer's main window (unless ProductFlags bit 29) and the progress
// dialog (ProductFlags bit 51) are the wizard's own.
void CreateUninstallWindow() { CreateInstallerWindow(GlobalSetupConfig()); }
void ShowUninstallProgressDialog() { CreateProgressDialog(true); }
void RestoreAssociations() {         // [Associations] rows, backups named "<product> Backup"
  // The backups carry the display name the installation gave them.
  sea::win::RestoreAssociations(UninstallSectionRows(UninstallSection::kAssociations), TheUninstallRun().ProductName);
}
void RemoveFonts() {                  // "ProductFonts" pairs; then the value is emptied
  const SetupConfig& config = GlobalSetupConfig();
  UninstallRun& run = TheUninstallRun();
  const bool removed =
      RemoveProductFonts(run.ProductFonts, config.Flag(kAskBeforeRemovingFonts) && !config.AutomaticMode);
  // Declined fonts are not kept either.
  run.Key.WriteText("ProductFonts", "");
  if (removed) BroadcastFontsChanged();
}
void RemoveMsiPackages() { sea::win::RemoveMsiPackages(UninstallSectionRows(UninstallSection::kMsi)); }
void RemoveStartMenuFolder() {       // ProductStartMenu below the Programs folder
  const SetupConfig& config = GlobalSetupConfig();
  if (!config.ProductStartMenu.IsEmpty())
    sea::win::RemoveStartMenuFolder(config.ProductStartMenu, config.ShortcutMode == 1);
}
void RemoveRegistryEntries() {        // [Registry] rows, "ProductRegistry", [Registry2] rows
  DeleteRegistryValueRows(UninstallSectionRows(UninstallSection::kRegistry));
  const SetupConfig& config = GlobalSetupConfig();
  const bool product64 = config.Bitness == 1;
  const lk::String& rows = UninstallSectionRows(UninstallSection::kRegistry2);
  sea::win::RemoveRegistryEntries(rows, product64);
  sea::win::RemoveProductKey(config.ProductRegistry, product64, rows);
}
void RemoveFirewallExceptions() {     // [Firewall] rows
  sea::win::RemoveFirewallExceptions(UninstallSectionRows(UninstallSection::kFirewall), GlobalSetupConfig().InstallDir);
}
void RemoveDriverPackages() {         // [INF] rows; ProductFlags bit 10 deletes the install folder
  UninstallDrivers(UninstallSectionRows(UninstallSection::kInf));
}
void BroadcastAssociationChange() { NotifyAssociationsChanged(); }  // after the associations were restored

// ---- the steps of this sequence ---------------------------------------------

void CloseProgramsAndConfirm() {
  const SetupConfig& config = GlobalSetupConfig();
  CloseApplicationWindows(kPassBeforeQuestion);
  if (!config.AutomaticMode && !AskYesNo(Message(kMessageConfirm), Message(kMessageUninstallCaption).c_str()))
    ExitInstaller(1);
  CloseApplicationWindows(kPassAfterQuestion);
  if (config.Flag(kProgressDialog)) ShowUninstallProgressDialog();
}

void RunFirstBatch() {
  SetupConfig& config = GlobalSetupConfig();
  if (config.UninstallBatch1.IsEmpty()) return;
  RunBatch(config.InstallDir, config.Flag(kUninstallBatch1Hidden), config.UninstallBatch1, nullptr);
  TheUninstallRun().Key.DeleteValue("UninstallBatch1");
}

}  // namespace

bool RunUninstall(const lk::String& keyName, bool* found) {
  *found = false;
  if (!ReadUninstallSettings(keyName)) return false;
  if (!GlobalSetupConfig().Flag(kNoWindow)) CreateUninstallWindow();
  if (!LoadUninstallData()) return false;
  *found = true;

  CloseProgramsAndConfirm();
  RunFirstBatch();
  BeginStage(kMessageAssociationsStage, 1);
  RestoreAssociations();
  BroadcastAssociationChange();
  HoldStage();
  BeginStage(kMessageFontsStage, 3);
  RemoveFonts();
  HoldStage();
  RemoveLogAndSharedFiles();
  RemoveMsiPackages();
  RemoveFiles();
  RunPendingAndConditionalDeletions();
  RemoveFoldersAndRewriteData();
  RemoveStartMenuFolder();
  HoldStage();
  BeginStage(kMessageRegistryStage, 95);
  RemoveRegistryEntries();
  SetProgress(96);
  RemoveFirewallExceptions();
  SetProgress(97);
  RemoveDriverPackages();
  FinishUninstall();
  return ReportUninstall();
}

}  // namespace sea::win
