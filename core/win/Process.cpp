#include "core/win/Process.h"

#include "core/MarkedText.h"
#include "core/win/ErrorText.h"
#include "core/win/SystemFolders.h"

namespace lk::win {

namespace {

DWORD CreationFlags(uint32_t flags) {
  DWORD creation = (flags & kRunNewConsole) ? CREATE_NEW_CONSOLE : 0;
  // One priority class only: the system refuses a combination.
  if (flags & kRunHighPriority) {
    creation |= HIGH_PRIORITY_CLASS;
  } else if (flags & kRunIdlePriority) {
    creation |= IDLE_PRIORITY_CLASS;
  } else {
    creation |= NORMAL_PRIORITY_CLASS;
  }
  return creation;
}

void SetShowWindow(uint32_t flags, STARTUPINFOA& startup) {
  WORD show;
  if (flags & kRunMaximized) {
    show = SW_SHOWMAXIMIZED;
  } else if (flags & kRunMinimized) {
    show = SW_SHOWMINIMIZED;
  } else if (flags & kRunHidden) {
    show = SW_HIDE;
  } else {
    return;
  }
  startup.dwFlags |= STARTF_USESHOWWINDOW;
  startup.wShowWindow = show;
}

bool IsFolder(const String& path) {
  const DWORD attributes = IsMarkedText(path) ? ::GetFileAttributesW(MarkedToWide(path).WideW())
                                              : ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void DispatchPendingMessages() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Leave the quit request for the loop that owns it.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

// Waits for the process, optionally keeping the caller's windows alive.
void WaitForProcess(HANDLE process, bool pumpMessages) {
  if (!pumpMessages) {
    ::WaitForSingleObject(process, INFINITE);
    return;
  }
  while (::WaitForSingleObject(process, 75) == WAIT_TIMEOUT) DispatchPendingMessages();
}

}  // namespace

String ProgramOfCommandLine(const String& commandLine) {
  // The "|" of a marked Unicode line comes before any quote; the program
  // keeps it, being UTF-8 too.
  const bool marked = IsMarkedText(commandLine);
  String line = marked ? String(commandLine.c_str() + 1, commandLine.Length() - 1) : commandLine;
  line.TrimLeading();
  String program;
  if (line.BeginsWith('"')) {
    const int32_t close = line.FindByte('"', 1);
    program = close < 0 ? String(line.c_str() + 1, line.Length() - 1) : String(line.c_str() + 1, close - 1);
  } else {
    const int32_t space = line.FindFirstOf(" \t");
    program = space < 0 ? line : String(line.c_str(), space);
  }
  if (marked && !program.IsEmpty()) program.Insert(0, "|", 1);
  return program;
}

uint32_t RunProcess(const String& commandLine, uint32_t flags, const String& workingFolder) {
  ::SetLastError(ERROR_SUCCESS);
  if (commandLine.IsEmpty()) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return kRunNotStarted;
  }
  String folder = workingFolder;
  if (folder.IsEmpty() && (flags & kRunInProgramFolder)) {
    const String program = ProgramOfCommandLine(commandLine);
    const int32_t slash = program.FindByteReverse('\\');
    if (slash > 0) {
      String programFolder(program.c_str(), slash);
      // "c:" alone would mean that drive's current folder, not its root.
      if (programFolder.EndsWith(':')) programFolder.AppendChar('\\');
      if (IsFolder(programFolder)) folder = programFolder;
    }
  }

  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  SetShowWindow(flags, startup);
  PROCESS_INFORMATION info = {};
  const BOOL inherit = (flags & kRunInheritHandles) ? TRUE : FALSE;
  BOOL created;
  if (IsMarkedText(commandLine) || IsMarkedText(folder)) {
    STARTUPINFOW wideStartup = {};
    wideStartup.cb = sizeof(wideStartup);
    wideStartup.dwFlags = startup.dwFlags;
    wideStartup.wShowWindow = startup.wShowWindow;
    String line = MarkedToWide(commandLine);
    const String wideFolder = MarkedToWide(folder);
    created = ::CreateProcessW(nullptr, reinterpret_cast<LPWSTR>(line.Data()), nullptr, nullptr, inherit,
                               CreationFlags(flags), nullptr, folder.IsEmpty() ? nullptr : wideFolder.WideW(),
                               &wideStartup, &info);
  } else {
    // CreateProcess may write into the command line, so it gets a copy.
    String line = commandLine;
    created = ::CreateProcessA(nullptr, line.Data(), nullptr, nullptr, inherit, CreationFlags(flags), nullptr,
                               folder.IsEmpty() ? nullptr : folder.c_str(), &startup, &info);
  }
  if (!created) {
    const DWORD error = ::GetLastError();
    if (flags & kRunErrorBox) {
      const String text = String("Unable to create process:\r\n") + SystemErrorText(error);
      ::MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONERROR);
    }
    ::SetLastError(error);
    return kRunNotStarted;
  }
  ScopedHandle process(info.hProcess);
  ScopedHandle thread(info.hThread);
  if (!(flags & kRunWait)) return kRunNoExitCode;

  WaitForProcess(process.Get(), (flags & kRunPumpMessages) != 0);
  DWORD exitCode = 0;
  if (!::GetExitCodeProcess(process.Get(), &exitCode)) return kRunNoExitCode;
  return exitCode;
}

String CommandInterpreter() {
  char buffer[MAX_PATH + 1];
  const DWORD length = ::ExpandEnvironmentStringsA("%comspec%", buffer, sizeof(buffer));
  // An unset variable stays unexpanded, which is no program name either.
  if (length <= 1 || length > sizeof(buffer) || buffer[0] == '%') {
    // Not by its bare name: that would be looked up in the current folder first.
    const String path = SystemProgramPath("cmd.exe");
    return path.IsEmpty() ? String("cmd.exe") : path;
  }
  return String(buffer, static_cast<int32_t>(length - 1));
}

bool SetCurrentFolder(const String& path) {
  if (IsMarkedText(path)) return ::SetCurrentDirectoryW(MarkedToWide(path).WideW()) != FALSE;
  return ::SetCurrentDirectoryA(path.c_str()) != FALSE;
}

bool ShellOpen(const String& file, const String& parameters, const String& folder, const String& verb, int show) {
  if (file.IsEmpty()) {
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // A marked Unicode path (or parameter text) cannot pass through the ANSI
  // call; then every argument goes through the wide one.
  const bool wide = IsMarkedText(file) || IsMarkedText(parameters) || IsMarkedText(folder);
  auto execute = [&](const String& v) {
    ::SetLastError(ERROR_SUCCESS);
    HINSTANCE result;
    if (wide) {
      const String wideFile = MarkedToWide(file), wideParameters = MarkedToWide(parameters),
                   wideFolder = MarkedToWide(folder), wideVerb = MarkedToWide(v);
      result = ::ShellExecuteW(nullptr, v.IsEmpty() ? nullptr : wideVerb.WideW(), wideFile.WideW(),
                               parameters.IsEmpty() ? nullptr : wideParameters.WideW(),
                               folder.IsEmpty() ? nullptr : wideFolder.WideW(), show);
    } else {
      result = ::ShellExecuteA(nullptr, v.IsEmpty() ? nullptr : v.c_str(), file.c_str(),
                               parameters.IsEmpty() ? nullptr : parameters.c_str(),
                               folder.IsEmpty() ? nullptr : folder.c_str(), show);
    }
    return reinterpret_cast<INT_PTR>(result);
  };
  INT_PTR result = execute(verb);
  if (result == SE_ERR_ACCESSDENIED && (verb.IsEmpty() || verb.EqualsIgnoreCase("open"))) {
    result = execute(String("runas"));
  }
  if (result > 32) return true;
  // The small results of ShellExecute are system error codes (2, 3, 5, 8,
  // 11); keep a more precise last error when the shell set one.
  if (::GetLastError() == ERROR_SUCCESS) ::SetLastError(static_cast<DWORD>(result));
  return false;
}

}  // namespace lk::win
