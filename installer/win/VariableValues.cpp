/*
 * Supplies the text behind each install variable while a string is being expanded. Variables that
 * are plain folders are answered from a table, the others by a switch that draws on SetupConfig,
 * the installer's own path and the system. The shared sea::ExpandVariables drives the work and
 * gets its values from EngineVariables. The old version is the only value stored here, so it must
 * be set before a text that uses it is expanded.
 */
#include "installer/win/VariableValues.h"

#include <vector>

#include "core/MarkedText.h"
#include "core/win/OsInfo.h"
#include "core/win/SystemFolders.h"
#include "core/win/WinApi.h"
#include "installer/CommandLine.h"
#include "installer/SetupConfig.h"

namespace sea::win {
namespace {

using lk::SpecialFolder;

// The table is searched before the switch, so a variable that is just a folder needs only a row,
// and a row hides any case for the same variable.
struct FolderRow {
  InstallVariable variable;
  SpecialFolder folder;
};

// The variables whose value is one folder of the system folders layer.
constexpr FolderRow kFolderRows[] = {
    {InstallVariable::AppDataAllDir, SpecialFolder::CommonAppData},
    {InstallVariable::AppDataDir, SpecialFolder::AppData},
    {InstallVariable::CommonDir, SpecialFolder::CommonFiles},
    {InstallVariable::DesktopAllDir, SpecialFolder::CommonDesktop},
    {InstallVariable::DesktopDir, SpecialFolder::Desktop},
    {InstallVariable::DeviceDir, SpecialFolder::DriverFiles},
    {InstallVariable::DocumentAllDir, SpecialFolder::CommonDocuments},
    {InstallVariable::DocumentDir, SpecialFolder::Personal},
    {InstallVariable::FavoritesAllDir, SpecialFolder::CommonFavorites},
    {InstallVariable::FavoritesDir, SpecialFolder::Favorites},
    {InstallVariable::FontDir, SpecialFolder::Fonts},
    {InstallVariable::Inetpub, SpecialFolder::WebRootParent},
    {InstallVariable::MediaDir, SpecialFolder::Media},
    {InstallVariable::ProgramsDir, SpecialFolder::ProgramFiles},
    {InstallVariable::SMProgramsAllDir, SpecialFolder::CommonPrograms},
    {InstallVariable::SMProgramsDir, SpecialFolder::Programs},
    {InstallVariable::StartMenuAllDir, SpecialFolder::CommonStartMenu},
    {InstallVariable::StartMenuDir, SpecialFolder::StartMenu},
    {InstallVariable::StartupAllDir, SpecialFolder::CommonStartup},
    {InstallVariable::StartupDir, SpecialFolder::Startup},
    {InstallVariable::SystemDir, SpecialFolder::System},
    {InstallVariable::WinDir, SpecialFolder::Windows},
};

// Passed as the buffer size and compared with the returned count. The buffers are one character
// larger.
constexpr DWORD kEnvironmentLimit = 31999;

lk::String& OldVersion() {
  // Built on first use, so setter and reader work at any moment of the start-up.
  static lk::String version;
  return version;
}

// The installer's own file: the path it was opened under, else the module.
lk::String InstallerPath() {
  const lk::String& opened = GlobalSetupConfig().SetupPath;
  if (!opened.IsEmpty()) return opened;
  wchar_t path[32768];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  // A result as large as the buffer means the path was cut off; an empty text is returned then,
  // not a wrong path.
  if (length == 0 || length >= sizeof path / sizeof path[0]) return lk::String();
  return lk::WideToMarked(reinterpret_cast<const uint16_t*>(path), static_cast<int32_t>(length));
}

lk::String InstallerFileName(const lk::String& path) {
  // From `|C:\Setup\a.exe` this leaves `a.exe`, which gets the marker back below. A name that
  // still has its marker does not get a second one.
  lk::String name = FileNameOfPath(path.c_str());
  // The name of a marked path is UTF-8 too, so it keeps the marker.
  if (lk::IsMarkedText(path) && !lk::IsMarkedText(name)) name = lk::String("|") + name;
  return name;
}

// On failure the text stays as it was, because it is assigned only once the result is known to
// fit.
bool ExpandAnsi(lk::String& text) {
  std::vector<char> buffer(kEnvironmentLimit + 1);
  const DWORD needed = ::ExpandEnvironmentStringsA(text.c_str(), buffer.data(), kEnvironmentLimit);
  // Windows returns the size the full result needs, so a larger number means the buffer does not
  // hold it.
  if (needed == 0 || needed > kEnvironmentLimit) return false;
  text = buffer.data();
  return true;
}

bool ExpandWide(lk::String& text) {
  const lk::String wide = lk::MarkedToWide(text);
  std::vector<wchar_t> buffer(kEnvironmentLimit + 1);
  const DWORD needed = ::ExpandEnvironmentStringsW(wide.WideW(), buffer.data(), kEnvironmentLimit);
  if (needed == 0 || needed > kEnvironmentLimit) return false;
  // The result returns to the marked UTF-8 form, so the text can still be recognised as Unicode
  // afterwards. kToEnd lets the conversion stop at the terminating zero.
  text = lk::ToMarkedUtf8(lk::WideToMarked(reinterpret_cast<const uint16_t*>(buffer.data()), lk::kToEnd));
  return true;
}

}  // namespace

lk::String EngineVariables::Value(InstallVariable variable) {
  for (const FolderRow& row : kFolderRows) {
    if (row.variable == variable) return lk::win::SystemFolder(row.folder);
  }
  const SetupConfig& config = GlobalSetupConfig();
  switch (variable) {
    case InstallVariable::Bits:
      return lk::String(lk::win::Is64BitWindows() ? "64" : "32");
    case InstallVariable::BootDrive: {
      // Letter, colon and terminator, such as `C:`, without a trailing backslash.
      const char drive[3] = {lk::win::BootDriveLetter(), ':', '\0'};
      return lk::String(drive);
    }
    case InstallVariable::InstallDir:
      return config.InstallDir;
    case InstallVariable::InstallDrive:
      return DriveWithColon(config.InstallDir);
    case InstallVariable::InstallerDir:
      return FolderOfFile(InstallerPath());
    case InstallVariable::InstallerDrive:
      return DriveLetterOnly(InstallerPath());
    case InstallVariable::InstallerFilename:
      return InstallerFileName(InstallerPath());
    case InstallVariable::InstallerFilepath:
      return InstallerPath();
    case InstallVariable::OldVersion:
      return OldVersion();
    case InstallVariable::ProductName:
      return config.DisplayName;
    case InstallVariable::SharedDir:
      return config.SharedPath;
    case InstallVariable::Temp: {
      lk::String temp = lk::win::TemporaryFolder();
      // "%Temp%\name" must not come out with a doubled backslash.
      RemoveTrailingSeparator(temp);
      return temp;
    }
    case InstallVariable::UninstallDir:
      // Built from the current InstallDir, so the value follows when the user picks another
      // folder.
      return JoinFolder(config.InstallDir, config.UninstallSubdir);
    case InstallVariable::Version:
      return config.DisplayVersion;
    default:
      // A variable without a row or a case gives an empty text.
      return lk::String();
  }
}

bool EngineVariables::ExpandEnvironment(lk::String& text) {
  // The marker decides the call: the ANSI version would read the UTF-8 bytes of a marked text in
  // the system code page.
  return lk::IsMarkedText(text) ? ExpandWide(text) : ExpandAnsi(text);
}

bool ExpandVariables(lk::String& text) {
  // The provider holds no data of its own, so a new one for each call sees the current
  // configuration.
  EngineVariables values;
  return sea::ExpandVariables(text, values);
}

void SetOldVersion(const lk::String& version) { OldVersion() = version; }

}  // namespace sea::win
