// The process-wide installer record.
//
// SetupConfig holds the product's configuration in the order of the
// configuration block (installer/ConfigRows.h reads and writes it), the
// values derived from it while it is loaded, and the switches of the command
// line. The builder fills the block fields and writes them; the engine reads
// them back, applies its defaults and then every installer step reads the
// fields directly.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/String.h"

namespace sea {

/// A time stamp as stored in the payload: six signed 32-bit numbers. Month 0
/// means no date, a negative hour means no time.
struct StampRecord {
  int32_t Year = 0;
  int32_t Month = 0;
  int32_t Day = 0;
  int32_t Hour = -1;
  int32_t Minute = 0;
  int32_t Second = 0;

  /// True when the stamp carries both a date and a time.
  bool IsComplete() const { return Month != 0 && Hour >= 0; }
  bool operator==(const StampRecord&) const = default;
};

/// Nine words of page settings (row 53).
struct PageSettings {
  int32_t ExtraSpace = 0;       ///< bytes added to the space required
  int32_t Reserved = 0;
  int32_t DialogStyle = 0;      ///< 0, 1 or 2
  int32_t LicencePage = 0;      ///< visual variants of the pages
  int32_t ReadmePage = 0;
  int32_t DestinationPage = 0;
  int32_t StartMenuPage = 0;
  int32_t ProgressPage = 0;
  int32_t SummaryPage = 0;
  bool operator==(const PageSettings&) const = default;
};

/// A file to delete under a condition (row 55).
struct FileDeletion {
  lk::String Path;        ///< file or wildcard pattern; variables allowed
  uint8_t Condition = 0;  ///< 0 always, 1-3 by date, 4-6 by size
  lk::String Value;       ///< date text or size in bytes
  uint8_t Flags = 0;      ///< 1 at restart, 2 restart on failure, 4 install, 8 uninstall
};

/// A file association (row 56).
struct FileAssociation {
  int32_t Kind = 0;  ///< bit 0: the verb becomes the default verb
  lk::String Extension;
  lk::String Label;
  lk::String Description;
  lk::String Verb;
  lk::String VerbText;
  lk::String Command;
  lk::String Language;
  lk::String Icon;
};

/// One configured shortcut (row 57), kept in block order; the shortcut step
/// gives the fields their meaning.
struct ConfigShortcut {
  std::array<lk::String, 5> Texts;
  uint8_t Byte1 = 0;
  uint8_t Byte2 = 0;
  uint8_t Byte3 = 0;
  lk::String Text6;
  uint8_t Byte4 = 0;
  uint8_t Byte5 = 0;
};

/// An extra value of the Windows uninstall entry (row 59).
struct UninstallData {
  lk::String Name;
  uint8_t Kind = 0;
  lk::String Value;
};

/// A window to close before installing (row 60).
struct ApplicationToClose {
  lk::String WindowClass;
  lk::String WindowTitle;
  lk::String ProgramName;  ///< used in the prompt
  uint8_t Mode = 0;        ///< 0 close request, 1 quit request, 2 ask
  uint8_t Flags = 0;       ///< pass mask
};

/// The process-wide installer record.
struct SetupConfig {
  // ---- command line (set before the configuration is read) ----
  lk::String AppTitle;          ///< "Brisolt Setup"
  bool AutomaticMode = false;   ///< /a, then possibly row 3
  bool UninstallMode = false;   ///< /u
  bool MinimisedStart = false;  ///< MIN
  lk::String InstallDir;        ///< /d; a non-empty value wins over the defaults
  lk::String UninstallName;     ///< /u:"name"
  lk::String RunAfter;          ///< /r
  lk::String ExtraBatch1;       ///< /b1, appended to the pre-installation batch
  lk::String ExtraBatch2;       ///< /b2, appended to the post-installation batch
  lk::String ExtraBatch3;       ///< /b3, appended to the installation-exit batch
  lk::String SetupPath;         ///< the path under which the own executable was opened

  // ---- configuration block, in block order ----
  uint64_t ProductFlags = 0;       // 1
  uint32_t ProductFlags2 = 0;      // 2
  uint8_t AutomaticSetting = 0;    // 3: 1 automatic, 2 interactive, else the command line's choice
  lk::String TaskbarText;          // 4
  lk::String DisplayTitle;         // 5
  double TitleSize = 0;            // 6
  uint32_t ProgressPosition = 0;   // 7
  uint16_t StepDelay = 0;          // 8
  uint8_t ShortcutMode = 0;        // 9
  StampRecord UninstallerStamp;    // 10
  lk::String Publisher;            // 11
  lk::String ProductName;          // 12: the block's product name
  lk::String Description;          // 13
  uint8_t Bitness = 0;             // 14: 0 any, 1 64-bit product, 2 32-bit only
  uint8_t SharedInAppData = 0;     // 15
  lk::String SharedPath;           // 16
  lk::String ProductStartMenu;     // 17
  lk::String DisplayVersion;       // 18
  lk::String DefaultDir;           // 19
  lk::String ProductRegistry;      // 20
  lk::String Registry2Text;        // 21
  int32_t BitmapSize = 0;          // 22
  int32_t StretchMode = 0;         // 23
  std::vector<lk::String> LicenceTexts;  // 24
  std::vector<lk::String> ReadmeTexts;   // 25
  lk::String UninstallSubdir;      // 26
  lk::String UninstallerName;      // 27
  lk::String UninstallKey;         // 28
  lk::String LegacyDirValue;       // 29
  lk::String BannerText;           // 30
  uint8_t DialogImageFrame = 0;    // 31
  uint32_t TitleColor = 0;         // 32
  uint8_t TitleShadow = 0;         // 33
  uint8_t TitlePosition = 0;       // 34
  lk::String TitleFont;            // 35
  uint32_t TopColor = 0;           // 36
  uint32_t BottomColor = 0;        // 37
  lk::String Bitmap;               // 38: bitmap file data; empty for none
  int32_t BitmapTPI = -1;          // 38: transparent palette index, -1 none
  uint8_t CopyrightPos = 0;        // 39: 0 no copyright text
  uint32_t CopyrightColor = 0;     // 39a
  double CopyrightSize = 0;        // 39b
  lk::String CopyrightText;        // 39c
  lk::String CopyrightFont;        // 39d
  lk::String MasterKey;            // 40, only with ProductFlags bit 16
  lk::String MasterName;           // 40
  lk::String DesktopFolderText;    // 41
  lk::String DesktopFolderIcon;    // 42
  lk::String PreInstallBatch;      // 43, gets ExtraBatch1 appended
  lk::String PostInstallBatch;     // 43, gets ExtraBatch2 appended
  lk::String InstallExitBatch;     // 43, gets ExtraBatch3 appended
  lk::String UninstallBatch1;      // 43
  lk::String UninstallBatch2;      // 43
  lk::String UpgradeBatch;         // 43
  lk::String ReinstallBatch;       // 43
  std::array<uint8_t, 20> DateValue{};  // 44: not used by the installer
  uint32_t ExcludedSystems = 0;    // 45
  uint8_t ExternalArchive = 0;     // 46: 1 the archive follows the section in the file
  uint8_t AdminRequirement = 0;    // 47: 1 required, 2 or 3 recommended
  lk::String OpenAfterInstall;     // 48: final actions
  lk::String RunAfterInstall;      // 48
  lk::String OpenAfterInstall2;    // 48
  std::array<lk::String, 4> OutcomeNotifyURLs;  // 48: notification address by outcome
  lk::String NotifyURL;            // 48
  lk::String MinUpgradeVersion;    // 49
  // 50: a PBKDF2 record, never the password itself; the password page checks
  // entries with PasswordMatches (installer/PasswordHash.h).
  lk::String Password;             // 50
  lk::String MustUninstallBelow;   // 51
  lk::String FirewallText;         // 52
  PageSettings Pages;              // 53
  lk::String UninstallerIcon;      // 54, only with ProductFlags bit 2
  std::vector<FileDeletion> ConditionalDeletions;      // 55
  std::vector<FileAssociation> Associations;           // 56
  std::vector<ConfigShortcut> Shortcuts;               // 57
  lk::String RootShortcutTarget;   // 58
  lk::String RootShortcutName;     // 58
  std::vector<UninstallData> UninstallValues;          // 59
  std::vector<ApplicationToClose> ApplicationsToClose; // 60
  uint8_t LanguageCount = 0;       // 61
  int32_t MessageCount = 0;        // 62
  std::vector<lk::String> LanguageNames;  // 63
  /// 64: message m of language l at index m * LanguageCount + l.
  std::vector<lk::String> Messages;
  uint32_t EndMarker = 0;          // 65
  // 66, after the end marker: where the crash reporter sends its report
  // (empty: the report can only be copied), the sender address of the
  // form, its extra header line, the maker's short name in the dialog and
  // the product label of the report.
  lk::String CrashReportURL;       // 66
  lk::String CrashReportSender;    // 66
  lk::String CrashReportHeader;    // 66
  lk::String CrashReportMaker;     // 66
  lk::String CrashReportLabel;     // 66

  // ---- derived while the configuration is loaded ----
  lk::String DisplayName;          ///< /n, else the block's product name
  bool MonoColor = false;          ///< TopColor == BottomColor
  int32_t DefaultLanguage = 0;     ///< the last language named "English", else 0
  bool RedirectionFailed = false;  ///< Bitness 1 and the redirection switch failed

  /// True when bit n of ProductFlags (0-63) is set.
  bool Flag(int bit) const { return ((ProductFlags >> bit) & 1u) != 0; }
  /// True when bit n of ProductFlags2 (0-31) is set.
  bool Flag2(int bit) const { return ((ProductFlags2 >> bit) & 1u) != 0; }
  /// Message m of language l; an empty text when either is out of range.
  const lk::String& Message(int32_t message, int32_t language) const;
};

/// The installer's one record, alive until the process ends.
SetupConfig& GlobalSetupConfig();

/// The language that becomes the default: the last one named "English",
/// language 0 when there is none.
int32_t FindDefaultLanguage(const std::vector<lk::String>& names);

}  // namespace sea
