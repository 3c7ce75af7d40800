// Install variables: names in percent signs such as "%InstallDir%" that
// configuration texts use for places only known on the target machine.
//
// The table and the expansion are portable; the values come from a provider
// (the engine's asks the system, tests supply fixed ones). Values are asked
// for at the moment of expansion, so a text expanded after the destination
// page sees the chosen folder.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace sea {

/// The variables in the order in which they are applied.
enum class InstallVariable : uint8_t {
  AppDataAllDir,
  AppDataDir,
  Bits,
  BootDrive,
  CommonDir,
  DesktopAllDir,
  DesktopDir,
  DeviceDir,
  DocumentAllDir,
  DocumentDir,
  FavoritesAllDir,
  FavoritesDir,
  FontDir,
  Inetpub,
  InstallDir,
  InstallDrive,
  InstallerDir,
  InstallerDrive,
  InstallerFilename,
  InstallerFilepath,
  MediaDir,
  OldVersion,
  ProductName,
  ProgramsDir,
  SharedDir,
  SMProgramsAllDir,
  SMProgramsDir,
  StartMenuAllDir,
  StartMenuDir,
  StartupAllDir,
  StartupDir,
  SystemDir,
  Temp,
  UninstallDir,
  Version,
  WinDir,
};

/// One row of the variable table.
struct InstallVariableRow {
  const char* name;  ///< with its percent signs, e.g. "%InstallDir%"
  InstallVariable variable;
};

constexpr int kInstallVariableCount = 36;

/// The table in application order.
extern const InstallVariableRow kInstallVariables[kInstallVariableCount];

/// Supplies the values of the variables and the environment pass.
class VariableProvider {
 public:
  virtual ~VariableProvider() = default;
  /// The value of one variable at this moment.
  virtual lk::String Value(InstallVariable variable) = 0;
  /// Expands environment variables in place; false when the system call
  /// fails (the text is then left as it was).
  virtual bool ExpandEnvironment(lk::String& text) = 0;
};

/// Replaces every occurrence of `name` (ASCII letters compared without case)
/// by `value`, left to right, without rescanning inserted text. Returns the
/// number of replacements.
int32_t ReplaceAllIgnoreCase(lk::String& text, const char* name, const lk::String& value);

/// Expands the install variables, row after row, then the environment
/// variables. A value inserted by an earlier row is subject to the later
/// rows. Marked Unicode values and texts ("|" + UTF-8) are combined in marked
/// form. Returns false when the environment pass fails.
bool ExpandVariables(lk::String& text, VariableProvider& provider);

// ---- value rules shared by the engine's provider (portable, tested) ----

/// "D:" for a path that begins with a letter and a colon, else empty.
lk::String DriveWithColon(const lk::String& path);
/// "D" alone for a path that begins with a letter and a colon, else empty.
lk::String DriveLetterOnly(const lk::String& path);
/// The boot drive from the value of "BootDir": its first letter upper-cased
/// with a colon when the value is a letter and a colon, else "C:".
lk::String BootDriveFromValue(const lk::String& bootDir);
/// The first ";"-separated entry of a "DevicePath" value (before %SystemRoot%
/// is expanded); empty when the value is empty.
lk::String FirstDevicePathEntry(const lk::String& devicePath);
/// The path without its last component (and without the backslash before
/// it): the web server root's parent.
lk::String ParentFolder(const lk::String& path);
/// The folder part of a file path, without the trailing backslash.
lk::String FolderOfFile(const lk::String& path);
/// Removes one trailing backslash or slash, if any.
void RemoveTrailingSeparator(lk::String& path);
/// The folder joined with a sub-folder by one backslash; an empty sub-folder
/// gives the folder itself.
lk::String JoinFolder(const lk::String& folder, const lk::String& subFolder);

}  // namespace sea
