/*
 * Turns shortcut records into link files and notes what it makes for the uninstaller.
 * CreateShortcuts passes one ShortcutRun through its steps: listed records go through Prepare and
 * MakeRecordLinks to MakeLink, then the uninstaller's own links follow, then the link in the root
 * of a USB drive. The run carries the all-users choice, the desktop folder once it has been
 * attempted, and a count of handled records that the uninstaller step reads, so the listed records
 * must come first. A link that fails is reported and the rest proceed. The text files and the
 * Start menu cleanup are separate entry points that share only the helpers.
 */
#include "installer/win/shell/Shortcuts.h"

#include "core/FileError.h"
#include "core/Path.h"
#include "core/win/ErrorText.h"
#include "core/win/FaultGuard.h"
#include "core/win/File.h"
#include "core/win/FileSystem.h"
#include "core/win/OsInfo.h"
#include "core/win/SystemFolders.h"
#include "core/win/WinApi.h"
#include "installer/ArchiveRecords.h"
#include "installer/InstallRun.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/ShortcutRules.h"
#include "installer/UninstallRecords.h"
#include "installer/Variables.h"
#include "installer/win/AutomaticRoad.h"
#include "installer/win/Progress.h"
#include "installer/win/VariableValues.h"
#include "installer/win/shell/ShellLink.h"

namespace sea::win {

namespace {

constexpr int kMessageShortcutFailed = 31;
constexpr int kMessageUninstallerName = 33;
constexpr int kMessageShortcutName = 38;
constexpr int kMessageLogShortcutName = 86;

constexpr char kDesktopIni[] = "Desktop.ini";
constexpr char kDesktopIconName[] = "Desktop Icon.ico";
constexpr char kInstallLogName[] = "Install.LOG";
constexpr uint8_t kUsbBusType = 7;  // BusTypeUsb of the storage property query

using lk::SpecialFolder;

/// One shortcut to make, prepared.
struct Shortcut {
  ShortcutRecord Record;
  // An extra folder for one more link, still holding its variables; MakeRecordLinks expands a
  // copy. Empty means no such link.
  lk::String OtherFolder;
  uint8_t Show = 0;
  // Set for configured rows only. Targets from the archive's records and from the installer's own
  // shortcuts are used without variable expansion.
  bool ExpandTarget = false;
};

/// What the step keeps while it runs.
struct ShortcutRun {
  // Only mode 1 selects the all-users folders; any other value means the current user's own.
  explicit ShortcutRun(const SetupConfig& config) : Config(config), AllUsers(config.ShortcutMode == 1) {}
  const SetupConfig& Config;
  bool AllUsers;
  // Means the folder was attempted, not that it exists, so a failure is reported once and not
  // again for each desktop link.
  bool DesktopFolderMade = false;
  lk::String DesktopFolder;
  // Counts handled records, not links: a record whose links all failed still counts, and one with
  // four links counts once.
  int Processed = 0;
};

lk::String Folder(SpecialFolder common, SpecialFolder own, bool allUsers) {
  return lk::win::SystemFolder(allUsers ? common : own);
}

bool IsWindows95Or98() {
  if (lk::win::IsWindowsNT()) return false;
  const lk::OsVersion& version = lk::win::CurrentOsVersion();
  return version.major == 4 && (version.minor == 0 || version.minor == 10);
}

bool LogEnabled(const SetupConfig& config) { return config.Flag(kLogInstalledFiles); }

void ReportLinkFailure(const lk::String& link) {
  // Taken before anything else, because CreateLink leaves its failing result in the system's last
  // error and the message and log calls below may overwrite it.
  const lk::String error = lk::win::LastErrorText();
  const lk::String text =
      lk::String::Formatted("%s %s\r\n%s\r\n\r\n", Message(kMessageShortcutFailed).c_str(), link.c_str(), error.c_str());
  Log(text);
  AppendFailure(text.c_str());
}

// Makes one link and records it; the log line gets the name and the path.
bool MakeLink(ShortcutRun& run, const lk::String& path, const Shortcut& s, const char* logFormat, bool recordFolder) {
  // The final file name is worked out once, so that the status line, the link, the log and the
  // uninstall record all name the same path.
  const lk::String link = LinkFileName(path);
  SetStatus(link);
  const ShortcutRecord& r = s.Record;
  if (!CreateLink(link, r.Target, r.Arguments, r.WorkingFolder, r.Icon, s.Show)) {
    ReportLinkFailure(link);
    return false;
  }
  if (LogEnabled(run.Config)) LogF(logFormat, r.Name.c_str(), link.c_str());
  // A permanent link gets no record at all, neither for itself nor for its folder, so the
  // uninstaller leaves it in place.
  if (!r.Permanent) {
    AddUninstallRecord(link, UninstallRecordKind::kFile);
    if (recordFolder) AddUninstallRecord(lk::FolderPart(link), UninstallRecordKind::kFolder);
  }
  return true;
}

// Completes a record in place. The order matters: the target may come out of the expanded
// arguments, and the default name is built from the finished target.
void Prepare(Shortcut& s, const SetupConfig& config) {
  ShortcutRecord& r = s.Record;
  ExpandVariables(r.Arguments);
  ExpandVariables(r.WorkingFolder);
  // Quotes and blanks around the path would make the folder test below fail and replace a valid
  // folder with the installation folder.
  r.WorkingFolder.Trim(" \t\r\n\"");
  if (r.WorkingFolder.IsEmpty() || !lk::IsFolder(r.WorkingFolder)) r.WorkingFolder = config.InstallDir;
  // Runs after the arguments were expanded, so a target taken from them already has its variables
  // replaced.
  TakeTargetFromArguments(r.Arguments, r.Target);
  if (s.ExpandTarget) ExpandVariables(r.Target);
  // Without a colon the target is taken as relative to the installation folder: with C:\App as
  // that folder, bin\run.exe is resolved against C:\App, while D:\run.exe stays as it is.
  if (r.Target.FindByte(':') < 0) r.Target = lk::ResolvePath(r.Target, config.InstallDir);
  if (r.Name.IsEmpty()) r.Name = FormatMessageText(Message(kMessageShortcutName), lk::NamePart(r.Target));
  if (!r.Icon.IsEmpty()) {
    // A variable in the icon names an installed file; a bare name lies in
    // the uninstall data folder.
    ExpandVariables(r.Icon);
    if (!lk::IsAbsolutePath(r.Icon)) r.Icon = lk::ResolvePath(r.Icon, UninstallDataFolder());
  }
}

// Makes the product's desktop folder the first time it is needed.
void MakeDesktopFolder(ShortcutRun& run) {
  if (run.DesktopFolderMade) return;
  // Set before the work, so later desktop links skip this function even when the folder could not
  // be made; they are then tried and reported one by one.
  run.DesktopFolderMade = true;
  const SetupConfig& config = run.Config;
  run.DesktopFolder = lk::JoinPath(Folder(SpecialFolder::CommonDesktop, SpecialFolder::Desktop, run.AllUsers),
                                   config.DesktopFolderText);
  if (!lk::MakeDirectories(run.DesktopFolder)) {
    AppendFailureF("Failed to create directory %s: %s\r\n\r\n", run.DesktopFolder.c_str(),
                   lk::win::LastErrorText().c_str());
  }
  // Both records are added whether or not Desktop.ini gets written. That costs nothing, as the
  // uninstaller does not count a missing file as a failure and removes a folder only when it is
  // empty.
  const lk::String ini = lk::JoinPath(run.DesktopFolder, lk::String(kDesktopIni));
  AddUninstallRecord(ini, UninstallRecordKind::kFile);
  AddUninstallRecord(run.DesktopFolder, UninstallRecordKind::kFolder);
  if (config.DesktopFolderIcon.IsEmpty()) return;

  const lk::String icon = lk::JoinPath(UninstallDataFolder(), lk::String(kDesktopIconName));
  lk::File file;
  // DesktopFolderIcon holds the bytes of the icon file, not a path. If they cannot be stored,
  // Desktop.ini is not written either, so the folder keeps its standard icon instead of pointing
  // to a missing file.
  if (file.Open(icon, lk::kCreateAlways) != lk::kFileOk || !file.Write(config.DesktopFolderIcon) || !file.Close()) {
    AppendFailureF("Failed to create Desktop shortcut folder icon \"%s\"\r\n", icon.c_str());
    return;
  }
  ::WritePrivateProfileStringA(".ShellClassInfo", "IconFile", icon.c_str(), ini.c_str());
  ::WritePrivateProfileStringA(".ShellClassInfo", "IconIndex", "0", ini.c_str());
  AddUninstallRecord(icon, UninstallRecordKind::kFile);
  // The shell reads Desktop.ini only in a folder marked as a system folder.
  lk::ChangeAttributes(run.DesktopFolder, FILE_ATTRIBUTE_SYSTEM, 0);
  // Marked only after both entries are written; hidden, it does not show up among the links in the
  // folder.
  lk::ChangeAttributes(ini, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0);
}

// Makes up to four kinds of link from one record: desktop, Start menu, startup and other folder.
// They are independent, so one that fails does not keep the others from being tried. The record is
// changed by Prepare, so it must not be passed in twice.
void MakeRecordLinks(ShortcutRun& run, Shortcut& s) {
  const SetupConfig& config = run.Config;
  Prepare(s, config);
  const ShortcutRecord& r = s.Record;
  // A name such as Tools\Editor puts the link into a subfolder, which then needs its own folder
  // record. For a plain name the containing folder is not recorded here: it is the desktop or a
  // folder that other code removes.
  const bool nameHasFolder = r.Name.FindByte('\\') >= 0;
  if (r.Desktop) {
    if (config.DesktopFolderText.IsEmpty()) {
      const lk::String desktop = Folder(SpecialFolder::CommonDesktop, SpecialFolder::Desktop, run.AllUsers);
      MakeLink(run, lk::JoinPath(desktop, r.Name), s, "Desktop Shortcut(%s) >>> %s\r\n", nameHasFolder);
    } else {
      MakeDesktopFolder(run);
      MakeLink(run, lk::JoinPath(run.DesktopFolder, r.Name) + ".lnk", s, "Desktop Folder Shortcut(%s) >>> %s\r\n",
               nameHasFolder);
    }
  }
  if (r.StartMenu) {
    const lk::String programs = Folder(SpecialFolder::CommonPrograms, SpecialFolder::Programs, run.AllUsers);
    const lk::String link = lk::JoinPath(lk::JoinPath(programs, config.ProductStartMenu), r.Name);
    MakeLink(run, link, s, "Start Menu Shortcut(%s) >>> %s\r\n", nameHasFolder);
    // Windows 95 and 98 show only the user's own Start menu to a user with a
    // profile, so an all-users link gets a copy there.
    if (run.AllUsers && IsWindows95Or98()) {
      const lk::String own = lk::JoinPath(
          lk::JoinPath(lk::win::SystemFolder(SpecialFolder::Programs), config.ProductStartMenu), r.Name);
      // Where both folders are the same, the copy would be the link just made, and it would be
      // logged and recorded twice.
      if (!own.EqualsIgnoreCase(link)) MakeLink(run, own, s, "Start Menu Shortcut(%s) >>> %s\r\n", nameHasFolder);
    }
  }
  if (r.Startup) {
    const lk::String startup = Folder(SpecialFolder::CommonStartup, SpecialFolder::Startup, run.AllUsers);
    MakeLink(run, lk::JoinPath(startup, r.Name) + ".lnk", s, "Startup Shortcut(%s) >>> %s\r\n", false);
  }
  if (!s.OtherFolder.IsEmpty()) {
    lk::String other = s.OtherFolder;
    ExpandVariables(other);
    // The folder is recorded even for a plain name, since CreateLink creates missing folders and
    // no other step removes this one. One that still holds other files survives the
    // uninstallation.
    MakeLink(run, lk::JoinPath(other, r.Name) + ".lnk", s, "Shortcut(%s) >>> %s\r\n", true);
  }
  ++run.Processed;
}

// Without the option, shortcuts are always made. With it, an installation folder on a removable or
// CD-ROM drive turns them off, as such links would dangle once the medium is gone.
bool ShortcutsEnabled(const SetupConfig& config) {
  if (!config.Flag2(kNoShortcutsOnRemovable)) return true;
  const uint32_t kind = lk::DriveKind(lk::DriveLetter(config.InstallDir));
  return (kind & (lk::kDriveRemovable | lk::kDriveCdRom)) == 0;
}

Shortcut UninstallerShortcut(const SetupConfig& config) {
  Shortcut s;
  s.Record.Target = lk::JoinPath(UninstallDataFolder(), config.UninstallerName);
  // The quotes keep a key with blanks in one argument: the key My App gives /u:"My App".
  s.Record.Arguments = lk::String("/u:\"") + config.UninstallKey + "\"";
  s.Record.Name = Message(kMessageUninstallerName);
  return s;
}

// Works without Prepare, as target, arguments and name are complete already. `enabled` governs
// only the Start menu link; the one in the uninstall data folder is made even when shortcuts are
// turned off.
void MakeUninstallerShortcuts(ShortcutRun& run, bool enabled) {
  const SetupConfig& config = run.Config;
  if (!config.Flag(kUninstaller)) return;
  Shortcut s = UninstallerShortcut(config);
  // When no listed record came before, the log line starts with an empty line to set it off from
  // the preceding text.
  const char* format = run.Processed == 0 ? "\r\nUninstaller Shortcut >>> %s\r\n" : "Uninstaller Shortcut >>> %s\r\n";
  const auto make = [&](const lk::String& path) {
    const lk::String link = LinkFileName(path);
    SetStatus(link);
    if (!CreateLink(link, s.Record.Target, s.Record.Arguments, lk::String(), lk::String(), kShowNormal)) {
      ReportLinkFailure(link);
      return;
    }
    if (LogEnabled(config)) LogF(format, link.c_str());
    AddUninstallRecord(link, UninstallRecordKind::kFile);
  };
  if (config.Flag(kUninstallStartMenuShortcut) && enabled) {
    const lk::String programs = Folder(SpecialFolder::CommonPrograms, SpecialFolder::Programs, run.AllUsers);
    const lk::String link = lk::JoinPath(lk::JoinPath(programs, config.ProductStartMenu), s.Record.Name);
    make(link);
    if (run.AllUsers && IsWindows95Or98()) {
      const lk::String own = lk::JoinPath(
          lk::JoinPath(lk::win::SystemFolder(SpecialFolder::Programs), config.ProductStartMenu), s.Record.Name);
      if (!own.EqualsIgnoreCase(link)) make(own);
    }
  }
  if (config.Flag(kUninstallShortcutInDataFolder)) make(lk::JoinPath(UninstallDataFolder(), s.Record.Name) + ".lnk");
}

// A removable drive attached by USB. A drive whose device cannot be asked
// counts when its letter is D to Z (A and B are floppy drives).
bool IsUsbDrive(char letter) {
  const uint32_t kind = lk::DriveKind(letter);
  if ((kind & lk::kDriveRemovable) == 0 || (kind & lk::kDriveCdRom) != 0) return false;
  const char upper = static_cast<char>(lk::ToUpperAscii(static_cast<unsigned>(letter)));
  // The answer for a drive that cannot be queried: E counts as USB, A does not.
  const bool fallback = upper >= 'D' && upper <= 'Z';
  char device[] = "\\\\.\\X:";
  // Index 4 is the X of the device path, so drive e opens \\.\E:, the volume itself. A trailing
  // backslash would name its root folder instead.
  device[4] = upper;
  // Access 0 is enough for a property query and needs no right to read or write the drive; full
  // sharing lets it open while other programs use the volume.
  lk::win::ScopedHandle handle(::CreateFileA(device, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                             nullptr));
  if (!handle.Valid()) return fallback;
  STORAGE_PROPERTY_QUERY query = {};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  // The descriptor is followed by text of varying length, hence the room beyond its fixed size.
  // The alignment allows the buffer to be read as the structure.
  alignas(8) BYTE buffer[1024] = {};
  DWORD returned = 0;
  if (!::DeviceIoControl(handle.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), buffer, sizeof(buffer),
                         &returned, nullptr) ||
      returned < sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
    // A device that opens but does not answer the query is treated like one
    // that cannot be opened.
    return fallback;
  }
  return reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(buffer)->BusType == kUsbBusType;
}

void MakeRootShortcutUnguarded(ShortcutRun& run) {
  const SetupConfig& config = run.Config;
  if (config.RootShortcutTarget.IsEmpty()) return;
  const char letter = lk::DriveLetter(config.InstallDir);
  // Letter 0 means the installation folder has no drive letter, so there is no root to put a link
  // in.
  if (letter == 0 || !IsUsbDrive(letter)) return;
  lk::String target = config.RootShortcutTarget;
  ExpandVariables(target);
  target = lk::ResolvePath(target, config.InstallDir);
  lk::String name = config.RootShortcutName;
  // Message macros are replaced first, so variables that their text brings in are still expanded
  // by the next line.
  if (const MessageMacroSource* macros = Messages().MacroSource()) ReplaceMessageMacros(name, *macros);
  ExpandVariables(name);
  const lk::String link = lk::String::Formatted("%c:\\%s.lnk", letter, name.c_str());
  SetStatus(link);
  if (!CreateLink(link, target, lk::String(), lk::String(), lk::String(), kShowNormal)) {
    ReportLinkFailure(link);
    return;
  }
  if (LogEnabled(config)) LogF("Root Shortcut(%s) >>> %s\r\n", name.c_str(), link.c_str());
  AddUninstallRecord(link, UninstallRecordKind::kFile);
}

// The device query and the shell link are foreign code; a fault there ends
// this step only.
void MakeRootShortcut(ShortcutRun& run) {
  // The guard takes a plain function and a context pointer, so the lambda captures nothing and
  // gets the run through the pointer.
  const auto call = [](void* context) { MakeRootShortcutUnguarded(*static_cast<ShortcutRun*>(context)); };
  if (lk::win::RunGuarded(call, &run) == lk::win::GuardResult::kFaulted)
    AppendFailure("Crash while installing root shortcut.\r\n");
}

// The records in their order: the configuration's, the archive's, then the
// two the installer adds itself.
void MakeListedLinks(ShortcutRun& run) {
  const SetupConfig& config = run.Config;
  // Configured rows: target, name, icon, arguments, working folder;
  // desktop, Start menu, startup; other folder; show; permanent.
  for (const ConfigShortcut& row : config.Shortcuts) {
    Shortcut s;
    s.Record.Target = row.Texts[0];
    s.Record.Name = row.Texts[1];
    s.Record.Icon = row.Texts[2];
    s.Record.Arguments = row.Texts[3];
    s.Record.WorkingFolder = row.Texts[4];
    s.Record.Desktop = row.Byte1 != 0;
    s.Record.StartMenu = row.Byte2 != 0;
    s.Record.Startup = row.Byte3 != 0;
    s.OtherFolder = row.Text6;
    s.Show = row.Byte4;
    s.Record.Permanent = row.Byte5 != 0;
    s.ExpandTarget = true;
    MakeRecordLinks(run, s);
  }
  for (const ShortcutRecord& r : InstallRecords().Shortcuts) {
    Shortcut s;
    // Show, OtherFolder and ExpandTarget keep their defaults: a normal window, no extra folder,
    // and the target as recorded.
    s.Record = r;
    MakeRecordLinks(run, s);
  }
  if (config.Flag(kUninstaller) && config.Flag(kDesktopUninstallShortcut)) {
    Shortcut s = UninstallerShortcut(config);
    s.Record.Desktop = true;
    MakeRecordLinks(run, s);
  }
  if (config.Flag(kLogShortcut)) {
    Shortcut s;
    s.Record.Target = lk::JoinPath(UninstallDataFolder(), lk::String(kInstallLogName));
    s.Record.Name = Message(kMessageLogShortcutName);
    s.Record.StartMenu = true;
    MakeRecordLinks(run, s);
  }
}

// Writes the texts that are not empty, numbered without gaps. For "A", "", "C" the last index is
// 2, so A gets number 1 and C gets number 2 with the last mark. The number advances only after a
// complete write.
void WriteTexts(const std::vector<lk::String>& texts, const char* stem) {
  const SetupConfig& config = GlobalSetupConfig();
  // Found in a pass of its own, because the file name depends on whether a later text follows.
  int last = -1;
  for (size_t i = 0; i < texts.size(); ++i)
    if (!texts[i].IsEmpty()) last = static_cast<int>(i);
  int written = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].IsEmpty()) continue;
    const int n = written + 1;
    const lk::String path = lk::JoinPath(config.InstallDir, TextFileName(stem, n, static_cast<int>(i) == last));
    SetStatus(path);
    lk::File file;
    if (file.Open(path, lk::kCreateAlways) == lk::kFileOk && file.Write(texts[i]) && file.Close()) {
      AddUninstallRecord(path, UninstallRecordKind::kFile);
      ++written;
    }
  }
}

}  // namespace

void CreateShortcuts() {
  const SetupConfig& config = GlobalSetupConfig();
  ShortcutRun run(config);
  const bool enabled = ShortcutsEnabled(config);
  if (enabled) MakeListedLinks(run);
  // Called even when shortcuts are turned off, as the link in the data folder does not depend on
  // that. The root link below ignores the setting too, being meant for removable drives.
  MakeUninstallerShortcuts(run, enabled);
  MakeRootShortcut(run);
}

void RemoveStartMenuFolder(const lk::String& productStartMenu, bool allUsers) {
  if (productStartMenu.IsEmpty()) return;
  const lk::String programs = Folder(SpecialFolder::CommonPrograms, SpecialFolder::Programs, allUsers);
  // An unknown Programs folder has length 0, and the length test below would then no longer stop
  // the climb.
  if (programs.IsEmpty()) return;
  lk::String folder = lk::JoinPath(programs, productStartMenu);
  // RemoveFolder fails on a folder that still holds something, which ends
  // the climb; the Programs folder itself is never removed.
  for (int level = 0; level < 20 && folder.Length() > programs.Length(); ++level) {
    if (!lk::RemoveFolder(folder)) return;
    folder = lk::FolderPart(folder);
  }
}

void WriteReadmeAndLicenceFiles() {
  const SetupConfig& config = GlobalSetupConfig();
  if (config.Flag(kReadmeFiles)) WriteTexts(config.ReadmeTexts, "readme");
  if (config.Flag(kLicenceFiles)) WriteTexts(config.LicenceTexts, "eula");
}

}  // namespace sea::win
