// ANSI code page conversions through the system.
#include "core/MarkedText.h"
#include "core/win/WinApi.h"

namespace lk {

namespace {

// Asks for precomposed characters first; code pages that reject the flag
// (such as UTF-8) fail with ERROR_INVALID_FLAGS and are asked again without.
int MultiByteToWide(UINT codePage, const char* text, int length, wchar_t* out, int outUnits) {
  int n = ::MultiByteToWideChar(codePage, MB_PRECOMPOSED, text, length, out, outUnits);
  if (n == 0 && ::GetLastError() == ERROR_INVALID_FLAGS)
    n = ::MultiByteToWideChar(codePage, 0, text, length, out, outUnits);
  return n;
}

// Without best-fit mapping: a character the code page lacks becomes "?",
// never a look-alike such as a quote or a backslash. Code pages that reject
// the flags (UTF-8, some others) fail with ERROR_INVALID_FLAGS and have no
// best fit to turn off.
int WideToMultiByte(const wchar_t* w, int units, char* out, int outBytes) {
  int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w, units, out, outBytes, "?", nullptr);
  if (n == 0 && ::GetLastError() == ERROR_INVALID_FLAGS)
    n = ::WideCharToMultiByte(CP_ACP, 0, w, units, out, outBytes, nullptr, nullptr);
  return n;
}

}  // namespace

String AnsiToWide(const char* text, int32_t length) {
  String out;
  length = MeasureText(text, length);
  if (!text || length <= 0) return out;
  int units = MultiByteToWide(CP_ACP, text, length, nullptr, 0);
  if (units <= 0) return out;
  char* block = out.SetLength(units * 2);
  MultiByteToWide(CP_ACP, text, length, reinterpret_cast<wchar_t*>(block), units);
  return out;
}

bool WideToAnsi(const uint16_t* wide, int32_t units, String& ansi) {
  ansi.Clear();
  if (!wide || units <= 0) return true;
  const wchar_t* w = reinterpret_cast<const wchar_t*>(wide);
  int bytes = WideToMultiByte(w, units, nullptr, 0);
  if (bytes <= 0) return false;
  char* block = ansi.SetLength(bytes);
  WideToMultiByte(w, units, block, bytes);
  // Only the round trip proves the form exact: a replaced character is not
  // reported here, and the fallback path may still map best-fit.
  String back = AnsiToWide(ansi.c_str(), ansi.Length());
  if (back.WideLength() != units) return false;
  for (int32_t i = 0; i < units; ++i)
    if (back.Wide()[i] != wide[i]) return false;
  return true;
}

}  // namespace lk
