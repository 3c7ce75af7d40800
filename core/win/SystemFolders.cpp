#include "core/win/SystemFolders.h"

#include "core/win/OsInfo.h"
#include "core/win/Registry.h"

namespace lk::win {

namespace {

const char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";

String FromBuffer(const char* buffer, DWORD length, DWORD capacity) {
  if (length == 0 || length >= capacity) return String();
  return String(buffer, static_cast<int32_t>(length));
}

String ReadMachineOrUserText(HKEY root, const char* key, const char* name) {
  RegistryKey k;
  if (!k.Open(root, String(key), kRegOpenOnly, KEY_READ)) return String();
  return k.ReadText(String(name));
}

template <typename Fn>
Fn Kernel32Function(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), name)));
}

}  // namespace

String SystemFolderSources::ShellFolder(int csidl) {
  using GetPathFn = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);
  // shell32 stays loaded for the rest of the process once asked for.
  static const GetPathFn getPath = [] {
    HMODULE shell = ::LoadLibraryA("shell32.dll");
    return shell ? reinterpret_cast<GetPathFn>(reinterpret_cast<void*>(::GetProcAddress(shell, "SHGetSpecialFolderPathA")))
                 : nullptr;
  }();
  if (getPath == nullptr) return String();
  char buffer[MAX_PATH + 1] = {};
  if (!getPath(nullptr, buffer, csidl, FALSE)) return String();
  return String(buffer);
}

String SystemFolderSources::ShellFoldersValue(bool allUsers, const char* name) {
  return ReadMachineOrUserText(allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kShellFoldersKey, name);
}

String SystemFolderSources::MachineValue(const char* key, const char* name) {
  return ReadMachineOrUserText(HKEY_LOCAL_MACHINE, key, name);
}

String SystemFolderSources::WindowsFolder() {
  char buffer[MAX_PATH + 1];
  return FromBuffer(buffer, ::GetWindowsDirectoryA(buffer, sizeof(buffer)), sizeof(buffer));
}

String SystemFolderSources::SystemFolder() {
  char buffer[MAX_PATH + 1];
  return FromBuffer(buffer, ::GetSystemDirectoryA(buffer, sizeof(buffer)), sizeof(buffer));
}

String SystemFolderSources::TempPath() {
  char buffer[MAX_PATH + 1];
  return FromBuffer(buffer, ::GetTempPathA(sizeof(buffer), buffer), sizeof(buffer));
}

String SystemFolderSources::Environment(const char* name) {
  char buffer[MAX_PATH + 1];
  return FromBuffer(buffer, ::GetEnvironmentVariableA(name, buffer, sizeof(buffer)), sizeof(buffer));
}

String SystemFolderSources::ExpandEnvironment(const String& text) {
  if (text.IsEmpty()) return String();
  char buffer[2048];
  const DWORD length = ::ExpandEnvironmentStringsA(text.c_str(), buffer, sizeof(buffer));
  // The count includes the terminator.
  if (length == 0 || length > sizeof(buffer)) return text;
  return String(buffer, static_cast<int32_t>(length - 1));
}

bool SystemFolderSources::IsWindowsNT() { return lk::win::IsWindowsNT(); }

String SystemFolder(SpecialFolder folder) {
  SystemFolderSources sources;
  return ResolveFolder(folder, sources);
}

char BootDriveLetter() {
  SystemFolderSources sources;
  return ResolveBootDriveLetter(sources);
}

const char* FontsKeyPath() {
  return IsWindowsNT() ? "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
                       : "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
}

bool WriteFontValue(const String& name, const String& fileName) {
  RegistryKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, String(FontsKeyPath()), 0, 0x2000F)) return false;
  return key.WriteText(name, fileName);
}

bool DeleteFontValue(const String& name) {
  RegistryKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, String(FontsKeyPath()), kRegOpenOnly, 0x3000F)) return false;
  return key.DeleteValue(name) != kRegDeleteFailed;
}

bool DisableFileSystemRedirection(void** previous) {
  using DisableFn = BOOL(WINAPI*)(PVOID*);
  static const DisableFn disable = Kernel32Function<DisableFn>("Wow64DisableWow64FsRedirection");
  if (disable == nullptr) {
    ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  return disable(previous) != FALSE;
}

bool RevertFileSystemRedirection(void* previous) {
  using RevertFn = BOOL(WINAPI*)(PVOID);
  static const RevertFn revert = Kernel32Function<RevertFn>("Wow64RevertWow64FsRedirection");
  if (revert == nullptr) {
    ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  return revert(previous) != FALSE;
}

}  // namespace lk::win
