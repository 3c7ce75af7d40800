#include "installer/PageVariants.h"

#include <cstring>

namespace sea {

namespace {

// Page area of each variant in dialog units, as the templates are drawn.
struct Geometry {
  int16_t Width;  // of the dialog
  int16_t Left;
  int16_t Top;
  int16_t Right;
};

constexpr Geometry kGeometry[3] = {
    {280, 4, 4, 275},    // plain
    {290, 102, 8, 282},  // side image
    {295, 20, 36, 275},  // banner
};
constexpr int16_t kAreaBottom = 157;  // 6 above the line over the buttons
constexpr int16_t kLineTop = 163;

// Control numbers the variants differ in.
constexpr uint32_t kSideImage = 1021;
constexpr uint32_t kBanner = 1032;
constexpr uint32_t kBannerText = 1034;
constexpr uint32_t kBannerSubtitle = 1035;
constexpr uint32_t kBannerLine = 0xFFFFFFFF;
constexpr uint32_t kButtonLine = 66;
constexpr uint32_t kNext = 1001;
constexpr uint32_t kCancel = 1003;

constexpr uint32_t kOwnerDrawn = 0x5000000D;   // WS_CHILD | WS_VISIBLE | SS_OWNERDRAW
constexpr uint32_t kEtchedLine = 0x50000010;   // WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ
constexpr uint32_t kHiddenText = 0x40000000;   // WS_CHILD (an LTEXT without WS_VISIBLE)

constexpr int kHeaderSize = 26;  // DLGTEMPLATEEX up to the menu
constexpr int kItemSize = 24;    // DLGITEMTEMPLATEEX up to the class

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Dword(const uint8_t* p) { return Word(p) | static_cast<uint32_t>(Word(p + 2)) << 16; }

void PutWord(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Skips a name-or-number field (0xFFFF and a number, or a text ending in 0).
// Returns the offset after it, or -1 past `end`.
int32_t SkipNameOrNumber(const uint8_t* t, int32_t at, int32_t end) {
  if (at + 2 > end) return -1;
  if (Word(t + at) == 0xFFFF) return at + 4 <= end ? at + 4 : -1;
  for (; at + 2 <= end; at += 2) {
    if (Word(t + at) == 0) return at + 2;
  }
  return -1;
}

int32_t Aligned(int32_t at) { return (at + 3) & ~3; }

void AlignOut(lk::String& out) {
  while (out.Length() % 4 != 0) out.AppendByte(0);
}

// Appends a control: no help number or extended style, an empty title, no
// creation data; `className` is an atom (0x0080-0x0085) or 0 for "STATIC"
// by name, as the resource compiler writes a CONTROL of class "Static".
void AppendControl(lk::String& out, uint32_t id, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy,
                   uint16_t atom) {
  AlignOut(out);
  uint8_t item[kItemSize] = {};
  std::memcpy(item + 8, &style, 4);
  const int16_t rect[4] = {x, y, cx, cy};
  std::memcpy(item + 12, rect, 8);
  std::memcpy(item + 20, &id, 4);
  out.Append(item, kItemSize);
  if (atom != 0) {
    out.AppendWideUnit(0xFFFF);
    out.AppendWideUnit(atom);
  } else {
    for (const char* c = "STATIC"; *c != 0; ++c) out.AppendWideUnit(static_cast<uint8_t>(*c));
    out.AppendWideUnit(0);
  }
  out.AppendWideUnit(0);  // title ""
  out.AppendWideUnit(0);  // no creation data
}

void AppendDecorations(lk::String& out, int32_t variant) {
  const int16_t w = kGeometry[variant].Width;
  if (variant == 1) {
    AppendControl(out, kSideImage, kOwnerDrawn, 0, 0, 96, kLineTop, 0);
  } else if (variant == 2) {
    AppendControl(out, kBannerText, kHiddenText, 8, 4, static_cast<int16_t>(w - 16), 10, 0x0082);
    AppendControl(out, kBannerSubtitle, kHiddenText, 16, 15, static_cast<int16_t>(w - 24), 10, 0x0082);
    AppendControl(out, kBanner, kOwnerDrawn, 0, 0, w, 30, 0);
    AppendControl(out, kBannerLine, kEtchedLine, 0, 30, w, 1, 0);
  }
}

bool IsDecoration(uint32_t id) {
  return id == kSideImage || id == kBanner || id == kBannerText || id == kBannerSubtitle || id == kBannerLine;
}

bool IsButtonRow(uint32_t id) { return id == kButtonLine || id == kNext || id == kCancel; }

// Moves a control of the page area from geometry `a` to `b`.
void MoveInArea(int16_t* rect, const Geometry& a, const Geometry& b) {
  const int32_t left = rect[0], top = rect[1], right = rect[0] + rect[2], bottom = rect[1] + rect[3];
  const int32_t shift = b.Right - a.Right;
  const int32_t newLeft = left == a.Left ? b.Left : left + shift;
  const int32_t newRight = right == a.Right ? b.Right : right + shift;
  const int32_t newTop = top - a.Top + b.Top;
  const int32_t newBottom = bottom == kAreaBottom ? kAreaBottom : bottom - a.Top + b.Top;
  rect[0] = static_cast<int16_t>(newLeft);
  rect[1] = static_cast<int16_t>(newTop);
  rect[2] = static_cast<int16_t>(newRight - newLeft);
  rect[3] = static_cast<int16_t>(newBottom - newTop);
}

bool Build(const uint8_t* source, int32_t length, int32_t fromVariant, int32_t toVariant, lk::String& out) {
  if (source == nullptr || fromVariant < 0 || fromVariant > 2 || toVariant < 0 || toVariant > 2) return false;
  if (length < kHeaderSize || Word(source) != 1 || Word(source + 2) != 0xFFFF) return false;
  const Geometry& a = kGeometry[fromVariant];
  const Geometry& b = kGeometry[toVariant];
  const uint32_t style = Dword(source + 12);
  const int count = Word(source + 16);

  // The header: menu, class and title, then the font when DS_SETFONT is set.
  int32_t at = kHeaderSize;
  for (int i = 0; i < 3 && at >= 0; ++i) at = SkipNameOrNumber(source, at, length);
  if (at >= 0 && (style & 0x40) != 0) at = at + 6 <= length ? SkipNameOrNumber(source, at + 6, length) : -1;
  if (at < 0) return false;
  out.Append(source, at);

  // The items, sorted into the page's own controls (moved in the area) and
  // the button row (moved with the dialog's right edge).
  lk::String buttons;
  int kept = 0, buttonCount = 0;
  for (int i = 0; i < count; ++i) {
    at = Aligned(at);
    const int32_t start = at;
    if (at + kItemSize > length) return false;
    at = SkipNameOrNumber(source, at + kItemSize, length);
    if (at >= 0) at = SkipNameOrNumber(source, at, length);
    if (at < 0 || at + 2 > length || at + 2 + Word(source + at) > length) return false;
    at += 2 + Word(source + at);
    const uint32_t id = Dword(source + start + 20);
    if (IsDecoration(id)) continue;
    lk::String& to = IsButtonRow(id) ? buttons : out;
    AlignOut(to);
    const int32_t itemAt = to.Length();
    to.Append(source + start, at - start);
    int16_t rect[4];
    std::memcpy(rect, to.Data() + itemAt + 12, 8);
    if (id == kButtonLine) {
      rect[2] = b.Width;
    } else if (IsButtonRow(id)) {
      rect[0] = static_cast<int16_t>(rect[0] + b.Width - a.Width);
    } else {
      MoveInArea(rect, a, b);
    }
    std::memcpy(to.Data() + itemAt + 12, rect, 8);
    ++(IsButtonRow(id) ? buttonCount : kept);
  }
  const int decorations = toVariant == 1 ? 1 : toVariant == 2 ? 4 : 0;
  AppendDecorations(out, toVariant);
  AlignOut(out);
  out.Append(buttons);

  uint8_t* header = reinterpret_cast<uint8_t*>(out.Data());
  PutWord(header + 16, static_cast<uint16_t>(kept + decorations + buttonCount));
  PutWord(header + 22, static_cast<uint16_t>(b.Width));
  return true;
}

}  // namespace

bool BuildPageVariant(const uint8_t* source, int32_t length, int32_t fromVariant, int32_t toVariant,
                      lk::String& out) {
  out.Clear();
  if (Build(source, length, fromVariant, toVariant, out)) return true;
  out.Clear();
  return false;
}

}  // namespace sea
