/*
 * Takes an installation from its start to the point where the progress dialog stands: it looks up
 * an earlier installation, shows the pages the mode allows, and settles the destination and the
 * Start-menu folder. RunAutomaticRoad sets the order, and the steps share their results through
 * the global SetupConfig and one EarlierInstallation record, so the lookup has to run before the
 * destination is settled. A destination passes two stages: CheckDestinationFolder judges the path
 * without creating anything, then CreateAndProbeFolder makes the folder and tries a file in it.
 * Both hand a refusal back as text, which the road without a page turns into an error box and exit
 * code 1.
 */
#include "installer/win/AutomaticRoad.h"

#include <vector>

#include "core/MarkedText.h"
#include "core/Path.h"
#include "core/win/ErrorText.h"
#include "core/win/FileSystem.h"
#include "core/win/Registry.h"
#include "core/win/SystemFolders.h"
#include "core/win/WinApi.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/SystemDestinations.h"
#include "installer/Variables.h"
#include "installer/win/CreatedFolders.h"
#include "installer/win/ExitInstaller.h"
#include "installer/win/MessageBoxes.h"
#include "installer/win/VariableValues.h"
#include "installer/win/wizard/CloseApplications.h"
#include "installer/win/wizard/DestinationPage.h"
#include "installer/win/wizard/EarlierInstallation.h"
#include "installer/win/wizard/PasswordPage.h"
#include "installer/win/wizard/ProgressDialog.h"
#include "installer/win/wizard/StartMenuPage.h"
#include "installer/win/wizard/TextPages.h"

namespace sea::win {

namespace {

// Ends in a backslash because the product's key name is appended to it directly.
constexpr char kUninstallRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Numbers into the message table. 16, 17, 18, 73 and 96 take a value through Refusal; 14 and 25
// have the path appended after a line break, and 66 stands alone.
constexpr int kMessageInvalidPath = 14;
constexpr int kMessageNoDrive = 16;
constexpr int kMessageDriveRoot = 17;
constexpr int kMessageProgramFiles = 18;
constexpr int kMessageFolderNotCreated = 25;
constexpr int kMessageNetworkRefused = 66;
constexpr int kMessageNotWritable = 73;
constexpr int kMessageDriveRefused = 96;

// The one record of the lookup, made on first use. Until LookUpEarlierInstallation fills it, it
// holds only its default values.
EarlierInstallation& Earlier() {
  static EarlierInstallation earlier;
  return earlier;
}

// Never returns, and the callers rely on that: after a refused check SettleDestination would
// otherwise go straight on to create the folder.
[[noreturn]] void Refuse(const lk::String& text) {
  ErrorBox(text);
  ExitInstaller(1);
}

// The length is passed because a single char has no terminating zero.
lk::String LetterText(char letter) { return lk::String(&letter, 1); }

// A registry text that may omit the leading backslash of the path form.
lk::String RegistryValuePathOf(const lk::String& text) {
  if (text.BeginsWith('\\')) return text;
  return lk::String("\\") + text;
}

// Destination step 1: the folder named by a registry value.
bool DestinationFromRegistry(SetupConfig& config) {
  lk::String valuePath;
  // False means DefaultDir names no registry value; InstallDir is then untouched and
  // SettleDestination goes on to its other sources.
  if (!RegistryDestinationPath(config.DefaultDir, valuePath)) return false;
  config.InstallDir = lk::win::ReadRegistryPathText(valuePath);
  if (config.InstallDir.IsEmpty()) {
    ErrorBoxF("Failed to obtain installation directory from \"%s\"", config.DefaultDir.c_str());
    ExitInstaller(1);
  }
  // A folder named by the registry must exist already, whereas one from another source is created
  // later. It still goes through the same checks and the write probe afterwards.
  if (!lk::IsFolder(config.InstallDir)) {
    ErrorBoxF("Installation directory \"%s\" obtained from \"%s\" does not exist.", config.InstallDir.c_str(),
              config.DefaultDir.c_str());
    ExitInstaller(1);
  }
  return true;
}

lk::String Refusal(int message, const lk::String& value) { return FormatMessageText(Message(message), value); }

// The folders refused as destinations on this system.
std::vector<RefusedFolder> RefusedFolders() {
  lk::win::SystemFolderSources sources;
  std::vector<RefusedFolder> refused;
  // Skips a folder that came back empty, so the list holds only real paths. `below` also selects
  // the wording of the refusal in CheckDestinationFolder.
  auto add = [&](const lk::String& path, bool below) {
    if (!path.IsEmpty()) refused.push_back({path, below});
  };
  add(lk::win::WindowsFolder(), false);
  add(lk::win::SystemDirectory(), true);
  wchar_t wow64[MAX_PATH + 1] = {};
  // The call returns 0 on failure, as on a 32-bit Windows, and the needed size when the buffer is
  // too small. Only 1 to MAX_PATH means that the buffer holds a path.
  const UINT units = ::GetSystemWow64DirectoryW(wow64, MAX_PATH + 1);
  if (units > 0 && units <= MAX_PATH) add(lk::WideToMarked(reinterpret_cast<const uint16_t*>(wow64), units), true);
  add(lk::win::ProgramFilesFolder(), false);
  add(lk::win::SystemFolder(lk::SpecialFolder::CommonFiles), false);
  // A 32-bit process on 64-bit Windows sees the x86 folder under "ProgramFiles", so the W6432
  // names are needed to reach the 64-bit ones.
  for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "CommonProgramFiles",
                           "CommonProgramFiles(x86)", "CommonProgramW6432", "ProgramData", "ALLUSERSPROFILE",
                           "PUBLIC", "USERPROFILE"})
    add(sources.Environment(name), false);
  // The root of the profiles: the folder that holds the user's own.
  const lk::String profile = sources.Environment("USERPROFILE");
  if (!profile.IsEmpty()) {
    // With a profile of C:\Users\me this adds C:\Users. A profile directly below a drive root
    // leaves just "C:", two characters, which the length test keeps out of the list.
    lk::String root = lk::FolderPart(profile);
    if (root.EndsWith('\\')) root.RemoveLast(1);
    if (root.Length() > 2) add(root, false);
  }
  return refused;
}

// The checks of a destination that hold without a page: refuses or ends
// the program.
void CheckDestination(SetupConfig& config) {
  lk::String refusal;
  // No page to ask again: an empty path is as invalid as any.
  if (CheckDestinationFolder(config.InstallDir, refusal) != DestinationVerdict::kOk) {
    // An empty path comes back as kAskAgain without a text, so the invalid-path message is built
    // here.
    if (refusal.IsEmpty()) refusal = Message(kMessageInvalidPath) + "\r\n\r\n" + config.InstallDir;
    Refuse(refusal);
  }
}

void CreateAndProbe(const SetupConfig& config) {
  lk::String refusal;
  lk::String probe;
  if (!CreateAndProbeFolder(config.InstallDir, refusal, probe)) Refuse(refusal);
  // The probe file has served its purpose once it could be made, and must not stay in the
  // product's folder.
  lk::DeleteFileAt(probe);
}

}  // namespace

// Read-only view of the shared record; test Found before using PrevDir, which can name a folder
// that no longer exists.
const EarlierInstallation& TheEarlierInstallation() { return Earlier(); }

// Judges a path without touching the disk's contents. An empty path gives kAskAgain with an empty
// `refusal`, each kRefused comes with a text to show, and kOk leaves `refusal` empty. The tests
// run from the form of the path to the state of the drive, and the first that fails supplies the
// text.
DestinationVerdict CheckDestinationFolder(lk::String& path, lk::String& refusal) {
  const SetupConfig& config = GlobalSetupConfig();
  refusal.Clear();
  const DestinationFault fault = CheckDestinationPath(path);
  if (fault == DestinationFault::kEmpty) return DestinationVerdict::kAskAgain;
  if (fault == DestinationFault::kInvalid) {
    refusal = Message(kMessageInvalidPath) + "\r\n\r\n" + path;
    return DestinationVerdict::kRefused;
  }
  // The folder must leave room for the temporary names written into it.
  if (lk::PathUnits(path) > lk::kMaxTempFolderUnits) {
    refusal = Message(kMessageInvalidPath) + "\r\n\r\n" + path + "\r\n\r\n" +
              lk::PathTooLongText(path, lk::kMaxTempFolderUnits);
    return DestinationVerdict::kRefused;
  }
  // The drive and network tests come before the drive-root test, so the
  // root of a missing drive is reported as the missing drive.
  const char letter = DriveLetterOf(path);
  // The letter is 0 for a path without a drive, such as a UNC path; the drive tests are then
  // skipped.
  if (letter != 0 && !lk::DriveExists(letter)) {
    refusal = Refusal(kMessageNoDrive, LetterText(letter));
    return DestinationVerdict::kRefused;
  }
  const uint32_t kind = letter != 0 ? lk::DriveKind(letter) : 0;
  // A network target can appear in two forms: a UNC path is known by its text, a mapped drive
  // letter only by its drive kind.
  if (config.Flag(kRefuseNetworkDestination) && (IsUncPath(path) || (kind & lk::kDriveNetwork) != 0)) {
    refusal = Message(kMessageNetworkRefused);
    return DestinationVerdict::kRefused;
  }
  if (fault == DestinationFault::kDriveRoot) {
    refusal = Refusal(kMessageDriveRoot, path);
    return DestinationVerdict::kRefused;
  }
  const lk::String programFiles = lk::win::ProgramFilesFolder();
  if (!programFiles.IsEmpty() && IsSameFolder(path, programFiles)) {
    refusal = Refusal(kMessageProgramFiles, programFiles);
    return DestinationVerdict::kRefused;
  }
  // The Windows and system folders, Program Files and the profile roots,
  // whatever the destination came from (a page, a switch, a registry value).
  const std::vector<RefusedFolder> refused = RefusedFolders();
  // An index into `refused`, negative when nothing matches. Entries with Below set, the system
  // directories, are reported with the path that was asked for; the others with the refused
  // folder's own path.
  const int hit = FindRefusedDestination(path, refused);
  if (hit >= 0) {
    const RefusedFolder& folder = refused[static_cast<size_t>(hit)];
    refusal = folder.Below ? lk::String::Formatted("%s is a system folder. Please choose another destination.", path.c_str())
                           : Refusal(kMessageProgramFiles, folder.Path);
    return DestinationVerdict::kRefused;
  }
  if (letter != 0) {
    // GetVolumeInformation wants the root with its trailing backslash, for example "D:\".
    char root[4] = {letter, ':', '\\', 0};
    DWORD volumeFlags = 0;
    const bool queried = ::GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, &volumeFlags, nullptr, 0) != 0;
    // A volume that cannot be queried, such as a drive without a medium, is refused just like a
    // read-only one. Removable drives are refused only when the product's flag asks for it.
    if (!queried || (volumeFlags & FILE_READ_ONLY_VOLUME) != 0 ||
        (config.Flag(kRefuseRemovableDestination) && (kind & lk::kDriveRemovable) != 0)) {
      refusal = Refusal(kMessageDriveRefused, LetterText(letter));
      return DestinationVerdict::kRefused;
    }
  }
  return DestinationVerdict::kOk;
}

// On success `probe` names a temporary file that now exists, and the caller has to delete it. On
// failure `probe` is empty and `refusal` holds the text; a folder made just before a failed probe
// is not removed here.
bool CreateAndProbeFolder(const lk::String& folder, lk::String& refusal, lk::String& probe) {
  probe.Clear();
  // Noted as made by this run: only those get rights or are removed again.
  if (!lk::IsFolder(folder) && !MakeFoldersNoted(folder)) {
    // Read before the message is put together, since further system calls could replace the last
    // error.
    const lk::String error = lk::win::LastErrorText();
    refusal = Message(kMessageFolderNotCreated) + "\r\n" + folder + "\r\n\r\n" + error;
    return false;
  }
  // A temporary file proves that the folder takes files.
  if (!lk::MakeTempFileName(probe, folder, lk::String(), true)) {
    refusal = Refusal(kMessageNotWritable, folder);
    probe.Clear();
    return false;
  }
  return true;
}

void LookUpEarlierInstallation() {
  SetupConfig& config = GlobalSetupConfig();
  EarlierInstallation& earlier = Earlier();
  // Starts from an empty record, so a repeated lookup keeps nothing from the one before.
  earlier = EarlierInstallation();
  if (config.Flag(kUninstaller)) {
    lk::win::RegistryKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, lk::String(kUninstallRoot) + config.UninstallKey, lk::win::kRegOpenOnly,
                 KEY_READ) != lk::win::kRegOpenFailed) {
      earlier.PrevDir = key.ReadText("InstallLocation");
      earlier.PrevVersion = key.ReadText("DisplayVersion");
      earlier.PrevSharedFiles = key.ReadText("SharedFiles");
      earlier.PrevStartMenu = key.ReadText("ProductStartMenu");
      // The quiet command is preferred; the ordinary one serves only when it is missing.
      earlier.UninstallCommand = key.ReadText("QuietUninstallString");
      if (earlier.UninstallCommand.IsEmpty()) earlier.UninstallCommand = key.ReadText("UninstallString");
    }
    // This fallback supplies just the folder. The version stays as the uninstall key gave it,
    // empty if there was no key.
    if (earlier.PrevDir.IsEmpty() && !config.LegacyDirValue.IsEmpty())
      earlier.PrevDir = lk::win::ReadRegistryPathText(RegistryValuePathOf(config.LegacyDirValue));
    // An uninstall entry whose folder has been deleted does not count as an earlier installation.
    earlier.Found = !earlier.PrevDir.IsEmpty() && lk::IsFolder(earlier.PrevDir);
  }
  earlier.Outcome = OutcomeOf(earlier.Found, earlier.PrevVersion, config.DisplayVersion);
  if (earlier.Found) SetOldVersion(earlier.PrevVersion);
}

// Depends on InstallDir, so the result is final only after SettleDestination.
lk::String UninstallDataFolder() {
  const SetupConfig& config = GlobalSetupConfig();
  return JoinFolder(config.InstallDir, config.UninstallSubdir);
}

// The sources in order of precedence: the registry value named by DefaultDir, the folder of an
// earlier installation, an InstallDir that is already set, and last DefaultDir itself. The page is
// offered only for the last two, and never in automatic mode.
void SettleDestination() {
  SetupConfig& config = GlobalSetupConfig();
  const EarlierInstallation& earlier = Earlier();
  bool pageShown = false;
  if (!DestinationFromRegistry(config)) {
    if (earlier.Found && config.Flag(kUninstaller)) {
      HandleEarlierInstallation();
      config.InstallDir = earlier.PrevDir;
    } else {
      if (config.InstallDir.IsEmpty()) config.InstallDir = config.DefaultDir;
      if (!config.AutomaticMode && config.Flag(kDestinationPage)) pageShown = true;
    }
  }
  if (pageShown) {
    // The page runs every check itself and asks again after a refusal.
    RunDestinationPage();
  } else {
    CheckDestination(config);
    CreateAndProbe(config);
  }
  // No uninstaller on removable media when the product says so.
  const char letter = DriveLetterOf(config.InstallDir);
  // Has to wait until the destination is final, because the page may have moved it to another
  // drive. Clearing the flag does not undo the earlier lookup, which ran while it was still set.
  if (config.Flag(kNoUninstallerOnRemovable) && letter != 0 && (lk::DriveKind(letter) & lk::kDriveRemovable) != 0)
    config.ProductFlags &= ~FlagMask(kUninstaller);
}

void RunAutomaticRoad() {
  SetupConfig& config = GlobalSetupConfig();
  LookUpEarlierInstallation();
  // The automatic-mode flag is enough on its own: with it set the greeting appears in either mode,
  // even if kNoGreeting is set too.
  if (config.Flag(kGreetingInAutomaticMode) || (!config.AutomaticMode && !config.Flag(kNoGreeting))) {
    if (!ShowGreetingPage()) ExitCancelled();
  }
  // The password holds in every mode.
  if (!config.Password.IsEmpty() && !RunPasswordPage()) ExitCancelled();
  if (!config.AutomaticMode) {
    if (!ShowTextPages(PageKind::kLicence)) CancelInstallation();
    if (!ShowTextPages(PageKind::kReadme)) CancelInstallation();
  }
  if (!config.ApplicationsToClose.empty()) CloseApplications();
  SettleDestination();
  const EarlierInstallation& earlier = Earlier();
  // An upgrade keeps the Start-menu folder of the earlier installation, and the page is then
  // skipped even in interactive mode.
  if (earlier.Found && !earlier.PrevStartMenu.IsEmpty()) {
    config.ProductStartMenu = earlier.PrevStartMenu;
  } else if (!config.AutomaticMode && config.Flag(kStartMenuPage)) {
    RunStartMenuPage();
  }
  // Comes last, when the destination and the Start-menu folder are both settled.
  CreateProgressDialog(false);
}

}  // namespace sea::win
