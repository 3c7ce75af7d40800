// Shared helpers of the test tools (uidriver, regcheck, filelist): UTF-8
// output on the standard handles, escaping of texts so that every value is
// one exact, comparable line, and argument parsing.
#pragma once

#include "core/win/WinApi.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace tool {

/// Converts UTF-16 to UTF-8.
inline std::string ToUtf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
  return s;
}

/// Writes bytes unchanged to a standard handle. WriteFile, not the C runtime,
/// so no code-page or newline translation happens on the way to the pipe.
inline void WriteRaw(DWORD which, const std::string& s) {
  HANDLE h = ::GetStdHandle(which);
  size_t done = 0;
  while (done < s.size()) {
    DWORD wrote = 0;
    if (!::WriteFile(h, s.data() + done, static_cast<DWORD>(s.size() - done), &wrote, nullptr) ||
        wrote == 0)
      return;
    done += wrote;
  }
}

inline void Out(const std::string& s) { WriteRaw(STD_OUTPUT_HANDLE, s); }
inline void Err(const std::string& s) { WriteRaw(STD_ERROR_HANDLE, s); }

/// Escapes a text for one-line output: backslash, CR, LF, tab and the other
/// control characters become \\ \r \n \t \xNN; the rest is UTF-8.
/// Paths pass keepBackslash, since a backslash there is only ever a
/// separator and names cannot hold the characters that would be ambiguous.
inline std::string Escape(const std::wstring& w, bool keepBackslash = false) {
  std::wstring e;
  for (wchar_t c : w) {
    switch (c) {
      case L'\\':
        e += keepBackslash ? L"\\" : L"\\\\";
        break;
      case L'\r': e += L"\\r"; break;
      case L'\n': e += L"\\n"; break;
      case L'\t': e += L"\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          wchar_t buf[8];
          std::swprintf(buf, 8, L"\\x%02X", static_cast<unsigned>(c));
          e += buf;
        } else {
          e += c;
        }
    }
  }
  return ToUtf8(e);
}

/// Parses a number given in decimal or with a 0x prefix; false when the text
/// is not a whole number.
inline bool ParseNumber(const wchar_t* text, long long& value) {
  if (!text || !*text) return false;
  wchar_t* end = nullptr;
  value = std::wcstoll(text, &end, 0);
  return end && *end == L'\0';
}

/// Formats the way printf would, as UTF-8.
template <typename... Args>
std::string Format(const char* fmt, Args... args) {
  int n = std::snprintf(nullptr, 0, fmt, args...);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), fmt, args...);
  s.resize(static_cast<size_t>(n));
  return s;
}

}  // namespace tool
