#include "installer/win/wizard/InstallerWindow.h"

#include "core/Fatal.h"
#include "core/MarkedText.h"
#include "core/WindowGeometry.h"
#include "core/win/Drawing.h"
#include "core/win/ErrorText.h"
#include "core/win/Window.h"
#include "installer/OptionBits.h"
#include "installer/win/EngineState.h"

namespace sea::win {

namespace {

// Point sizes for a configured size factor of 1. A TitleSize of 1.5 asks for 1.5 * 26 = 39 points.
constexpr double kTitlePoints = 26;
constexpr double kCopyrightPoints = 16;
// A title asked for at more than this many points starts shrinking from
// here: no screen is wide enough for a larger one.
constexpr double kLargestTextPoints = 400;

// Set at the first failed gradient, so that later paints go straight to the solid colour.
bool g_gradientFailed = false;
bool g_classRegistered = false;

// The background bitmap, built from the configuration once: the picture
// and, with a transparent palette index, the mask and the picture with the
// transparent entry made black.
struct Background {
  // Says that building was attempted, not that it succeeded. A rejected bitmap leaves Picture
  // empty and is not examined again at each paint.
  bool Built = false;
  lk::win::ScopedGdi<HBITMAP> Picture;
  lk::win::ScopedGdi<HBITMAP> Mask;
  int32_t Width = 0;
  int32_t Height = 0;
};

Background& TheBackground() {
  static Background background;
  return background;
}

// The bitmap file of the configuration, checked so that no field points
// outside the data: an uncompressed bitmap of 1 to 32 bits per pixel.
const BITMAPINFOHEADER* CheckedBitmapHeader(const lk::String& file, const uint8_t** bits) {
  const int32_t length = file.Length();
  // Both headers must fit before any of their fields is read.
  if (length < static_cast<int32_t>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))) return nullptr;
  const uint8_t* data = file.Bytes();
  if (data[0] != 'B' || data[1] != 'M') return nullptr;
  BITMAPFILEHEADER fileHeader;
  memcpy(&fileHeader, data, sizeof fileHeader);
  const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(data + sizeof(BITMAPFILEHEADER));
  // A negative height marks a bitmap stored from the top row down, so it is allowed within the
  // same limit. The limits also keep the size calculations below small, and the non-zero
  // dimensions let the tiling loops advance.
  if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biWidth <= 0 || header->biHeight == 0 ||
      header->biWidth > 16384 || header->biHeight > 16384 || header->biHeight < -16384 || header->biPlanes != 1)
    return nullptr;
  if (header->biCompression != BI_RGB) return nullptr;
  const int bpp = header->biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
  // A zero colour count in a bitmap with a palette means the full palette, for example 16 entries
  // at 4 bits per pixel. More than 256 is refused because the palette arrays used later have 256
  // places.
  uint32_t colours = bpp <= 8 ? (header->biClrUsed != 0 ? header->biClrUsed : (1u << bpp)) : header->biClrUsed;
  if (colours > 256) return nullptr;
  // For a 40-byte header with 256 colours this is 14 + 40 + 1024 = 1078, the first offset at which
  // pixels may begin.
  const int64_t paletteEnd = static_cast<int64_t>(sizeof(BITMAPFILEHEADER)) + header->biSize + colours * 4;
  if (paletteEnd > length || fileHeader.bfOffBits < paletteEnd) return nullptr;
  // Bitmap rows are padded to multiples of 4 bytes. A width of 10 at 24 bits gives (240 + 31) / 32
  // = 8 units, hence 32 bytes for 30 bytes of pixels.
  const int64_t stride = ((static_cast<int64_t>(header->biWidth) * bpp + 31) / 32) * 4;
  const int64_t rows = header->biHeight < 0 ? -static_cast<int64_t>(header->biHeight) : header->biHeight;
  if (static_cast<int64_t>(fileHeader.bfOffBits) + stride * rows > length) return nullptr;
  *bits = data + fileHeader.bfOffBits;
  // The header and the pixel pointer both refer to the bytes of the string passed in, so they are
  // valid only while that string is alive and unchanged.
  return header;
}

HBITMAP BitmapWithPalette(HDC dc, const BITMAPINFOHEADER* header, const uint8_t* bits, const RGBQUAD* palette,
                          uint32_t colours) {
  // A copy of the header and palette, so the palette can be changed.
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Palette[256];
  } info = {};
  info.Header = *header;
  // Only the basic header is copied, even from a file with a longer one. The size must say so,
  // because Windows looks for the palette directly behind the header.
  info.Header.biSize = sizeof(BITMAPINFOHEADER);
  info.Header.biClrUsed = colours;
  for (uint32_t i = 0; i < colours; ++i) info.Palette[i] = palette[i];
  return ::CreateDIBitmap(dc, &info.Header, CBM_INIT, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
}

void BuildBackground(HDC dc, const SetupConfig& config) {
  Background& background = TheBackground();
  background.Built = true;
  const uint8_t* bits = nullptr;
  const BITMAPINFOHEADER* header = CheckedBitmapHeader(config.Bitmap, &bits);
  if (header == nullptr) return;
  background.Width = header->biWidth;
  background.Height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  // The palette follows the header's own stated size, which may be larger than BITMAPINFOHEADER.
  const RGBQUAD* palette =
      reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) + header->biSize);
  const uint32_t colours =
      header->biBitCount <= 8 ? (header->biClrUsed != 0 ? header->biClrUsed : (1u << header->biBitCount)) : 0;
  const int32_t transparent = config.BitmapTPI;
  // Bitmaps above 8 bits have no palette entry to make transparent, and a negative or too large
  // index asks for no transparency. Mask then stays empty and the picture is copied opaquely. The
  // negative test comes before the cast, which would turn -1 into a huge number.
  if (colours == 0 || transparent < 0 || static_cast<uint32_t>(transparent) >= colours) {
    RGBQUAD copy[256] = {};
    for (uint32_t i = 0; i < colours; ++i) copy[i] = palette[i];
    background.Picture.Reset(BitmapWithPalette(dc, header, bits, copy, colours));
    return;
  }
  // The mask: white where the transparent index is, black elsewhere; the
  // picture: the transparent entry black, so OR leaves the background.
  RGBQUAD maskPalette[256] = {};
  maskPalette[transparent] = RGBQUAD{255, 255, 255, 0};
  RGBQUAD picturePalette[256] = {};
  for (uint32_t i = 0; i < colours; ++i) picturePalette[i] = palette[i];
  picturePalette[transparent] = RGBQUAD{0, 0, 0, 0};
  background.Mask.Reset(BitmapWithPalette(dc, header, bits, maskPalette, colours));
  background.Picture.Reset(BitmapWithPalette(dc, header, bits, picturePalette, colours));
}

void DrawBackgroundBitmap(HDC dc, const RECT& client, const SetupConfig& config) {
  Background& background = TheBackground();
  if (!background.Built) BuildBackground(dc, config);
  if (!background.Picture || config.BitmapSize <= 0) return;
  lk::win::ScopedMemoryDC source(dc);
  if (source.Get() == nullptr) return;
  const int32_t width = client.right - client.left;
  const int32_t height = client.bottom - client.top;
  auto blit = [&](int x, int y, int w, int h) {
    ::SetStretchBltMode(dc, COLORONCOLOR);
    // Transparency takes two passes. AND with the mask keeps the background where the mask is
    // white and blackens the rest; OR then adds the picture, whose transparent entry is black and
    // so changes nothing. COLORONCOLOR drops pixels instead of blending them, which keeps the mask
    // purely black and white when scaled down.
    if (background.Mask) {
      lk::win::ScopedSelect mask(source.Get(), background.Mask.Get());
      ::StretchBlt(dc, x, y, w, h, source.Get(), 0, 0, background.Width, background.Height, SRCAND);
    }
    lk::win::ScopedSelect picture(source.Get(), background.Picture.Get());
    ::StretchBlt(dc, x, y, w, h, source.Get(), 0, 0, background.Width, background.Height,
                 background.Mask ? SRCPAINT : SRCCOPY);
  };
  // Mode 3 tiles the picture at its natural size from the top left corner. An 800-pixel picture in
  // a 1920-pixel window starts at 0, 800 and 1600, the last copy being cut off at the edge.
  if (config.StretchMode == 3) {
    for (int y = 0; y < height; y += background.Height)
      for (int x = 0; x < width; x += background.Width) blit(x, y, background.Width, background.Height);
    return;
  }
  const lk::Rect target =
      lk::BitmapTarget(width, height, background.Width, background.Height, config.BitmapSize, config.StretchMode);
  if (target.Width() <= 0 || target.Height() <= 0) return;
  blit(target.Left, target.Top, target.Width(), target.Height());
}

void PaintBackground(HWND window, HDC dc) {
  const SetupConfig& config = GlobalSetupConfig();
  RECT client;
  ::GetClientRect(window, &client);
  // Client rectangles exclude their right and bottom edges, while this one names the last pixel: a
  // client width of 1920 gives 1919.
  const lk::Rect area{client.left, client.top, client.right - 1, client.bottom - 1};
  const uint32_t top = config.TopColor & 0xFFFFFFu;
  const uint32_t bottom = config.BottomColor & 0xFFFFFFu;
  // The solid fill uses the top colour alone. It serves the single-colour setting and also
  // replaces a gradient that just failed, so the window is never left unfilled.
  bool solid = config.MonoColor || g_gradientFailed;
  if (!solid && !lk::win::GradientFill(dc, area, top, bottom)) {
    g_gradientFailed = true;
    solid = true;
  }
  if (solid) {
    lk::win::ScopedGdi<HBRUSH> brush(::CreateSolidBrush(top));
    ::FillRect(dc, &client, brush.Get());
  }
  if (!config.Bitmap.IsEmpty()) DrawBackgroundBitmap(dc, client, config);
}

HFONT MakeFont(const lk::String& face, bool italic, double points, int dpi) {
  LOGFONTW look = {};
  // A negative height asks for the character height without internal leading. At 96 dpi, 26 points
  // give 96 * 26 / 72 = 34.67, cut to 34 and stored as -34.
  look.lfHeight = -static_cast<LONG>(dpi * points / 72);
  look.lfWeight = FW_HEAVY;
  look.lfItalic = italic ? TRUE : FALSE;
  look.lfCharSet = DEFAULT_CHARSET;
  look.lfQuality = ANTIALIASED_QUALITY;
  const lk::String wide = lk::MarkedToWide(face);
  // At most LF_FACESIZE - 1 units are copied; the zeroed structure supplies the terminator.
  for (int32_t i = 0; i < wide.WideLength() && i < LF_FACESIZE - 1; ++i)
    look.lfFaceName[i] = static_cast<wchar_t>(wide.Wide()[i]);
  return ::CreateFontIndirectW(&look);
}

void DrawWindowText(HDC dc, const RECT& client, const lk::String& text, const lk::String& fonts, double size,
                    uint32_t colour, int position, int shadow) {
  if (text.IsEmpty() || position == 0) return;
  // Written this way round, the test also turns away a size that is not a number.
  if (!(size > 0)) return;
  const int32_t width = client.right - client.left;
  const int32_t height = client.bottom - client.top;
  const lk::String wide = lk::MarkedToWide(text);
  bool italic = false;
  const lk::String face = lk::win::ChooseFont(fonts, &italic);
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  if (size > kLargestTextPoints) size = kLargestTextPoints;
  lk::win::ScopedGdi<HFONT> font(MakeFont(face, italic, size, dpi));
  SIZE extent = {};
  // Measures the text, takes one point off and measures again until TextMustShrink is satisfied.
  // On leaving, extent belongs to the font that will draw, and its height is used for the
  // placement.
  for (;;) {
    lk::win::ScopedSelect select(dc, font.Get());
    ::GetTextExtentPoint32W(dc, wide.WideW(), wide.WideLength(), &extent);
    if (!lk::TextMustShrink(size, extent.cx, width, shadow)) break;
    size -= 1;
    font.Reset(MakeFont(face, italic, size, dpi));
  }
  const lk::TextPlacement place = lk::PlaceText(position, width, height, extent.cy, shadow);
  if (!place.Drawn) return;
  lk::win::ScopedSelect select(dc, font.Get());
  ::SetBkMode(dc, TRANSPARENT);
  const UINT align = place.Align == 0 ? DT_LEFT : (place.Align == 1 ? DT_CENTER : DT_RIGHT);
  // DT_NOPREFIX keeps an ampersand in a title as a character instead of underlining the next one.
  const UINT format = align | DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP;
  RECT box{place.X, place.Y, place.X + place.Width, place.Y + extent.cy};
  // The shadow is drawn first so that the coloured text covers it. A value of 3 moves it 3 pixels
  // right and 3 down.
  if (shadow != 0) {
    RECT shifted{box.left + shadow, box.top + shadow, box.right + shadow, box.bottom + shadow};
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::DrawTextW(dc, wide.WideW(), wide.WideLength(), &shifted, format);
  }
  ::SetTextColor(dc, colour & 0xFFFFFFu);
  ::DrawTextW(dc, wide.WideW(), wide.WideLength(), &box, format);
}

void PaintTexts(HWND window, HDC dc) {
  const SetupConfig& config = GlobalSetupConfig();
  RECT client;
  ::GetClientRect(window, &client);
  // The fallback title can change while the window is open: the language dialog replaces it and
  // then invalidates this window.
  const lk::String& title = config.DisplayTitle.IsEmpty() ? Engine().FallbackTitle : config.DisplayTitle;
  DrawWindowText(dc, client, title, config.TitleFont, config.TitleSize * kTitlePoints, config.TitleColor,
                 config.TitlePosition, config.TitleShadow);
  DrawWindowText(dc, client, config.CopyrightText, config.CopyrightFont, config.CopyrightSize * kCopyrightPoints,
                 config.CopyrightColor, config.CopyrightPos, 0);
}

LRESULT CALLBACK InstallerWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Returning 1 tells Windows that the background is done. As the texts are drawn transparently
    // in WM_PAINT, a caller that changes them must invalidate with erasing on, or the new text
    // lands on the old.
    case WM_ERASEBKGND:
      PaintBackground(window, reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(window, &paint);
      if (dc != nullptr) PaintTexts(window, dc);
      ::EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE:
      // The window goes with the installer, never on its own.
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

void CreateInstallerWindow(const SetupConfig& config) {
  EngineState& state = Engine();
  if (!g_classRegistered) {
    WNDCLASSW windowClass = {};
    // Any change of size repaints the whole window, because the gradient, the bitmap and the text
    // positions depend on the client size.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = InstallerWindowProcedure;
    windowClass.hInstance = state.Instance;
    windowClass.hIcon = state.LargeIcon;
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = L"SEA Window Class";
    g_classRegistered = ::RegisterClassW(&windowClass) != 0;
  }
  const bool maximised = config.Flag(kMaximisedWindow);
  lk::Rect place{0, 0, 0, 0};
  if (!maximised) place = lk::win::ScreenRect();
  // An unusable screen rectangle is reduced to the empty one, which makes the window open
  // maximised further down, just as if that had been configured.
  if (place.Width() <= 1 || place.Height() <= 1) place = lk::Rect{0, 0, 0, 0};
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  if (config.MinimisedStart) style |= WS_MINIMIZE;
  const lk::String title = lk::MarkedToWide(config.TaskbarText);
  HWND window = ::CreateWindowExW(0, L"SEA Window Class", title.WideW(), style, place.Left, place.Top, place.Width(),
                                  place.Height(), nullptr, nullptr, state.Instance, nullptr);
  if (window == nullptr) {
    // The error code is fetched before anything else, since later system calls could overwrite it.
    const DWORD code = ::GetLastError();
    lk::FatalF("Failed to create the installer's window.  Please reboot your machine and try again.\r\n\r\n"
               "Error code %d: %s",
               static_cast<int>(code), lk::win::SystemErrorText(code).c_str());
  }
  // RunPage makes this window the owner of its dialogs, and DecoratePage centres them over it.
  state.InstallerWindow = window;
  ::ShowWindow(window, SW_HIDE);
  ::ShowWindow(window, maximised || place.Width() <= 1 ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  // The show call above undoes the minimised style given at creation, so the window has to be
  // minimised again.
  if (config.MinimisedStart) ::ShowWindow(window, SW_MINIMIZE);
  ::SetForegroundWindow(window);
  ::SetActiveWindow(window);
  ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.LargeIcon));
  ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state.SmallIcon));
  ::UpdateWindow(window);
}

}  // namespace sea::win
