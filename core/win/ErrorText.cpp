#include "core/win/ErrorText.h"

#include "core/win/WinApi.h"

namespace lk::win {

String SystemErrorText(uint32_t code) {
  // Fixed texts for the codes the library and the installer report
  // themselves (1124 marks a fault caught inside a system call, 86 a wrong
  // password), so they read the same on every system language.
  switch (code) {
    case 0:
      return String();
    case 1124:
      return String("Unknown");
    case ERROR_INVALID_PASSWORD:
      return String("Incorrect password.");
    default:
      break;
  }
  char buffer[1024];
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                        buffer, sizeof(buffer), nullptr);
  String text(buffer, static_cast<int32_t>(length));
  text.TrimTrailing();
  return text;
}

String LastErrorText() {
  const DWORD code = ::GetLastError();
  String text = SystemErrorText(code);
  ::SetLastError(code);
  return text;
}

}  // namespace lk::win
