// Drawing helpers of the installer's windows: the vertical two-colour
// gradient (the system's GradientFill when msimg32 has it, bands otherwise),
// the choice of the first installed font of a list, and RAII holders of GDI
// objects and device contexts.
#pragma once

#include <utility>

#include "core/String.h"
#include "core/WindowGeometry.h"
#include "core/win/WinApi.h"

namespace lk::win {

/// Deletes a GDI object (font, bitmap, brush, pen) when it goes out of scope.
template <typename T>
class ScopedGdi {
 public:
  ScopedGdi() = default;
  explicit ScopedGdi(T object) : object_(object) {}
  ScopedGdi(const ScopedGdi&) = delete;
  ScopedGdi& operator=(const ScopedGdi&) = delete;
  ScopedGdi(ScopedGdi&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ScopedGdi& operator=(ScopedGdi&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  ~ScopedGdi() { Reset(); }
  T Get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void Reset(T object = nullptr) {
    if (object_ != nullptr) ::DeleteObject(object_);
    object_ = object;
  }

 private:
  T object_ = nullptr;
};

/// A memory device context compatible with another, deleted at scope end.
class ScopedMemoryDC {
 public:
  explicit ScopedMemoryDC(HDC compatible) : dc_(::CreateCompatibleDC(compatible)) {}
  ScopedMemoryDC(const ScopedMemoryDC&) = delete;
  ScopedMemoryDC& operator=(const ScopedMemoryDC&) = delete;
  ~ScopedMemoryDC() {
    if (dc_ != nullptr) ::DeleteDC(dc_);
  }
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

/// Selects an object into a device context and selects the old one back.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(::SelectObject(dc, object)) {}
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;
  ~ScopedSelect() {
    if (old_ != nullptr && old_ != HGDI_ERROR) ::SelectObject(dc_, old_);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

/// Fills `rect` with a vertical gradient from `top` to `bottom`
/// (0x00BBGGRR): through msimg32's GradientFill (looked up once per
/// process) when it is there and succeeds, else in bands.
bool GradientFill(HDC dc, const Rect& rect, uint32_t top, uint32_t bottom);
/// The band fallback alone (also the path taken without msimg32).
bool GradientFillBands(HDC dc, const Rect& rect, uint32_t top, uint32_t bottom);

/// The first installed font of a comma-separated list of face names (each
/// trimmed); "Arial" when none is installed. A name that is not installed
/// as it stands but ends in " Bold", " Italic" or " Bold Italic" counts as
/// that style of its face; `italic` reports an italic choice.
String ChooseFont(const String& list, bool* italic = nullptr);

/// True when the screen has a font of this face name (first 31 characters,
/// letter case ignored) in the default character set; the answers for up
/// to 16 names are kept for the process.
bool IsFontInstalled(const String& name);

}  // namespace lk::win
