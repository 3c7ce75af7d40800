// Owners for COM objects and strings, shared by every caller of a system
// COM server (shell links, the firewall). Include after core/win/WinApi.h
// and the server's own interface header.
#pragma once

#include "core/win/WinApi.h"

namespace lk::win {

/// Holds one reference to a COM interface and releases it when it goes out
/// of scope or is overwritten through Out().
template <typename T> class ComRef {
public:
  ComRef() = default;
  ComRef(const ComRef &) = delete;
  ComRef &operator=(const ComRef &) = delete;
  ~ComRef() { Reset(); }
  T *operator->() const { return p_; }
  T *Get() const { return p_; }
  T **Out() {
    Reset();
    return &p_;
  }
  void **OutVoid() { return reinterpret_cast<void **>(Out()); }
  void Reset() {
    if (p_ != nullptr)
      p_->Release();
    p_ = nullptr;
  }
  explicit operator bool() const { return p_ != nullptr; }

private:
  T *p_ = nullptr;
};

/// Keeps COM initialised on this thread (apartment-threaded) for the
/// lifetime of the object; uninitialises only if this object's call
/// succeeded, so nested scopes balance.
class ComScope {
public:
  ComScope() : initialised_(SUCCEEDED(::CoInitialize(nullptr))) {}
  ComScope(const ComScope &) = delete;
  ComScope &operator=(const ComScope &) = delete;
  ~ComScope() {
    if (initialised_)
      ::CoUninitialize();
  }

private:
  bool initialised_;
};

/// A BSTR made from a wide string and freed when it goes out of scope.
class ScopedBstr {
public:
  ScopedBstr(const wchar_t *wide, unsigned length)
      : b_(::SysAllocStringLen(wide, length)) {}
  ScopedBstr(const ScopedBstr &) = delete;
  ScopedBstr &operator=(const ScopedBstr &) = delete;
  ~ScopedBstr() { ::SysFreeString(b_); }
  BSTR Get() const { return b_; }

private:
  BSTR b_;
};

} // namespace lk::win
