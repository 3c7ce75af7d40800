// The geometry and colour rules of the installer's windows, kept apart from
// the drawing calls so they can be tested on any host: placing a window
// inside a container, centring it on the screen, the band plan of the
// gradient fallback, where the title and copyright texts go, and the target
// rectangle of the background bitmap.
//
// Rectangles are inclusive: right = left + width - 1, bottom = top + height - 1.
#pragma once

#include <cstdint>

namespace lk {

/// An inclusive rectangle.
struct Rect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = -1;
  int32_t Bottom = -1;

  int32_t Width() const { return Right - Left + 1; }
  int32_t Height() const { return Bottom - Top + 1; }
  bool operator==(const Rect&) const = default;
};

/// Moves `window` inside `container` as the placement code says, keeping its
/// size. Bits 0-1: 1 left edge, 2 right edge, 3 centred, 0 unchanged;
/// bits 3-4: 8 top edge, 16 bottom edge, 24 centred, 0 unchanged. Other bits
/// are ignored. Centring halves toward minus infinity.
Rect PlaceRect(const Rect& window, uint32_t code, const Rect& container);

/// Where a window of the given size goes when it is centred on a screen of
/// the given size: width and height capped at the screen's, each coordinate
/// at least 0.
Rect CentredOnScreen(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight);

/// The band plan of the gradient fallback.
struct GradientBands {
  int32_t BandHeight = 1;  ///< 1 to 3 pixels: height / 224, clamped
  int32_t Count = 0;       ///< height / band height, rounded up
};

/// The band plan for a rectangle `height` pixels high (0 bands for none).
GradientBands PlanGradientBands(int32_t height);

/// The colour of band `index` of `count`: each channel steps evenly from
/// `top` (band 0) to `bottom` (the last band).
uint32_t GradientBandColour(uint32_t top, uint32_t bottom, int32_t index, int32_t count);

/// One channel widened to 16 bits for the system's gradient call.
constexpr uint16_t WidenChannel(uint32_t colour, int shift) {
  return static_cast<uint16_t>(((colour >> shift) & 0xFF) * 256);
}

/// Where the window's title or copyright line is drawn.
struct TextPlacement {
  int32_t X = 0;        ///< left edge of the text box
  int32_t Y = 0;        ///< top of the text
  int32_t Width = 0;    ///< usable width of the text box
  int Align = 0;        ///< 0 left, 1 centre, 2 right
  bool Drawn = false;   ///< false for position 0 or an unknown position
};

/// Margins of the window's texts: client width / 200 and height / 400.
int32_t TextMarginX(int32_t clientWidth);
int32_t TextMarginY(int32_t clientHeight);

/// True while a text `textWidth` pixels wide (at `size` points) must shrink
/// by one point: the size is above 6 and text + margin + shadow reach the
/// client width.
bool TextMustShrink(double size, int32_t textWidth, int32_t clientWidth, int32_t shadow);

/// The place of a text of the given height: positions 1-3 at the top, 4-6 at
/// the bottom; 1 and 4 left, 2 and 5 centred, 3 and 6 right.
TextPlacement PlaceText(int position, int32_t clientWidth, int32_t clientHeight, int32_t textHeight, int32_t shadow);

/// The target rectangle of the background bitmap in a client area: the area
/// scaled to `sizePercent` (centred), then mode 1 fits the bitmap into it
/// keeping its proportions, mode 2 keeps the bitmap's own size (centred in
/// it), any other mode but 3 stretches it to the rectangle. A width or
/// height of 0 (no bitmap, size 0) gives an empty rectangle.
Rect BitmapTarget(int32_t clientWidth, int32_t clientHeight, int32_t bitmapWidth, int32_t bitmapHeight,
                  int32_t sizePercent, int32_t stretchMode);

}  // namespace lk
