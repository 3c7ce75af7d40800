// A private folder under the system's temporary folder for one test, made
// with plain Win32 calls (not the code under test) and removed with all its
// content, read-only files included, when the test ends.
#pragma once

#include <cstdio>
#include <string>

#include "core/String.h"
#include "core/win/WinApi.h"

namespace lk::test {

inline void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring child = path + L"\\" + name;
      ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        ::DeleteFileW(child.c_str());
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(path.c_str());
}

/// Writes bytes to a new file (replacing an old one); false on failure.
inline bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  bool ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
  ::CloseHandle(h);
  return ok;
}

/// The whole content of a file, or "<missing>".
inline std::string ReadWholeFile(const std::wstring& path) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  ::CloseHandle(h);
  return bytes;
}

class TempFolder {
 public:
  TempFolder() {
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH, temp);
    wchar_t name[64];
    std::swprintf(name, 64, L"lkfile-%lu-%lu-%u", ::GetCurrentProcessId(), ::GetTickCount(), ++counter);
    wide_ = std::wstring(temp) + name;
    ::CreateDirectoryW(wide_.c_str(), nullptr);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() { RemoveTree(wide_); }

  const std::wstring& Wide() const { return wide_; }
  /// The folder as a narrow path (the temporary folder is ASCII in the test
  /// prefixes).
  String Narrow() const { return Narrow(L""); }
  /// A path below the folder ("a\\b.txt"), narrow.
  String Narrow(const std::wstring& relative) const {
    std::wstring full = relative.empty() ? wide_ : wide_ + L"\\" + relative;
    std::string text(full.begin(), full.end());
    return String(text.c_str());
  }
  std::wstring WideOf(const std::wstring& relative) const { return wide_ + L"\\" + relative; }

 private:
  std::wstring wide_;
};

}  // namespace lk::test
