#include "core/win/Drawing.h"

#include "core/MarkedText.h"

namespace lk::win {

namespace {

using GradientFillFn = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

// The system's gradient function; looked up on first use, never unloaded.
GradientFillFn SystemGradientFill() {
  static bool looked = false;
  static GradientFillFn function = nullptr;
  if (!looked) {
    looked = true;
    HMODULE module = ::LoadLibraryA("msimg32.dll");
    if (module != nullptr)
      function = reinterpret_cast<GradientFillFn>(reinterpret_cast<void*>(::GetProcAddress(module, "GradientFill")));
  }
  return function;
}

void FillSolid(HDC dc, const RECT& r, uint32_t colour) {
  ScopedGdi<HBRUSH> brush(::CreateSolidBrush(colour & 0xFFFFFFu));
  if (brush) ::FillRect(dc, &r, brush.Get());
}

int CALLBACK CountFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM seen) {
  *reinterpret_cast<int*>(seen) += 1;
  return 0;  // one font of the face is enough
}

// The answers so far: the installer asks for a handful of names (title,
// copyright), so a short list searched in order is the whole cache. It
// lives until the process ends and needs no destructor.
struct FontAnswer {
  wchar_t Name[32];
  bool Installed;
};
constexpr int kFontCacheSize = 16;
FontAnswer g_fontAnswers[kFontCacheSize];
int g_fontAnswerCount = 0;

const FontAnswer* CachedFont(const wchar_t* name) {
  for (int i = 0; i < g_fontAnswerCount; ++i)
    if (::lstrcmpW(g_fontAnswers[i].Name, name) == 0) return &g_fontAnswers[i];
  return nullptr;
}

}  // namespace

bool GradientFillBands(HDC dc, const Rect& rect, uint32_t top, uint32_t bottom) {
  const GradientBands plan = PlanGradientBands(rect.Height());
  for (int32_t i = 0; i < plan.Count; ++i) {
    RECT band{rect.Left, rect.Top + i * plan.BandHeight, rect.Right + 1, rect.Top + (i + 1) * plan.BandHeight};
    if (band.bottom > rect.Bottom + 1) band.bottom = rect.Bottom + 1;
    FillSolid(dc, band, GradientBandColour(top, bottom, i, plan.Count));
  }
  return true;
}

bool GradientFill(HDC dc, const Rect& rect, uint32_t top, uint32_t bottom) {
  GradientFillFn function = SystemGradientFill();
  if (function != nullptr) {
    TRIVERTEX vertices[2] = {};
    vertices[0].x = rect.Left;
    vertices[0].y = rect.Top;
    vertices[0].Red = WidenChannel(top, 0);
    vertices[0].Green = WidenChannel(top, 8);
    vertices[0].Blue = WidenChannel(top, 16);
    vertices[1].x = rect.Right + 1;
    vertices[1].y = rect.Bottom + 1;
    vertices[1].Red = WidenChannel(bottom, 0);
    vertices[1].Green = WidenChannel(bottom, 8);
    vertices[1].Blue = WidenChannel(bottom, 16);
    GRADIENT_RECT mesh = {0, 1};
    if (function(dc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V)) return true;
  }
  return GradientFillBands(dc, rect, top, bottom);
}

bool IsFontInstalled(const String& name) {
  LOGFONTW font = {};
  font.lfCharSet = DEFAULT_CHARSET;
  const String wide = MarkedToWide(name);
  // The first 31 characters, lower-cased, are the key and the face name.
  const int32_t units = wide.WideLength() > 31 ? 31 : wide.WideLength();
  for (int32_t i = 0; i < units; ++i) font.lfFaceName[i] = static_cast<wchar_t>(wide.Wide()[i]);
  ::CharLowerW(font.lfFaceName);
  if (const FontAnswer* known = CachedFont(font.lfFaceName)) return known->Installed;
  int seen = 0;
  HDC screen = ::GetDC(nullptr);
  if (screen != nullptr) {
    ::EnumFontFamiliesExW(screen, &font, CountFont, reinterpret_cast<LPARAM>(&seen), 0);
    ::ReleaseDC(nullptr, screen);
  }
  const bool installed = seen > 0;
  if (g_fontAnswerCount < kFontCacheSize) {
    FontAnswer& answer = g_fontAnswers[g_fontAnswerCount++];
    ::lstrcpynW(answer.Name, font.lfFaceName, 32);
    answer.Installed = installed;
  }
  return installed;
}

String ChooseFont(const String& list, bool* italic) {
  if (italic != nullptr) *italic = false;
  int32_t start = 0;
  while (start <= list.Length()) {
    int32_t comma = list.FindByte(',', start);
    if (comma < 0) comma = list.Length();
    String name(list.c_str() + start, comma - start);
    name.Trim(" \t\r\n");
    start = comma + 1;
    if (name.IsEmpty()) continue;
    if (IsFontInstalled(name)) return name;
    // "Cambria Bold Italic" names a style of the face "Cambria": the style
    // words are no part of any face name the system enumerates.
    bool styled = false;
    for (const char* word : {" Italic", " Bold"}) {
      if (!name.EndsWith(word, true)) continue;
      name.RemoveLast(static_cast<int32_t>(lstrlenA(word)));
      if (word[1] == 'I' && italic != nullptr) styled = true;
    }
    if (name.EndsWith(" Bold", true)) name.RemoveLast(5);
    if (!name.IsEmpty() && IsFontInstalled(name)) {
      if (italic != nullptr) *italic = styled;
      return name;
    }
  }
  return String("Arial");
}

}  // namespace lk::win
