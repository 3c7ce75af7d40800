// The publisher's project file, read from TOML into plain records that the
// payload writer turns into the configuration block and the archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "builder/Diagnostics.h"

namespace builder {

/// One archive entry to be: a source file on disk and its settings.
struct ProjectFile {
  std::string SourcePath;  ///< absolute or relative to the working folder, resolved
  std::string Name;        ///< stored name, backslash-separated, may hold a sub-folder
  uint32_t Type = 0;       ///< entry type 0..12
  uint32_t Flags = 0;      ///< shortcut, overwrite, permanent, folder and MSI bits
  uint32_t Attributes = 0xFFFFFFFFu;
  std::string Text1;  ///< version, shortcut display name or font name
  std::string Icon;   ///< text 2, present when a shortcut flag is set
  std::string Arguments;
  std::string Destination;
  std::string WorkingDir;
  uint32_t UiLevel = 0;  ///< MSI packages only
  int Line = 0;          ///< line of the [[file]] table
};

/// A shortcut row of the configuration.
struct ProjectShortcut {
  std::string Target, Name, Icon, Arguments, WorkingDir;
  bool Desktop = false, StartMenu = false, Startup = false;
  std::string OtherFolder;
  uint8_t Show = 0;  ///< 0 normal, 1 minimised, 2 maximised
  bool Permanent = false;
};

/// A file association row.
struct ProjectAssociation {
  int32_t Kind = 0;  ///< bit 0: the verb becomes the default verb
  std::string Extension, Label, Description, Verb, VerbText, Command, Language, Icon;
};

/// A value added to the Windows uninstall entry.
struct ProjectUninstallValue {
  std::string Name;
  uint8_t Kind = 1;
  std::string Value;
};

/// An application the installer closes before it installs.
struct ProjectCloseApp {
  std::string WindowClass, WindowTitle, ProgramName;
  uint8_t Mode = 0;   ///< 0 close, 1 quit, 2 ask
  uint8_t Flags = 0;  ///< bit 0 installer, bit 1 keep for the uninstaller, bit 2 uninstaller
};

/// A conditional deletion.
struct ProjectDeletion {
  std::string Path;
  uint8_t Kind = 0;
  std::string Value;
  uint8_t Flags = 0;
};

/// One language of the message table.
struct ProjectLanguage {
  std::string Name;
  std::vector<std::string> Messages;  ///< index = message number
};

/// Everything a project file describes, with defaults applied.
struct Project {
  std::string ProjectPath;  ///< the project file as named on the command line
  std::string BaseDir;      ///< folder of the project file; sources are relative to it

  // Option words.
  uint64_t ProductFlags = 0;
  uint32_t ProductFlags2 = 0;
  uint8_t Automatic = 0;  ///< 0 command line decides, 1 on, 2 off

  // Product.
  std::string Name, Version, Publisher, Description, DefaultDir;
  std::string SharedPath;
  bool SharedInAppData = false;
  std::string StartMenu, ProductRegistry, UninstallSubdir, UninstallerName, UninstallKey;
  std::string LegacyDirValue, MasterKey, MasterName;
  uint8_t Bitness = 0;
  uint32_t ExcludedSystems = 0;
  bool ExternalArchive = false;
  uint8_t AdminRequirement = 0;
  std::string MinUpgradeVersion, Password, MustUninstallBelow;

  // Appearance.
  std::string TaskbarText, DisplayTitle, TitleFont = "Times New Roman", BannerText;
  double TitleSize = 36.0;
  uint32_t ProgressPosition = 0;
  uint16_t StepDelay = 0;
  uint8_t ShortcutMode = 0;
  int32_t BitmapSize = 0, StretchMode = 0, BitmapTransparentIndex = -1;
  std::string BitmapData;
  uint8_t DialogImageFrame = 0, TitleShadow = 1, TitlePosition = 0;
  uint32_t TitleColor = 0xFFFFFF, TopColor = 0x800000, BottomColor = 0x000000;
  uint8_t CopyrightPos = 0;
  uint32_t CopyrightColor = 0xFFFFFF;
  double CopyrightSize = 10.0;
  std::string CopyrightText, CopyrightFont = "Arial";
  std::string DesktopFolderText, DesktopFolderIcon, UninstallerIcon;
  int32_t PageSettings[9] = {0, 0, 1, 0, 0, 0, 0, 0, 0};  ///< ExtraSpace, reserved, DialogStyle, six variants

  // Texts, batches, final actions.
  std::vector<std::string> Licences, Readmes;
  std::string Batches[7];       ///< pre, post, exit, uninstall 1, uninstall 2, upgrade, reinstall
  std::string FinalActions[8];  ///< open, run, open second, four notification addresses, NotifyURL
  std::string CrashReport[5];   ///< [crash_report]: url, sender, header, maker, label
  std::string RegistryText, FirewallText;

  std::vector<ProjectDeletion> Deletions;
  std::vector<ProjectAssociation> Associations;
  std::vector<ProjectShortcut> Shortcuts;
  std::string RootShortcutTarget, RootShortcutName;
  std::vector<ProjectUninstallValue> UninstallValues;
  std::vector<ProjectCloseApp> CloseApps;
  std::vector<ProjectLanguage> Languages;

  std::vector<ProjectFile> Files;

  // Build settings.
  int32_t BlockSize = 0;  ///< 0: chosen by the level (ArchiveBlockSize)
  bool MaxLevel = false;
  int64_t TimeStamp = -1;  ///< SOURCE_DATE_EPOCH or [build] time_stamp; -1: from the source files
  int Threads = 0;         ///< compression threads (--threads); 0: one per core
};

/// Limits the engine checks when it reads a payload; the builder refuses
/// projects that exceed them so that the problem shows at build time.
inline constexpr int kMaxTexts = 20;
inline constexpr int kMaxRecords = 1000;
inline constexpr int kMaxDeletions = 1001;
inline constexpr int kMaxLanguages = 200;
inline constexpr int kMaxMessages = 10000;
inline constexpr int32_t kMaxEntrySize = 0x40000000;
inline constexpr int32_t kMinBlockSize = 4096;
inline constexpr int32_t kMaxBlockSize = 64 << 20;
/// Block sizes when the project names none. The engine holds a few decoded
/// blocks at a time (one per decoding thread), so the fast level keeps them
/// at a few megabytes; the maximal level asks for the smallest file: its
/// range-coded blocks find repeats across the whole block, and on the
/// benchmark corpus 64 MiB blocks give 22.43 MB against 22.65 MB at 48 MiB,
/// 22.83 MB at 32 MiB and 24.30 MB at 16 MiB.
inline constexpr int32_t kDefaultBlockSize = 8 << 20;
inline constexpr int32_t kMaxLevelBlockSize = kMaxBlockSize;

/// The archive block size of a build: the one the project or the command
/// line names, else the default of the level.
inline int32_t ArchiveBlockSize(const Project& project) {
  if (project.BlockSize > 0) return project.BlockSize;
  return project.MaxLevel ? kMaxLevelBlockSize : kDefaultBlockSize;
}
/// The password page's entry field takes at most this many characters.
inline constexpr size_t kMaxPasswordCharacters = 64;

/// Reads and checks a project file. Problems go to `diagnostics`; the result
/// is meaningful only when no error was reported.
Project ReadProject(const std::string& path, Diagnostics& diagnostics);

/// Same, with the TOML text given directly (tests); `path` names it in messages
/// and its folder is the base of relative source paths.
Project ReadProjectText(const std::string& path, const std::string& text, Diagnostics& diagnostics);

}  // namespace builder
