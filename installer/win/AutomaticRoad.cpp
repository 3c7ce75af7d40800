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

namespace sea::win {

namespace {

constexpr char kUninstallRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

constexpr int kMessageNoUninstallCommand = 9;
constexpr int kMessageInvalidPath = 14;
constexpr int kMessageNoDrive = 16;
constexpr int kMessageDriveRoot = 17;
constexpr int kMessageProgramFiles = 18;
constexpr int kMessageFolderNotCreated = 25;
constexpr int kMessageNetworkRefused = 66;
constexpr int kMessageNotWritable = 73;
constexpr int kMessageDriveRefused = 96;

EarlierInstallation& Earlier() {
  static EarlierInstallation earlier;
  return earlier;
}

[[noreturn]] void Refuse(const lk::String& text) {
  ErrorBox(text);
  ExitInstaller(1);
}

[[noreturn]] void RefuseWith(int message, const lk::String& value) {
  Refuse(FormatMessageText(Message(message), value));
}

lk::String LetterText(char letter) { return lk::String(&letter, 1); }

// A registry text that may omit the leading backslash of the path form.
lk::String RegistryValuePathOf(const lk::String& text) {
  if (text.BeginsWith('\\')) return text;
  return lk::String("\\") + text;
}

// Destination step 1: the folder named by a registry value.
bool DestinationFromRegistry(SetupConfig& config) {
  lk::String valuePath;
  if (!RegistryDestinationPath(config.DefaultDir, valuePath)) return false;
  config.InstallDir = lk::win::ReadRegistryPathText(valuePath);
  if (config.InstallDir.IsEmpty()) {
    ErrorBoxF("Failed to obtain installation directory from \"%s\"", config.DefaultDir.c_str());
    ExitInstaller(1);
  }
  if (!lk::IsFolder(config.InstallDir)) {
    ErrorBoxF("Installation directory \"%s\" obtained from \"%s\" does not exist.", config.InstallDir.c_str(),
              config.DefaultDir.c_str());
    ExitInstaller(1);
  }
  return true;
}

// The earlier-installation handling that applies without pages: the
// must-uninstall rule (whose page is still to come) and the outcome.
void HandleEarlierInstallation(SetupConfig& config) {
  const EarlierInstallation& earlier = Earlier();
  if (!config.Flag(kMustUninstallFirst) || !MustUninstallEarlier(earlier.PrevVersion, config.MustUninstallBelow))
    return;
  // This rule holds in automatic mode too: the user must see why.
  config.AutomaticMode = false;
  if (earlier.UninstallCommand.IsEmpty()) {
    ErrorBox(Message(kMessageNoUninstallCommand));
    ExitInstaller(1);
  }
  ShowBox(lk::String::Formatted("An earlier installation of %s in \"%s\" must be uninstalled before this one can be "
                                "installed. Uninstall it first, then run this installer again.",
                                config.DisplayName.c_str(), earlier.PrevDir.c_str())
              .c_str(),
          nullptr, MB_OK | MB_ICONEXCLAMATION);
  ExitInstaller(1);
}

// The folders refused as destinations on this system.
std::vector<RefusedFolder> RefusedFolders() {
  lk::win::SystemFolderSources sources;
  std::vector<RefusedFolder> refused;
  auto add = [&](const lk::String& path, bool below) {
    if (!path.IsEmpty()) refused.push_back({path, below});
  };
  add(lk::win::WindowsFolder(), false);
  add(lk::win::SystemDirectory(), true);
  wchar_t wow64[MAX_PATH + 1] = {};
  const UINT units = ::GetSystemWow64DirectoryW(wow64, MAX_PATH + 1);
  if (units > 0 && units <= MAX_PATH) add(lk::WideToMarked(reinterpret_cast<const uint16_t*>(wow64), units), true);
  add(lk::win::ProgramFilesFolder(), false);
  add(lk::win::SystemFolder(lk::SpecialFolder::CommonFiles), false);
  for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "CommonProgramFiles",
                           "CommonProgramFiles(x86)", "CommonProgramW6432", "ProgramData", "ALLUSERSPROFILE",
                           "PUBLIC", "USERPROFILE"})
    add(sources.Environment(name), false);
  // The root of the profiles: the folder that holds the user's own.
  const lk::String profile = sources.Environment("USERPROFILE");
  if (!profile.IsEmpty()) {
    lk::String root = lk::FolderPart(profile);
    if (root.EndsWith('\\')) root.RemoveLast(1);
    if (root.Length() > 2) add(root, false);
  }
  return refused;
}

// The checks of a destination that hold without a page. Returns the
// checked path or ends the program.
void CheckDestination(SetupConfig& config) {
  lk::String path = config.InstallDir;
  const DestinationFault fault = CheckDestinationPath(path);
  // No page to ask again: an empty path is as invalid as any.
  if (fault == DestinationFault::kEmpty || fault == DestinationFault::kInvalid)
    Refuse(Message(kMessageInvalidPath) + "\r\n\r\n" + path);
  // The folder must leave room for the temporary names written into it.
  if (lk::PathUnits(path) > lk::kMaxTempFolderUnits)
    Refuse(Message(kMessageInvalidPath) + "\r\n\r\n" + path + "\r\n\r\n" +
           lk::PathTooLongText(path, lk::kMaxTempFolderUnits));
  // The drive and network tests come before the drive-root test, so the
  // root of a missing drive is reported as the missing drive.
  const char letter = DriveLetterOf(path);
  if (letter != 0 && !lk::DriveExists(letter)) RefuseWith(kMessageNoDrive, LetterText(letter));
  const uint32_t kind = letter != 0 ? lk::DriveKind(letter) : 0;
  if (config.Flag(kRefuseNetworkDestination) && (IsUncPath(path) || (kind & lk::kDriveNetwork) != 0))
    Refuse(Message(kMessageNetworkRefused));
  if (fault == DestinationFault::kDriveRoot) RefuseWith(kMessageDriveRoot, path);
  const lk::String programFiles = lk::win::ProgramFilesFolder();
  if (!programFiles.IsEmpty() && IsSameFolder(path, programFiles)) RefuseWith(kMessageProgramFiles, programFiles);
  const std::vector<RefusedFolder> refused = RefusedFolders();
  const int hit = FindRefusedDestination(path, refused);
  if (hit >= 0) {
    const RefusedFolder& folder = refused[static_cast<size_t>(hit)];
    if (!folder.Below) RefuseWith(kMessageProgramFiles, folder.Path);
    Refuse(lk::String::Formatted("%s is a system folder. Please choose another destination.", path.c_str()));
  }
  if (letter != 0) {
    char root[4] = {letter, ':', '\\', 0};
    DWORD volumeFlags = 0;
    const bool queried = ::GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, &volumeFlags, nullptr, 0) != 0;
    if (!queried || (volumeFlags & FILE_READ_ONLY_VOLUME) != 0 ||
        (config.Flag(kRefuseRemovableDestination) && (kind & lk::kDriveRemovable) != 0))
      RefuseWith(kMessageDriveRefused, LetterText(letter));
  }
  config.InstallDir = path;
}

void CreateAndProbe(const SetupConfig& config) {
  if (!lk::IsFolder(config.InstallDir) && !MakeFoldersNoted(config.InstallDir)) {
    const lk::String error = lk::win::LastErrorText();
    Refuse(Message(kMessageFolderNotCreated) + "\r\n" + config.InstallDir + "\r\n\r\n" + error);
  }
  // A temporary file proves that the folder takes files.
  lk::String probe;
  if (!lk::MakeTempFileName(probe, config.InstallDir, lk::String(), true)) RefuseWith(kMessageNotWritable, config.InstallDir);
  lk::DeleteFileAt(probe);
}

}  // namespace

const EarlierInstallation& TheEarlierInstallation() { return Earlier(); }

void LookUpEarlierInstallation() {
  SetupConfig& config = GlobalSetupConfig();
  EarlierInstallation& earlier = Earlier();
  earlier = EarlierInstallation();
  if (config.Flag(kUninstaller)) {
    lk::win::RegistryKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, lk::String(kUninstallRoot) + config.UninstallKey, lk::win::kRegOpenOnly,
                 KEY_READ) != lk::win::kRegOpenFailed) {
      earlier.PrevDir = key.ReadText("InstallLocation");
      earlier.PrevVersion = key.ReadText("DisplayVersion");
      earlier.PrevSharedFiles = key.ReadText("SharedFiles");
      earlier.PrevStartMenu = key.ReadText("ProductStartMenu");
      earlier.UninstallCommand = key.ReadText("QuietUninstallString");
      if (earlier.UninstallCommand.IsEmpty()) earlier.UninstallCommand = key.ReadText("UninstallString");
    }
    if (earlier.PrevDir.IsEmpty() && !config.LegacyDirValue.IsEmpty())
      earlier.PrevDir = lk::win::ReadRegistryPathText(RegistryValuePathOf(config.LegacyDirValue));
    earlier.Found = !earlier.PrevDir.IsEmpty() && lk::IsFolder(earlier.PrevDir);
  }
  earlier.Outcome = OutcomeOf(earlier.Found, earlier.PrevVersion, config.DisplayVersion);
  if (earlier.Found) SetOldVersion(earlier.PrevVersion);
}

lk::String UninstallDataFolder() {
  const SetupConfig& config = GlobalSetupConfig();
  return JoinFolder(config.InstallDir, config.UninstallSubdir);
}

void SettleDestination() {
  SetupConfig& config = GlobalSetupConfig();
  const EarlierInstallation& earlier = Earlier();
  if (!DestinationFromRegistry(config)) {
    if (earlier.Found && config.Flag(kUninstaller)) {
      HandleEarlierInstallation(config);
      config.InstallDir = earlier.PrevDir;
    } else if (config.InstallDir.IsEmpty()) {
      config.InstallDir = config.DefaultDir;
    }
  }
  CheckDestination(config);
  CreateAndProbe(config);
  // No uninstaller on removable media when the product says so.
  const char letter = DriveLetterOf(config.InstallDir);
  if (config.Flag(kNoUninstallerOnRemovable) && letter != 0 && (lk::DriveKind(letter) & lk::kDriveRemovable) != 0)
    config.ProductFlags &= ~FlagMask(kUninstaller);
}

void RunAutomaticRoad() {
  SetupConfig& config = GlobalSetupConfig();
  LookUpEarlierInstallation();
  // The greeting, licence, readme and Start-menu pages are not shown on
  // this road. The password page is the exception that holds in every mode;
  // until it exists, a protected installer refuses to run rather than
  // install without the password.
  if (!config.Password.IsEmpty()) {
    Refuse("This installer is protected by a password, and entering a password is not available in this version "
           "of the engine. Nothing was installed.");
  }
  SettleDestination();
  const EarlierInstallation& earlier = Earlier();
  if (earlier.Found && !earlier.PrevStartMenu.IsEmpty()) config.ProductStartMenu = earlier.PrevStartMenu;
}

}  // namespace sea::win
