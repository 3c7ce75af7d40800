// runraw: starts a program with an exact Windows command line and returns its
// exit code. Wine builds the command line of a program from Unix arguments
// and quotes every argument that holds a space or a quote, so a command line
// such as  /d:"C:\Program Files\App" x  cannot be passed through argv; the
// environment passes it unchanged.
//
//   BRISOLT_RAW_CMDLINE='"C:\path\prog.exe" /a /d:"C:\x y"' runraw
//
// The first token of the command line names the program, as for
// CreateProcess without an application name, unless BRISOLT_RAW_PROGRAM
// names another one (a program started with a command line naming another). Exit code: the program's own;
// 255 when it could not be started (the reason goes to stderr).
#include "tests/tools/ToolCommon.h"

#include <vector>

int wmain() {
  DWORD size = ::GetEnvironmentVariableW(L"BRISOLT_RAW_CMDLINE", nullptr, 0);
  if (size == 0) {
    tool::Err("runraw: BRISOLT_RAW_CMDLINE is not set\n");
    return 255;
  }
  // CreateProcessW may write into the command line buffer, so it is a copy.
  std::vector<wchar_t> commandLine(size + 1, L'\0');
  ::GetEnvironmentVariableW(L"BRISOLT_RAW_CMDLINE", commandLine.data(), size);

  std::vector<wchar_t> program;
  if (DWORD n = ::GetEnvironmentVariableW(L"BRISOLT_RAW_PROGRAM", nullptr, 0)) {
    program.assign(n + 1, L'\0');
    ::GetEnvironmentVariableW(L"BRISOLT_RAW_PROGRAM", program.data(), n);
  }

  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessW(program.empty() ? nullptr : program.data(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
    tool::Err(tool::Format("runraw: CreateProcess failed, error %lu\n",
                           static_cast<unsigned long>(::GetLastError())));
    return 255;
  }
  lk::win::ScopedHandle process(pi.hProcess);
  lk::win::ScopedHandle thread(pi.hThread);
  ::WaitForSingleObject(process.Get(), INFINITE);
  DWORD code = 255;
  ::GetExitCodeProcess(process.Get(), &code);
  return static_cast<int>(code);
}
