// The one place where Windows code includes the system headers.
//
// The engine targets Windows XP and later (5.1), so newer functions are
// looked up at run time; the lean settings keep the headers fast to compile
// and keep min/max macros out of the C++ code.
#pragma once

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0501
#endif
#ifndef WINVER
#define WINVER 0x0501
#endif
#ifndef _WIN32_IE
#define _WIN32_IE 0x0600
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

// Sockets and the internet functions serve the networking layer (net/win),
// netfw.h the firewall's interfaces; winsock2.h goes first, as it must
// precede windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wininet.h>
#include <shellapi.h>
#include <shlobj.h>
#include <objbase.h>
#include <commctrl.h>
#include <netfw.h>
// The crash report's module list.
#include <tlhelp32.h>
// The debugging interfaces clash with imagehlp.h, so only a file that walks
// stacks asks for them (it defines LK_WIN_DEBUG_HELP before any include).
#ifdef LK_WIN_DEBUG_HELP
#include <dbghelp.h>
#endif

#include <utility>

namespace lk::win {

/// Closes a kernel handle when it goes out of scope. Both null and
/// INVALID_HANDLE_VALUE mean "no handle".
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE h) : h_(h) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  ScopedHandle& operator=(ScopedHandle&& o) noexcept {
    if (this != &o) Reset(std::exchange(o.h_, nullptr));
    return *this;
  }
  ~ScopedHandle() { Reset(); }
  bool Valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return h_; }
  HANDLE Take() { return std::exchange(h_, nullptr); }
  void Reset(HANDLE h = nullptr) {
    if (Valid()) ::CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

/// Loads a DLL of the system folder by its full path, never through the
/// search order (core/win/SystemLibrary.cpp).
HMODULE LoadSystemLibrary(const char* name);

/// Frees a module loaded with LoadLibrary.
class ScopedLibrary {
 public:
  /// A DLL of the system folder, loaded by its full path.
  explicit ScopedLibrary(const char* name) : m_(LoadSystemLibrary(name)) {}
  ScopedLibrary(const ScopedLibrary&) = delete;
  ScopedLibrary& operator=(const ScopedLibrary&) = delete;
  ~ScopedLibrary() { if (m_) ::FreeLibrary(m_); }
  HMODULE Get() const { return m_; }
  explicit operator bool() const { return m_ != nullptr; }
  /// Looks up a function; null when the module or the function is missing.
  template <typename Fn>
  Fn Function(const char* name) const {
    return m_ ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(m_, name))) : nullptr;
  }

 private:
  HMODULE m_;
};

}  // namespace lk::win
