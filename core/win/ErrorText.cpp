#include "core/win/ErrorText.h"

#include "core/win/WinApi.h"

namespace lk::win {

String SystemErrorText(uint32_t code) {
  switch (code) {
    case 0:
      return String();
    // 1124 is what the process layer reports for a fault inside a system
    // call; the system's own text for it would mislead.
    case 1124:
      return String("Unknown");
    // The system text for 86 ("The specified network password is not
    // correct.") reads oddly in an installer.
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
