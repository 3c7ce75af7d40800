// The Windows special folders of the current user and of all users.
//
// Each folder is resolved by its chain (core/FolderChains.h) against the
// running system: SHGetSpecialFolderPathA looked up in shell32.dll at run
// time, the Explorer "Shell Folders" values, the version values and fixed
// fallbacks. No resolver fails. Paths come without a trailing backslash.
#pragma once

#include "core/FolderChains.h"
#include "core/String.h"
#include "core/win/WinApi.h"

namespace lk::win {

/// The folder's path on this system.
String SystemFolder(SpecialFolder folder);

/// Shorthands of the folders used most.
inline String WindowsFolder() { return SystemFolder(SpecialFolder::Windows); }
inline String SystemDirectory() { return SystemFolder(SpecialFolder::System); }
inline String TemporaryFolder() { return SystemFolder(SpecialFolder::Temporary); }
inline String ProgramFilesFolder() { return SystemFolder(SpecialFolder::ProgramFiles); }

/// The full path of a file in the system folder, such as a program the
/// engine starts ("notepad.exe", "cmd.exe"); empty when the folder is unknown.
String SystemProgramPath(const char* name);

/// The drive letter of the boot drive ('C' when unknown).
char BootDriveLetter();

/// The real sources of the running system, for callers that resolve
/// several folders or want to replace one source.
class SystemFolderSources : public FolderSources {
 public:
  String ShellFolder(int csidl) override;
  String ShellFoldersValue(bool allUsers, const char* name) override;
  String MachineValue(const char* key, const char* name) override;
  String WindowsFolder() override;
  String SystemFolder() override;
  String TempPath() override;
  String Environment(const char* name) override;
  String ExpandEnvironment(const String& text) override;
  bool IsWindowsNT() override;
};

/// "Software\Microsoft\Windows NT\CurrentVersion\Fonts" on Windows NT,
/// "Software\Microsoft\Windows\CurrentVersion\Fonts" otherwise (in
/// HKEY_LOCAL_MACHINE).
const char* FontsKeyPath();
/// Writes one value of the fonts key (font name = file name).
bool WriteFontValue(const String& name, const String& fileName);
/// Deletes one value of the fonts key; also true when it was absent.
bool DeleteFontValue(const String& name);

/// Disables the WOW64 file-system redirection of the calling thread;
/// *previous receives the state for the revert. False on 32-bit Windows.
bool DisableFileSystemRedirection(void** previous);
/// Reverts a DisableFileSystemRedirection.
bool RevertFileSystemRedirection(void* previous);

/// Disables the redirection for its lifetime.
class ScopedNoRedirection {
 public:
  ScopedNoRedirection() : active_(DisableFileSystemRedirection(&previous_)) {}
  ScopedNoRedirection(const ScopedNoRedirection&) = delete;
  ScopedNoRedirection& operator=(const ScopedNoRedirection&) = delete;
  ~ScopedNoRedirection() {
    if (active_) RevertFileSystemRedirection(previous_);
  }
  bool Active() const { return active_; }

 private:
  void* previous_ = nullptr;
  bool active_;
};

}  // namespace lk::win
