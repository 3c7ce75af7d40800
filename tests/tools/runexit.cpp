// runexit: starts a program like runraw (exact command line from
// BRISOLT_RAW_CMDLINE) and prints its whole exit code on stdout, since the
// code Wine hands to Unix is cut to 8 bits (3010 arrives as 194). With
// BRISOLT_RUN_LIMITED=1 the program runs with a token in which the
// Administrators group is deny-only: as a user without administrator rights.
// Exit code: 0 when the program ran; 255 when it could not be started, 254
// when the restricted token could not be made (the reason goes to stderr).
#include "tests/tools/ToolCommon.h"

#include <vector>

int wmain() {
  DWORD size = ::GetEnvironmentVariableW(L"BRISOLT_RAW_CMDLINE", nullptr, 0);
  if (size == 0) {
    tool::Err("runexit: BRISOLT_RAW_CMDLINE is not set\n");
    return 255;
  }
  std::vector<wchar_t> commandLine(size + 1, L'\0');
  ::GetEnvironmentVariableW(L"BRISOLT_RAW_CMDLINE", commandLine.data(), size);

  wchar_t limitedFlag[4] = {};
  const bool limited = ::GetEnvironmentVariableW(L"BRISOLT_RUN_LIMITED", limitedFlag, 4) == 1 && limitedFlag[0] == L'1';
  HANDLE rawToken = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, &rawToken)) {
    tool::Err(tool::Format("runexit: OpenProcessToken failed, error %lu\n", ::GetLastError()));
    return 254;
  }
  lk::win::ScopedHandle token(rawToken);
  BYTE sidBuffer[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof sidBuffer;
  if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sidBuffer, &sidSize)) {
    tool::Err(tool::Format("runexit: CreateWellKnownSid failed, error %lu\n", ::GetLastError()));
    return 254;
  }
  SID_AND_ATTRIBUTES disabled = {reinterpret_cast<PSID>(sidBuffer), 0};
  HANDLE rawLimited = nullptr;
  if (!limited) {
    if (!::DuplicateTokenEx(token.Get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &rawLimited)) {
      tool::Err(tool::Format("runexit: DuplicateTokenEx failed, error %lu\n", ::GetLastError()));
      return 254;
    }
  } else if (!::CreateRestrictedToken(token.Get(), 0, 1, &disabled, 0, nullptr, 0, nullptr, &rawLimited)) {
    tool::Err(tool::Format("runexit: CreateRestrictedToken failed, error %lu\n", ::GetLastError()));
    return 254;
  }
  lk::win::ScopedHandle runToken(rawLimited);

  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessAsUserW(runToken.Get(), nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &si, &pi)) {
    tool::Err(tool::Format("runexit: CreateProcessAsUser failed, error %lu\n", ::GetLastError()));
    return 255;
  }
  lk::win::ScopedHandle process(pi.hProcess);
  lk::win::ScopedHandle thread(pi.hThread);
  ::WaitForSingleObject(process.Get(), INFINITE);
  DWORD code = 255;
  ::GetExitCodeProcess(process.Get(), &code);
  tool::Out(tool::Format("%lu\n", static_cast<unsigned long>(code)));
  return 0;
}
