// filelocker PATH [SECONDS]
//
// Opens PATH (creating it when missing) without sharing, so that any other
// open meets a sharing violation, prints "locked" and a line end, then holds
// the file until its standard input is closed or SECONDS (default 60) pass.
// Tests start it to stand for another application that keeps a file open.
#include "tests/tools/ToolCommon.h"

namespace {

DWORD WINAPI WaitForStdinClose(void*) {
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  char byte;
  DWORD got = 0;
  // Any input is ignored; the end of input (or a broken pipe) ends the wait.
  while (::ReadFile(in, &byte, 1, &got, nullptr) && got > 0) {
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    tool::Err("usage: filelocker PATH [SECONDS]\n");
    return 2;
  }
  DWORD seconds = argc > 2 ? static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) : 60;
  HANDLE file = ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    tool::Err("filelocker: cannot open the file\n");
    return 1;
  }
  tool::Out("locked\n");
  HANDLE waiter = ::CreateThread(nullptr, 0, WaitForStdinClose, nullptr, 0, nullptr);
  if (waiter) {
    ::WaitForSingleObject(waiter, seconds * 1000);
    ::CloseHandle(waiter);
  } else {
    ::Sleep(seconds * 1000);
  }
  ::CloseHandle(file);
  return 0;
}
