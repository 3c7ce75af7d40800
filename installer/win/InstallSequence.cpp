#include "installer/win/InstallSequence.h"

#include "core/Path.h"
#include "core/win/ErrorText.h"
#include "core/FileError.h"
#include "core/win/FaultGuard.h"
#include "core/win/File.h"
#include "core/win/FileSystem.h"
#include "core/win/Privileges.h"
#include "core/win/Process.h"
#include "core/win/RestorePoint.h"
#include "core/win/SystemFolders.h"
#include "core/win/WinApi.h"
#include "installer/ArchiveRecords.h"
#include "installer/DeploymentExit.h"
#include "installer/DestinationRules.h"
#include "installer/InstallRun.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SequenceRules.h"
#include "installer/SetupConfig.h"
#include "installer/UninstallRecords.h"
#include "installer/Variables.h"
#include "installer/win/ArchiveInstall.h"
#include "installer/win/AutomaticRoad.h"
#include "installer/win/ConditionalDeletions.h"
#include "installer/win/CreatedFolders.h"
#include "installer/win/EngineState.h"
#include "installer/win/ExitInstaller.h"
#include "installer/win/InstallBatches.h"
#include "installer/win/InstallLog.h"
#include "installer/win/MessageBoxes.h"
#include "installer/win/Notification.h"
#include "installer/NotificationRules.h"
#include "installer/win/Payload.h"
#include "installer/win/Progress.h"
#include "installer/win/RebootOps.h"
#include "installer/win/SharedCounts.h"
#include "installer/win/UninstallRegistration.h"
#include "installer/win/VariableValues.h"
#include "installer/win/wizard/ProgressDialog.h"
#include "installer/win/registration/ComponentSteps.h"
#include "installer/win/registration/Firewall.h"
#include "installer/win/registration/Fonts.h"
#include "installer/win/shell/Associations.h"
#include "installer/win/shell/RegistryEntries.h"
#include "installer/win/shell/Shortcuts.h"
#include "installer/win/shell/SystemPath.h"

namespace sea::win {

namespace {

constexpr int kMessageLoadingArchive = 8;
constexpr int kMessageRestartCaption = 20;
constexpr int kMessageShortcuts = 32;
constexpr int kMessageRestartQuestion = 37;
constexpr int kMessageInstalling = 54;
constexpr int kMessageChecking = 62;
constexpr int kMessageRestorePoint = 97;

constexpr char kBackgroundBitmapName[] = "Installer Background.BMP";

// The reason given to Windows for the restart: planned, application,
// installation.
constexpr uint32_t kRestartReason = 0x80040002;

// What the sequence keeps between its steps.
struct SequenceState {
  lk::String SharedFilesText;  // for the uninstall entry's "SharedFiles" value
  bool RestartChosen = false;
};

SequenceState& State() {
  static SequenceState state;
  return state;
}

// ---- steps whose machinery comes with later parts of the engine ----------
// Each is called at its place in the sequence and does nothing yet.

void BroadcastFontChange() { BroadcastFontsChanged(); }
void RegisterComponents() { RegisterWalkedComServers(); }
void InstallDriverPackages() { InstallWalkedDrivers(); }
void AddFirewallExceptions() {
  sea::win::AddFirewallExceptions(GlobalSetupConfig().FirewallText, GlobalSetupConfig().InstallDir);
}

// ---- the steps of this sequence -------------------------------------------

// The uninstaller, the Windows uninstall entry and Uninstall.DAT.
void WriteUninstallInformation() {
  RegisterUninstaller(State().SharedFilesText);
  WriteUninstallDataOrReport();
}

void BeginRestorePoint(SetupConfig& config) {
  if (!config.Flag2(kRestorePoint)) return;
  SetStatus(Message(kMessageRestorePoint));
  Log("Creating restore point...");
  lk::String description = config.DisplayName;
  if (!config.DisplayVersion.IsEmpty()) {
    description.AppendChar(' ');
    description.Append(config.DisplayVersion);
  }
  lk::String reason;
  if (lk::win::RestorePoint::Begin(description, &reason)) {
    Log("OK\r\n");
  } else {
    LogTexts("FAILED\r\n", reason.c_str(), "\r\n\r\n", nullptr);
    // Nothing to commit at the end.
    config.ProductFlags2 &= ~Flag2Mask(kRestorePoint);
  }
  SetStatus("");
}

void GrantRights(const lk::String& folder) {
  // Ownership and rights change only on a folder this run made: an existing
  // one may be a system folder or another product's.
  if (!CreatedThisRun(folder)) {
    LogF("Rights not granted to directory \"%s\": it existed before this installation.\r\n", folder.c_str());
    return;
  }
  LogF("Granting rights to directory \"%s\"...", folder.c_str());
  // The security calls walk the whole tree; a fault inside them is reported
  // as ERROR_EXCEPTION_IN_SERVICE instead of ending the installation.
  uint32_t code = 0;
  auto grant = [&] { code = lk::win::GrantEveryoneFullAccessToFolder(folder); };
  if (lk::win::RunGuardedCall(grant) == lk::win::GuardResult::kFaulted) code = 1124;
  if (code == 0) {
    Log("OK\r\n");
  } else {
    LogF("FAILED code %d: %s\r\n\r\n", static_cast<int>(code), lk::win::SystemErrorText(code).c_str());
  }
}

void MakeFolder(const lk::String& folder, const char* what) {
  if (MakeFoldersNoted(folder)) return;
  const lk::String error = lk::win::LastErrorText();
  LogF("Failed to create %s folder \"%s\": %s\r\n", what, folder.c_str(), error.c_str());
}

void PrepareFolders(const SetupConfig& config) {
  if (config.Flag(kGrantFolderRights)) GrantRights(config.InstallDir);
  if (!config.UninstallSubdir.IsEmpty()) MakeFolder(UninstallDataFolder(), "uninstall data");
  if (!config.SharedPath.IsEmpty()) {
    MakeFolder(config.SharedPath, "shared");
    if (config.Flag(kSharedFolderWritable)) GrantRights(config.SharedPath);
  }
}

void LoadArchive(const SetupConfig& config) {
  SetStatus(Message(kMessageChecking));
  SetProgress(21);
  // The check started early with the same settings is waited for here.
  ThePayload().LoadArchive(config.ExternalArchive == 1, config.Flag(kCompress), config.Flag(kVerifyChecksums));
  HoldStep();
  SetStatus(Message(kMessageInstalling));
  SetProgress(26);
}

// The background bitmap kept for the uninstaller's window.
void SaveBackgroundBitmap(const SetupConfig& config) {
  if (!config.Flag(kSaveBackgroundBitmap) || config.Bitmap.IsEmpty()) return;
  const lk::String path = JoinFolder(UninstallDataFolder(), lk::String(kBackgroundBitmapName));
  SetStatus(path);
  lk::File file;
  if (file.Open(path, lk::kCreateAlways) == lk::kFileOk && file.Write(config.Bitmap) && file.Close()) {
    AddUninstallRecord(path, UninstallRecordKind::kFile);
  } else {
    LogF("Failed to save \"%s\": %s\r\n", path.c_str(), file.LastErrorText().c_str());
  }
}

void NotifyDesktopChanged(const SetupConfig& config) {
  const lk::String desktop = lk::win::SystemFolder(config.ShortcutMode == 1 ? lk::SpecialFolder::CommonDesktop
                                                                            : lk::SpecialFolder::Desktop);
  if (desktop.IsEmpty()) return;
  const lk::String wide = lk::WidePathOf(desktop);
  ::SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, wide.Data(), nullptr);
}

void CommitRestorePoint(const SetupConfig& config) {
  if (config.Flag2(kRestorePoint) && !lk::win::RestorePoint::Commit()) Log("Failed to commit restore point.\r\n");
}

bool DecideRestart(const SetupConfig& config) {
  const RestartAction written =
      DecideRestartAction(config.Flag(kRebootRequired), config.AutomaticMode, config.Flag(kAskBeforeRestart));
  switch (AdjustRestartAction(written, config.NoRestart, config.Flag2(kDeploymentExitCodes), config.AutomaticMode)) {
    case RestartAction::kNone:
      return false;
    case RestartAction::kRestartNow:
      return true;
    case RestartAction::kAsk:
      break;
  }
  return AskYesNo(Message(kMessageRestartQuestion), Message(kMessageRestartCaption).c_str());
}

void RemoveEmptyFolders(const SetupConfig& config) {
  // RemoveFolder fails on a folder that still holds something and never
  // touches a drive root.
  // Only folders this run made: an empty folder that was there before stays.
  if (!config.SharedPath.IsEmpty() && CreatedThisRun(config.SharedPath)) lk::RemoveFolder(config.SharedPath);
  if (!config.UninstallSubdir.IsEmpty() && CreatedThisRun(UninstallDataFolder())) lk::RemoveFolder(UninstallDataFolder());
  if (CreatedThisRun(config.InstallDir)) lk::RemoveFolder(config.InstallDir);
}

void RestoreRedirection(const SetupConfig& config) {
  if (config.Bitness != 1) return;
  // The switch made while the configuration was read kept no token to
  // revert with; turning redirection on again has the same effect.
  using EnableFn = BOOLEAN(WINAPI*)(BOOLEAN);
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return;
  auto enable = reinterpret_cast<EnableFn>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "Wow64EnableWow64FsRedirection")));
  if (enable != nullptr) enable(TRUE);
}

void LaunchOnExit(const SetupConfig& config) {
  if (!ShouldLaunchOnExit(config.RunAfter, FailureSummary(), State().RestartChosen)) return;
  if (lk::win::RunProcess(config.RunAfter, lk::win::kRunInProgramFolder) != lk::win::kRunNotStarted) return;
  const lk::String error = lk::win::LastErrorText();
  AppendToInstallLogFile(lk::String("Failed to launch command: ") + config.RunAfter + "\r\n" + error + "\r\n");
}

// A configured file, with variables, taken from the installation folder
// when relative.
lk::String ResolvedFile(const lk::String& configured, const SetupConfig& config) {
  lk::String path = configured;
  ExpandVariables(path);
  if (!lk::IsAbsolutePath(path)) path = lk::JoinPath(config.InstallDir, path);
  return path;
}

void RunFinalActions(const SetupConfig& config) {
  const FinalActions& actions = FinalActionSwitches();
  if (actions.OpenFile && !config.OpenAfterInstall.IsEmpty())
    lk::win::ShellOpen(ResolvedFile(config.OpenAfterInstall, config));
  if (actions.RunProgram && !config.RunAfterInstall.IsEmpty()) {
    lk::String program = config.RunAfterInstall;
    ExpandVariables(program);
    if (lk::win::RunProcess(program, 0, config.InstallDir) == lk::win::kRunNotStarted) {
      const lk::String error = lk::win::LastErrorText();
      AppendToInstallLogFile(lk::String("Failed to launch app: ") + program + "\r\n" + error + "\r\n");
    }
  }
  if (actions.ShowLog) ShowInstallLog();
  if (actions.OpenSecondFile && !config.OpenAfterInstall2.IsEmpty())
    lk::win::ShellOpen(ResolvedFile(config.OpenAfterInstall2, config));
}

// The address configured for this run's outcome, requested in the background.
void StartOutcomeNotification(const SetupConfig& config) {
  StartNotification(OutcomeNotificationAddress(config.OutcomeNotifyURLs, TheEarlierInstallation().Outcome),
                    config.DisplayVersion);
}

}  // namespace

FinalActions& FinalActionSwitches() {
  static FinalActions actions;
  return actions;
}

void StartArchiveCheckEarly() {
  const SetupConfig& config = GlobalSetupConfig();
  ThePayload().StartArchiveCheck(config.ExternalArchive == 1, config.Flag(kCompress), config.Flag(kVerifyChecksums));
}

void RunInstallSequence() {
  SetupConfig& config = GlobalSetupConfig();
  SequenceState& state = State();
  StartInstallLogBody();

  // Before the archive walk.
  BeginRestorePoint(config);
  SetProgress(1);
  PrepareFolders(config);
  RunPreInstallationBatches();
  SetStatus(Message(kMessageLoadingArchive));
  SetProgress(2);
  LoadArchive(config);
  RunConditionalDeletions(true);
  SetProgress(27);
  InstallArchive();

  // After the archive walk.
  if (InstallRecords().FontsChanged) BroadcastFontChange();
  SetProgress(91);
  CleanPendingOperations(InstallRecords().Written, true);
  SetProgress(92);
  // The earlier installation's items were counted by it; they are carried
  // over instead of being counted again.
  if (config.Flag(kUninstaller))
    state.SharedFilesText =
        IncrementSharedCounts(InstallRecords().SharedList, TheEarlierInstallation().PrevSharedFiles);
  SetProgress(93);
  RegisterComponents();
  InstallDriverPackages();
  HoldStep();
  StartStep(kMessageShortcuts);
  SetProgress(95);
  CreateShortcuts();
  SetProgress(97);
  SaveBackgroundBitmap(config);
  WriteReadmeAndLicenceFiles();
  SetStatus(Message(kMessageInstalling));
  HoldStep();
  SetProgress(98);
  ApplyRegistryText();
  RegisterAssociations();
  AddFirewallExceptions();
  if (config.Flag(kAddToPath)) AppendFailure(EditSystemPath(true).c_str());
  SetProgress(99);
  if (config.Flag(kUninstaller)) WriteUninstallInformation();
  WriteInstallFolderValue();
  RunPostInstallationBatch();
  StartOutcomeNotification(config);
  NotifyDesktopChanged(config);
  CommitRestorePoint(config);
  HoldStep();
  DestroyProgressDialog();
  if (!config.RunAfter.IsEmpty()) LogF("Launch on exit: %s\r\n", config.RunAfter.c_str());

  // The log, the restart and the finishing steps.
  FinishInstallLog(TheEarlierInstallation().Found, true, FailureSummary());
  state.RestartChosen = DecideRestart(config);
  CurrentRunOutcome() =
      InstallationOutcome(!FailureSummary().IsEmpty(), config.Flag(kRebootRequired), state.RestartChosen);
  RunInstallationExitBatch();
  RemoveEmptyFolders(config);
  RestoreRedirection(config);
  if (state.RestartChosen) {
    // A restart Windows refuses is still needed: the run then ends as one
    // that made none.
    const bool started = lk::win::Shutdown(lk::win::kShutdownRestart, 0, kRestartReason);
    CurrentRunOutcome() = InstallationOutcome(!FailureSummary().IsEmpty(), config.Flag(kRebootRequired), started);
    ExitInstaller(1);
  }
  lk::win::SetCurrentFolder(config.InstallDir);
  LaunchOnExit(config);
  RunFinalActions(config);
  ExitInstaller(1);
}

void RunSilentInstallation() {
  RunAutomaticRoad();
  RunInstallSequence();
}

}  // namespace sea::win
