// fakesigner: a stand-in for osslsigncode for Windows, so the Windows
// builder's signing can be followed under Wine. It appends its arguments,
// one a line (UTF-8), and "password=<first line of the -readpass file>" to
// the file named by FAKE_SIGNER_LOG, then copies -in to -out. Exit code 0,
// or 1 when an argument is missing or a file cannot be read or written.
#include "tests/tools/ToolCommon.h"

#include <string>

namespace {

std::string ReadFirstLine(const wchar_t* path) {
  lk::win::ScopedHandle file(
      ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) return "<unreadable>";
  char buffer[4096];
  DWORD got = 0;
  if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) return "<unreadable>";
  std::string text(buffer, got);
  return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t logName[MAX_PATH + 1] = {};
  if (::GetEnvironmentVariableW(L"FAKE_SIGNER_LOG", logName, MAX_PATH) == 0) return 1;
  std::string log;
  const wchar_t* in = nullptr;
  const wchar_t* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    log += tool::ToUtf8(argument) + "\n";
    if (i + 1 >= argc) continue;
    if (argument == L"-in") in = argv[i + 1];
    if (argument == L"-out") out = argv[i + 1];
    if (argument == L"-readpass") log += "password=" + ReadFirstLine(argv[i + 1]) + "\n";
  }
  lk::win::ScopedHandle file(
      ::CreateFileW(logName, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr));
  DWORD written = 0;
  if (file.Get() == INVALID_HANDLE_VALUE ||
      !::WriteFile(file.Get(), log.data(), static_cast<DWORD>(log.size()), &written, nullptr))
    return 1;
  if (in == nullptr || out == nullptr) return 1;
  return ::CopyFileW(in, out, FALSE) ? 0 : 1;
}
