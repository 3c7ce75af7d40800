// clipboard: prints the clipboard's text, so end-to-end scripts can check
// what a program put there.
//
//   clipboard get     the text (CF_UNICODETEXT) as UTF-8, no line end added
//   clipboard clear   empties the clipboard
//
// Exit codes: 0 done, 1 no text on the clipboard, 2 bad usage, 3 the
// clipboard could not be opened.
#include "tests/tools/ToolCommon.h"

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const std::wstring command = argv[1];
  if (command != L"get" && command != L"clear") return 2;
  if (!::OpenClipboard(nullptr)) return 3;
  int code = 0;
  if (command == L"clear") {
    ::EmptyClipboard();
  } else {
    HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    const wchar_t* text = data != nullptr ? static_cast<const wchar_t*>(::GlobalLock(data)) : nullptr;
    if (text == nullptr) {
      code = 1;
    } else {
      const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
      std::string utf8(bytes > 0 ? static_cast<size_t>(bytes) : 1, '\0');
      ::WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], bytes, nullptr, nullptr);
      ::GlobalUnlock(data);
      DWORD written = 0;
      ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size() - 1), &written,
                  nullptr);
    }
  }
  ::CloseClipboard();
  return code;
}
