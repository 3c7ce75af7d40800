/*
 * Turns a product's uninstall key and data file into the state that the later steps work from.
 * ReadUninstallSettings has to run first: it opens the key, which stays open in the run record,
 * fills the process-wide configuration and works out the path of the data file. LoadUninstallData
 * then reads and parses the file at that path. Both show their own error box before returning
 * false, so a caller only has to stop.
 */
#include "installer/win/uninstall/UninstallSettings.h"

#include "core/FileError.h"
#include "core/NumberParse.h"
#include "core/win/Process.h"
#include "core/win/Registry.h"
#include "core/win/SystemFolders.h"
#include "core/win/WinApi.h"
#include "core/Fatal.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/UninstallData.h"
#include "installer/Variables.h"
#include "installer/win/MessageBoxes.h"
#include "installer/win/UninstallDataFile.h"
#include "installer/win/uninstall/UninstallRun.h"

namespace sea::win {

namespace {

// A decimal number as the entry stores the flag words: an optional "-", then
// digits (an empty or unreadable text gives 0).
uint64_t ParseDecimal(const lk::String& text) {
  int32_t cursor = text.BeginsWith('-') ? 1 : 0;
  uint64_t value = lk::ParseUnsigned64(text, cursor);
  if (value == lk::kNoUnsigned64) value = 0;
  // Two's complement negation in unsigned arithmetic: "-1" gives 0xFFFFFFFFFFFFFFFF, which sets
  // every flag bit. Callers that cast to 32 bits keep the low half, here 0xFFFFFFFF.
  return text.BeginsWith('-') ? ~value + 1 : value;
}

// The second argument of each numeric read is the fallback value; the two window colours fall back
// to the user's current system colours.
void ReadAppearance(lk::win::RegistryKey& key, SetupConfig& config) {
  config.TitleSize = key.ReadFloating("TitleSize", 1.0);
  config.TitleColor = key.ReadInteger("TitleColor", ::GetSysColor(COLOR_WINDOWTEXT));
  config.TitleShadow = static_cast<uint8_t>(key.ReadInteger("TitleShadow", 1));
  config.TopColor = key.ReadInteger("TopColor", ::GetSysColor(COLOR_WINDOW));
  config.BottomColor = key.ReadInteger("BottomColor", 0);
  config.MonoColor = key.ReadInteger("MonoColor", 1) != 0;
  config.TitlePosition = static_cast<uint8_t>(key.ReadInteger("TitlePosition", 0));
  config.CopyrightSize = key.ReadFloating("CopyrightSize", 0.0);
  config.CopyrightPos = static_cast<uint8_t>(key.ReadInteger("CopyrightPos", 0));
  config.DisplayTitle = key.ReadText("DisplayTitle");
  config.TitleFont = key.ReadText("TitleFont");
  config.TaskbarText = key.ReadText("TaskbarText");
  config.CopyrightText = key.ReadText("CopyrightText");
  config.CopyrightFont = key.ReadText("CopyrightFont");
  // Stored as decimal text, unlike the other colours, so it goes through ParseDecimal: "255" gives
  // 0xFF and "-1" gives 0xFFFFFFFF.
  config.CopyrightColor = static_cast<uint32_t>(ParseDecimal(key.ReadText("CopyrightColor")));
  // The fallback of -1 passes through the unsigned parameter and comes back as -1.
  config.BitmapTPI = static_cast<int32_t>(key.ReadInteger("BitmapTPI", static_cast<uint32_t>(-1)));
  config.StretchMode = static_cast<int32_t>(key.ReadInteger("StretchMode", 0));
  config.BitmapSize = static_cast<int32_t>(key.ReadInteger("BitmapSize", 0));
}

// True for an empty text too, since the search then finds no character outside the set.
bool IsBlank(const lk::String& text) { return text.FindFirstNotOf(" \t\r\n") < 0; }

}  // namespace

bool ReadUninstallSettings(const lk::String& keyName) {
  SetupConfig& config = GlobalSetupConfig();
  UninstallRun& run = TheUninstallRun();
  run.KeyName = keyName;
  // Gives the messages below a name to show until DisplayName has been read, and stays when
  // DisplayName is blank.
  run.ProductName = keyName;
  const lk::String keyPath = UninstallKeyPath(keyName);

  if (!lk::win::RegistryKey::KeyExists(HKEY_LOCAL_MACHINE, keyPath, lk::win::kRegExistsReadOnly)) {
    // Has to follow KeyExists directly, because another API call in between could replace the
    // error code.
    if (::GetLastError() == ERROR_ACCESS_DENIED) {
      ErrorBox("Permission denied.  Please login with an administrator account before uninstalling.");
    } else {
      ErrorBoxF("No product named '%s' is installed.", keyName.c_str());
    }
    return false;
  }
  // Full access is requested because later steps write and delete values through this handle. A
  // key that can be seen but not opened this way ends here with its own message.
  if (run.Key.Open(HKEY_LOCAL_MACHINE, keyPath, lk::win::kRegOpenOnly, KEY_ALL_ACCESS) == lk::win::kRegOpenFailed) {
    ErrorBoxF("Unable to access the uninstall information for:\r\n%s\r\n\r\nThe uninstallation cannot be performed.",
              keyName.c_str());
    return false;
  }
  lk::win::RegistryKey& key = run.Key;
  const lk::String displayName = key.ReadText("DisplayName");
  if (!IsBlank(displayName)) run.ProductName = displayName;
  config.DisplayName = run.ProductName;
  config.InstallDir = key.ReadText("InstallLocation");
  // The install folder is the base of the data folder and is handed to later steps, so the run
  // cannot go on without it.
  if (IsBlank(config.InstallDir)) {
    ErrorBoxF("The uninstall information for %s is corrupt.\r\n\r\nThe uninstallation cannot be performed.",
              run.ProductName.c_str());
    return false;
  }
  config.ProductFlags = ParseDecimal(key.ReadText("ProductFlags"));
  // The flag can only switch automatic mode on; a mode already set is left alone when the flag is
  // clear.
  if (config.Flag(kUninstallAutomatic)) config.AutomaticMode = true;
  config.ProductFlags2 = static_cast<uint32_t>(ParseDecimal(key.ReadText("ProductFlags2")));
  // Anything but 1 is taken as 0, so redirection is left alone for such an entry.
  config.Bitness = key.ReadInteger("Bitness", 0) == 1 ? 1 : 0;
  if (config.Bitness == 1) {
    // Off until the end of the run: every path of a 64-bit product names the
    // 64-bit system folders.
    if (!lk::win::DisableFileSystemRedirection(&run.RedirectionState))
      lk::Fatal("Wow64DisableWow64FsRedirection() failed");
    // FinishUninstall restores redirection only when this is set, so it is set only after the call
    // has succeeded and filled RedirectionState.
    run.RedirectionOff = true;
  }
  ReadAppearance(key, config);
  config.DisplayVersion = key.ReadText("DisplayVersion");
  config.UninstallSubdir = key.ReadText("UninstallSubdir");
  run.ProductFonts = key.ReadText("ProductFonts");
  config.ShortcutMode = static_cast<uint8_t>(key.ReadInteger("ShortcutMode", 0));
  config.NotifyURL = key.ReadText("NotifyURL");
  config.SharedPath = key.ReadText("SharedPath");
  config.ProductStartMenu = key.ReadText("ProductStartMenu");
  config.ProductRegistry = key.ReadText("ProductRegistry");
  config.UninstallBatch1 = key.ReadText("UninstallBatch1");
  config.UninstallBatch2 = key.ReadText("UninstallBatch2");
  // The value is a command line, of which only the program is kept.
  run.UninstallerPath = lk::win::ProgramOfCommandLine(key.ReadText("UninstallString"));
  // Depends on InstallDir and UninstallSubdir, so it has to stay below the lines that read them.
  run.DataFolder = JoinFolder(config.InstallDir, config.UninstallSubdir);
  run.DataFilePath = UninstallDataPath();
  return true;
}

// Requires a successful ReadUninstallSettings, which sets DataFilePath. A file that cannot be read
// is reported with its own error code, while one that is read but not accepted by the parser is
// reported as corrupted.
bool LoadUninstallData() {
  UninstallRun& run = TheUninstallRun();
  lk::String text;
  const int code = ReadWholeFile(run.DataFilePath, text);
  if (code != lk::kFileOk) {
    ErrorBoxF("The uninstall information for %s could not be loaded.\r\n\r\nFilepath: %s\r\nCode %d: %s",
              run.ProductName.c_str(), run.DataFilePath.c_str(), code, lk::FileErrorText(code));
    return false;
  }
  if (!ReadUninstallData(text, GlobalSetupConfig())) {
    // Every file the engine writes has its "[Strings]" section and no zero
    // byte; anything else is damaged and acting on it could remove the
    // wrong things.
    ErrorBoxF("The uninstall information for %s could not be loaded.\r\n\r\nFilepath: %s\r\nCode %d: %s",
              run.ProductName.c_str(), run.DataFilePath.c_str(), static_cast<int>(lk::kFileCorrupted),
              lk::FileErrorText(lk::kFileCorrupted));
    return false;
  }
  return true;
}

}  // namespace sea::win
