#include "core/WindowGeometry.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

// A 101 x 51 window at (10, 20) in an 801 x 601 container at (0, 0).
const Rect kWindow{10, 20, 110, 70};
const Rect kScreen{0, 0, 800, 600};

TEST(PlaceRect, CodesMoveTheWindowAndKeepItsSize) {
  struct Case {
    uint32_t code;
    Rect expected;
  } cases[] = {
      {0, kWindow},                     // unchanged
      {1, {0, 20, 100, 70}},            // left edge
      {2, {700, 20, 800, 70}},          // right edge
      {3, {350, 20, 450, 70}},          // centred horizontally
      {8, {10, 0, 110, 50}},            // top edge
      {16, {10, 550, 110, 600}},        // bottom edge
      {18, {700, 550, 800, 600}},       // bottom-right corner
      {27, {350, 275, 450, 325}},       // centred both ways
      {27 | 4 | 0x100, {350, 275, 450, 325}},  // other bits are ignored
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, PlaceRect(kWindow, c.code, kScreen)) << "code " << c.code;
}

TEST(PlaceRect, CentringHalvesTowardMinusInfinity) {
  // A window wider than its container by an odd amount: (0 + 0 - 10 - 0) / 2 ...
  const Rect wide{0, 0, 10, 0};
  const Rect box{5, 0, 5, 0};
  // container right + window left - window right - container left = 5 + 0 - 10 - 5 = -10 -> -5
  EXPECT_EQ(0, PlaceRect(wide, 3, box).Left);
  const Rect odd{0, 0, 10, 0};
  const Rect box2{0, 0, 0, 0};
  // 0 + 0 - 10 - 0 = -10 -> -5; an odd -11 gives -6, not -5.
  EXPECT_EQ(-5, PlaceRect(odd, 3, box2).Left);
  EXPECT_EQ(-6, PlaceRect(Rect{0, 0, 11, 0}, 3, box2).Left);
}

TEST(CentredOnScreen, CapsTheSizeAndNeverGoesNegative) {
  EXPECT_EQ((Rect{350, 275, 449, 324}), CentredOnScreen(100, 50, 800, 600));
  EXPECT_EQ((Rect{0, 0, 799, 599}), CentredOnScreen(2000, 1000, 800, 600));
}

TEST(GradientBands, BandHeightIsClampedAndBandsCoverTheHeight) {
  struct Case {
    int32_t height, band, count;
  } cases[] = {{0, 1, 0}, {1, 1, 1}, {223, 1, 223}, {448, 2, 224}, {449, 2, 225}, {1024, 3, 342}, {5000, 3, 1667}};
  for (const Case& c : cases) {
    const GradientBands plan = PlanGradientBands(c.height);
    EXPECT_EQ(c.band, plan.BandHeight) << c.height;
    EXPECT_EQ(c.count, plan.Count) << c.height;
    if (c.height > 0) EXPECT_GE(plan.Count * plan.BandHeight, c.height);
  }
}

TEST(GradientBands, ChannelsStepFromTopToBottom) {
  const uint32_t top = 0x000080;  // red 0x80
  const uint32_t bottom = 0xFF0000;  // blue 0xFF
  EXPECT_EQ(top, GradientBandColour(top, bottom, 0, 5));
  EXPECT_EQ(bottom, GradientBandColour(top, bottom, 4, 5));
  EXPECT_EQ(0x7F0040u, GradientBandColour(top, bottom, 2, 5));
  // Equal colours give one colour whatever the band; the high byte is no colour.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(0x123456u, GradientBandColour(0xFF123456, 0x123456, i, 7));
  EXPECT_EQ(0x8000u, WidenChannel(0x80, 0));
  EXPECT_EQ(0xFF00u, WidenChannel(0xFF0000, 16));
}

TEST(TextPlacement, PositionsMarginsAndShadow) {
  // Client 1000 x 800: margins 5 and 2.
  const TextPlacement none = PlaceText(0, 1000, 800, 40, 2);
  EXPECT_FALSE(none.Drawn);
  EXPECT_FALSE(PlaceText(7, 1000, 800, 40, 2).Drawn);
  const TextPlacement topLeft = PlaceText(1, 1000, 800, 40, 2);
  EXPECT_TRUE(topLeft.Drawn);
  EXPECT_EQ(0, topLeft.Align);
  EXPECT_EQ(7, topLeft.X);
  EXPECT_EQ(986, topLeft.Width);
  EXPECT_EQ(2, topLeft.Y);
  const TextPlacement bottomRight = PlaceText(6, 1000, 800, 40, 2);
  EXPECT_EQ(2, bottomRight.Align);
  EXPECT_EQ(800 - 40 - 2 - 2, bottomRight.Y);
  EXPECT_EQ(1, PlaceText(5, 1000, 800, 40, 0).Align);
}

TEST(TextPlacement, ShrinksWhileTooWideButNotBelowSixPoints) {
  EXPECT_TRUE(TextMustShrink(20, 995, 1000, 0));   // 995 + 5 reaches the width
  EXPECT_FALSE(TextMustShrink(20, 994, 1000, 0));
  EXPECT_TRUE(TextMustShrink(20, 993, 1000, 2));   // the shadow counts
  EXPECT_FALSE(TextMustShrink(6, 5000, 1000, 0));  // 6 points is the smallest
}

TEST(BitmapTarget, StretchModesAndSize) {
  // A 200 x 100 bitmap in a 1000 x 800 client at 50 %: a 500 x 400 area.
  EXPECT_EQ((Rect{250, 200, 749, 599}), BitmapTarget(1000, 800, 200, 100, 50, 0));   // stretched
  EXPECT_EQ((Rect{250, 275, 749, 524}), BitmapTarget(1000, 800, 200, 100, 50, 1));   // fitted 500 x 250
  EXPECT_EQ((Rect{400, 350, 599, 449}), BitmapTarget(1000, 800, 200, 100, 50, 2));   // own size
  EXPECT_EQ(-1, BitmapTarget(1000, 800, 200, 100, 0, 2).Right);                     // size 0: nothing
  EXPECT_EQ(-1, BitmapTarget(1000, 800, 0, 100, 50, 2).Right);                      // no bitmap
  EXPECT_EQ((Rect{0, 0, 999, 799}), BitmapTarget(1000, 800, 200, 100, 250, 0));     // above 100 % is 100 %
}

}  // namespace
}  // namespace lk
