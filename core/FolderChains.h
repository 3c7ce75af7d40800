// The resolution chains of the Windows special folders.
//
// Each folder is tried source by source: the shell's special-folder
// function, the Explorer "Shell Folders" values, the version values of the
// registry, and finally a fixed fallback that may itself be another folder.
// The chains are portable and run against an abstract set of sources, so
// they are tested natively with made-up systems; core/win/SystemFolders.h
// supplies the real sources.
#pragma once

#include "core/String.h"

namespace lk {

/// The folders with a resolution chain.
enum class SpecialFolder {
  Windows,
  System,
  Temporary,
  Desktop,
  Personal,
  Favorites,
  Fonts,
  StartMenu,
  Programs,
  Startup,
  ProgramFiles,
  CommonFiles,
  AppData,
  CommonAppData,
  CommonDesktop,
  CommonDocuments,
  CommonFavorites,
  CommonStartMenu,
  CommonPrograms,
  CommonStartup,
  Media,
  DriverFiles,
  WebRoot,
  WebRootParent,
};

/// Where the chains get their raw answers. Every source returns an empty
/// text when it has no answer.
class FolderSources {
 public:
  virtual ~FolderSources() = default;
  /// The shell's special-folder path for a CSIDL number.
  virtual String ShellFolder(int csidl) = 0;
  /// A value under "Software\Microsoft\Windows\CurrentVersion\Explorer\Shell
  /// Folders\" of HKEY_CURRENT_USER, or of HKEY_LOCAL_MACHINE for allUsers.
  virtual String ShellFoldersValue(bool allUsers, const char* name) = 0;
  /// A text value of a HKEY_LOCAL_MACHINE key.
  virtual String MachineValue(const char* key, const char* name) = 0;
  virtual String WindowsFolder() = 0;
  virtual String SystemFolder() = 0;
  virtual String TempPath() = 0;
  /// The value of one environment variable.
  virtual String Environment(const char* name) = 0;
  /// The text with its environment variables expanded.
  virtual String ExpandEnvironment(const String& text) = 0;
  virtual bool IsWindowsNT() = 0;
};

/// The folder path, never empty and without a trailing backslash (except
/// for a drive root such as "c:\").
String ResolveFolder(SpecialFolder folder, FolderSources& sources);

/// The upper-cased drive letter of the "BootDir" setup value when it has
/// the form letter and colon; 'C' otherwise.
char ResolveBootDriveLetter(FolderSources& sources);

/// The folder without its last level ("c:\a\b" gives "c:\a"); empty when
/// there is no backslash.
String RemoveLastFolderLevel(const String& path);

}  // namespace lk
