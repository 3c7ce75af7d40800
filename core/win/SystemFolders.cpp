/*
 * Answers the questions of the folder resolver from the running system: shell32, the registry, the
 * system folder calls and the environment. SystemFolder and BootDriveLetter each create a
 * SystemFolderSources and pass it to the shared resolver, which calls back into it. A source
 * without an answer returns an empty string, except ExpandEnvironment, which falls back to its
 * input. The fonts key and the WOW64 redirection calls stand apart from that path.
 */
#include "core/win/SystemFolders.h"

#include "core/MarkedText.h"
#include "core/win/OsInfo.h"
#include "core/win/Registry.h"

namespace lk::win {

namespace {

const char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";

// The answers of the wide system calls in the path convention: ANSI where
// it holds the text, else "|" + UTF-8. The ANSI calls would turn a profile
// folder named outside the code page (a user name in another script) into
// question marks, a path that names nothing.
String FromWideBuffer(const wchar_t* buffer, DWORD length, DWORD capacity) {
  // On success these calls return the length without the terminator, but the size they need when
  // the buffer is too small. With a capacity of 261, 10 is a usable path and 300 means that the
  // buffer holds none.
  if (length == 0 || length >= capacity) return String();
  return WideToMarked(reinterpret_cast<const uint16_t*>(buffer), static_cast<int32_t>(length));
}

String ReadMachineOrUserText(HKEY root, const char* key, const char* name) {
  RegistryKey k;
  // Open-only, so that asking for a value never creates its key.
  if (!k.Open(root, String(key), kRegOpenOnly, KEY_READ)) return String();
  RegistryValue value;
  // The wide read delivers the UTF-16 that WideToMarked takes. Other value types count as no
  // answer, and the variables in a REG_EXPAND_SZ text are not expanded here.
  if (!k.Read(String(name), value, kRegWide) || (value.type != REG_SZ && value.type != REG_EXPAND_SZ)) {
    return String();
  }
  return WideToMarked(value.data);
}

template <typename Fn>
Fn Kernel32Function(const char* name) {
  // kernel32 is loaded in every Windows process, so its handle is enough and no reference has to
  // be released.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), name)));
}

}  // namespace

String SystemFolderSources::ShellFolder(int csidl) {
  using GetPathFn = BOOL(WINAPI*)(HWND, LPWSTR, int, BOOL);
  // shell32 stays loaded for the rest of the process once asked for.
  static const GetPathFn getPath = [] {
    // Runs on the first call only; a failed lookup is kept as null and not repeated.
    HMODULE shell = LoadSystemLibrary("shell32.dll");
    return shell ? reinterpret_cast<GetPathFn>(reinterpret_cast<void*>(::GetProcAddress(shell, "SHGetSpecialFolderPathW")))
                 : nullptr;
  }();
  if (getPath == nullptr) return String();
  wchar_t buffer[MAX_PATH + 1] = {};
  // FALSE asks for the path without creating a missing folder.
  if (!getPath(nullptr, buffer, csidl, FALSE)) return String();
  return WideToMarked(reinterpret_cast<const uint16_t*>(buffer), kToEnd);
}

String SystemFolderSources::ShellFoldersValue(bool allUsers, const char* name) {
  return ReadMachineOrUserText(allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kShellFoldersKey, name);
}

String SystemFolderSources::MachineValue(const char* key, const char* name) {
  return ReadMachineOrUserText(HKEY_LOCAL_MACHINE, key, name);
}

String SystemFolderSources::WindowsFolder() {
  wchar_t buffer[MAX_PATH + 1];
  return FromWideBuffer(buffer, ::GetWindowsDirectoryW(buffer, MAX_PATH + 1), MAX_PATH + 1);
}

String SystemFolderSources::SystemFolder() {
  wchar_t buffer[MAX_PATH + 1];
  return FromWideBuffer(buffer, ::GetSystemDirectoryW(buffer, MAX_PATH + 1), MAX_PATH + 1);
}

String SystemFolderSources::TempPath() {
  wchar_t buffer[MAX_PATH + 1];
  return FromWideBuffer(buffer, ::GetTempPathW(MAX_PATH + 1, buffer), MAX_PATH + 1);
}

String SystemFolderSources::Environment(const char* name) {
  wchar_t buffer[MAX_PATH + 1];
  const String wideName = AnsiToWide(name);
  // An unset variable, an empty one and a value too long for the buffer all give an empty string.
  return FromWideBuffer(buffer, ::GetEnvironmentVariableW(wideName.WideW(), buffer, MAX_PATH + 1), MAX_PATH + 1);
}

String SystemFolderSources::ExpandEnvironment(const String& text) {
  if (text.IsEmpty()) return String();
  const String wide = MarkedToWide(text);
  wchar_t buffer[2048];
  // An expansion to "C:\Temp" returns 8, of which 7 units are converted; a result over 2048 units
  // leaves the text unexpanded.
  const DWORD length = ::ExpandEnvironmentStringsW(wide.WideW(), buffer, 2048);
  // The count includes the terminator.
  if (length == 0 || length > 2048) return text;
  return WideToMarked(reinterpret_cast<const uint16_t*>(buffer), static_cast<int32_t>(length - 1));
}

// The qualified name reaches the free function; a plain IsWindowsNT() would find this member and
// call itself forever.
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
  // Without the open-only flag a missing fonts key is created.
  if (!key.Open(HKEY_LOCAL_MACHINE, String(FontsKeyPath()), 0, 0x2000F)) return false;
  return key.WriteText(name, fileName);
}

bool DeleteFontValue(const String& name) {
  RegistryKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, String(FontsKeyPath()), kRegOpenOnly, 0x3000F)) return false;
  // An absent value counts as success, but a missing key has already returned false above.
  return key.DeleteValue(name) != kRegDeleteFailed;
}

bool DisableFileSystemRedirection(void** previous) {
  using DisableFn = BOOL(WINAPI*)(PVOID*);
  // Looked up at run time because not every supported Windows has it; a direct import would keep
  // the program from starting there.
  static const DisableFn disable = Kernel32Function<DisableFn>("Wow64DisableWow64FsRedirection");
  if (disable == nullptr) {
    ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  return disable(previous) != FALSE;
}

// Takes the state that the disable call stored, and must run on the same thread, since redirection
// is a per-thread setting.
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
