/*
 * Computes window, text and bitmap positions, gradient bands and their colours from plain
 * integers, with no state kept between calls. Rectangles include their right and bottom edges, so
 * sizes in pixels become edges by subtracting one. For a gradient, the band count planned from the
 * height is what the colour function expects as its count. Text placement and the shrink test
 * share the same horizontal margin, so a change there affects both.
 */
#include "core/WindowGeometry.h"

namespace lk {

namespace {

// Halving that rounds toward minus infinity, as an arithmetic shift does.
int32_t HalfDown(int32_t value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

Rect PlaceRect(const Rect& window, uint32_t code, const Rect& container) {
  Rect out = window;
  // One less than the pixel width, which suits inclusive edges: a window 0..19 in a container
  // 0..99 gives 19, right-aligns to 80..99 and centres to 40..59.
  const int32_t width = window.Right - window.Left;
  const int32_t height = window.Bottom - window.Top;
  switch (code & 3u) {
    case 1:
      out.Left = container.Left;
      break;
    case 2:
      out.Left = container.Right - width;
      break;
    case 3:
      out.Left = container.Left + HalfDown(container.Right + window.Left - window.Right - container.Left);
      break;
    default:
      break;
  }
  switch (code & 24u) {
    case 8:
      out.Top = container.Top;
      break;
    case 16:
      out.Top = container.Bottom - height;
      break;
    case 24:
      out.Top = container.Top + HalfDown(container.Bottom + window.Top - window.Bottom - container.Top);
      break;
    default:
      break;
  }
  out.Right = out.Left + width;
  out.Bottom = out.Top + height;
  return out;
}

Rect CentredOnScreen(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight) {
  if (width > screenWidth) width = screenWidth;
  if (height > screenHeight) height = screenHeight;
  Rect out;
  out.Left = (screenWidth - width) / 2;
  out.Top = (screenHeight - height) / 2;
  if (out.Left < 0) out.Left = 0;
  if (out.Top < 0) out.Top = 0;
  out.Right = out.Left + width - 1;
  out.Bottom = out.Top + height - 1;
  return out;
}

GradientBands PlanGradientBands(int32_t height) {
  GradientBands plan;
  if (height <= 0) return plan;
  // Heights below 448 get 1-pixel bands, 448 to 671 get 2, larger ones 3. A height of 1000 gives
  // 334 bands, the last covering a single pixel.
  plan.BandHeight = Clamp(height / 224, 1, 3);
  plan.Count = (height + plan.BandHeight - 1) / plan.BandHeight;
  return plan;
}

uint32_t GradientBandColour(uint32_t top, uint32_t bottom, int32_t index, int32_t count) {
  // Returning here for a count of 1 or less also keeps the division by count - 1 below from
  // dividing by zero.
  if (count <= 1 || index <= 0) return top & 0xFFFFFFu;
  if (index >= count - 1) return bottom & 0xFFFFFFu;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t from = static_cast<int32_t>((top >> shift) & 0xFF);
    const int32_t to = static_cast<int32_t>((bottom >> shift) & 0xFF);
    // 64-bit product: index and count come from a pixel height.
    const int64_t step = static_cast<int64_t>(to - from) * index / (count - 1);
    // A falling channel has a negative step, truncated toward zero: 200 to 100 at index 1 of 4
    // gives -33, hence 167. The sum stays between both ends, so it cannot spill into the
    // neighbouring channel.
    out |= static_cast<uint32_t>(from + step) << shift;
  }
  return out;
}

int32_t TextMarginX(int32_t clientWidth) { return clientWidth / 200; }
int32_t TextMarginY(int32_t clientHeight) { return clientHeight / 400; }

bool TextMustShrink(double size, int32_t textWidth, int32_t clientWidth, int32_t shadow) {
  // With a client width of 800 and a shadow of 2, the margin is 4 and shrinking starts at a text
  // width of 794.
  return size > 6 && textWidth + TextMarginX(clientWidth) + shadow >= clientWidth;
}

TextPlacement PlaceText(int position, int32_t clientWidth, int32_t clientHeight, int32_t textHeight, int32_t shadow) {
  TextPlacement place;
  if (position < 1 || position > 6) return place;
  const int32_t marginX = TextMarginX(clientWidth);
  const int32_t marginY = TextMarginY(clientHeight);
  place.Drawn = true;
  place.Align = (position - 1) % 3;
  place.X = shadow + marginX;
  place.Width = clientWidth - 2 * (shadow + marginX);
  if (place.Width < 0) place.Width = 0;
  // The bottom row also leaves room for the shadow below the text; the top row needs only the
  // margin.
  place.Y = position <= 3 ? marginY : clientHeight - textHeight - marginY - shadow;
  return place;
}

Rect BitmapTarget(int32_t clientWidth, int32_t clientHeight, int32_t bitmapWidth, int32_t bitmapHeight,
                  int32_t sizePercent, int32_t stretchMode) {
  Rect out;
  if (bitmapWidth <= 0 || bitmapHeight <= 0 || sizePercent <= 0 || clientWidth <= 0 || clientHeight <= 0) return out;
  if (sizePercent > 100) sizePercent = 100;
  const int64_t areaWidth = static_cast<int64_t>(clientWidth) * sizePercent / 100;
  const int64_t areaHeight = static_cast<int64_t>(clientHeight) * sizePercent / 100;
  int64_t width = areaWidth;
  int64_t height = areaHeight;
  if (stretchMode == 1) {
    // Fit: the side that limits decides the scale.
    if (areaWidth * bitmapHeight <= areaHeight * bitmapWidth) {
      // An 800 by 600 area and a 400 by 200 bitmap compare as 160000 <= 240000, so the width stays
      // 800 and the height becomes 400.
      height = areaWidth * bitmapHeight / bitmapWidth;
    } else {
      width = areaHeight * bitmapWidth / bitmapHeight;
    }
  } else if (stretchMode == 2) {
    // The percentage has no effect on the size here, and a bitmap larger than the client area gets
    // negative left or top coordinates.
    width = bitmapWidth;
    height = bitmapHeight;
  }
  // Integer division can reach zero even with positive inputs, such as 1 percent of 50 pixels.
  if (width <= 0 || height <= 0) return out;
  out.Left = static_cast<int32_t>((clientWidth - width) / 2);
  out.Top = static_cast<int32_t>((clientHeight - height) / 2);
  out.Right = out.Left + static_cast<int32_t>(width) - 1;
  out.Bottom = out.Top + static_cast<int32_t>(height) - 1;
  return out;
}

}  // namespace lk
