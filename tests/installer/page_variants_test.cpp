// The geometry rules of the page variants on a small hand-made template
// (the Windows suite compares every real page with the resource compiler's
// bytes): edges on the page area's left, right and bottom edges stay on
// them, other edges keep their distances, the button row follows the
// dialog's right edge, and the decorations of the old variant give way to
// those of the new one.
#include "installer/PageVariants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace sea {
namespace {

struct Item {
  uint32_t Id;
  int16_t X, Y, Cx, Cy;
};

void PutWords(std::vector<uint8_t>& t, std::initializer_list<uint16_t> words) {
  for (uint16_t w : words) {
    t.push_back(static_cast<uint8_t>(w));
    t.push_back(static_cast<uint8_t>(w >> 8));
  }
}

// An extended template with the shell font and items of class Static.
std::vector<uint8_t> Template(int16_t width, const std::vector<Item>& items) {
  std::vector<uint8_t> t;
  PutWords(t, {1, 0xFFFF, 0, 0, 0, 0, 0x08C8, 0x80C8, static_cast<uint16_t>(items.size()), 0, 0,
               static_cast<uint16_t>(width), 190, 0, 0, 0, 8, 0, 0x0100, 'M', 'S', 0});
  for (const Item& item : items) {
    while (t.size() % 4 != 0) t.push_back(0);
    PutWords(t, {0, 0, 0, 0, 0, 0x5000, static_cast<uint16_t>(item.X), static_cast<uint16_t>(item.Y),
                 static_cast<uint16_t>(item.Cx), static_cast<uint16_t>(item.Cy), static_cast<uint16_t>(item.Id),
                 static_cast<uint16_t>(item.Id >> 16), 0xFFFF, 0x0082, 0, 0});
  }
  return t;
}

std::vector<Item> Items(const lk::String& built) {
  const uint8_t* t = reinterpret_cast<const uint8_t*>(built.Data());
  const int count = t[16] | t[17] << 8;
  std::vector<Item> items;
  size_t at = 26 + 2 + 2 + 2 + 6 + 6;  // menu, class, title, font, "MS"
  for (int i = 0; i < count; ++i) {
    at = (at + 3) & ~size_t(3);
    Item item;
    std::memcpy(&item.X, t + at + 12, 8);
    std::memcpy(&item.Id, t + at + 20, 4);
    items.push_back(item);
    at += 24;
    at += (t[at] | t[at + 1] << 8) == 0xFFFF ? 4 : 14;  // an atom or "STATIC"
    at += 4;                                             // empty title, no data
  }
  return items;
}

TEST(PageVariants, GeometryOfThePlainPageInTheOtherVariants) {
  const std::vector<uint8_t> plain = Template(280, {{1009, 4, 4, 271, 153},    // the whole area
                                                    {1015, 4, 34, 211, 13},    // left edge, right minus 60
                                                    {1013, 221, 33, 54, 14},   // on the right
                                                    {66, 0, 163, 280, 1},      // line over the buttons
                                                    {1001, 162, 169, 54, 14},  // Next
                                                    {1003, 220, 169, 54, 14}});
  struct Case {
    int To;
    std::vector<uint32_t> Order;
    Item Area, Edit, Browse, Line, Next;
  } cases[] = {
      {1, {1009, 1015, 1013, 1021, 66, 1001, 1003},
       {1009, 102, 8, 180, 149}, {1015, 102, 38, 120, 13}, {1013, 228, 37, 54, 14}, {66, 0, 163, 290, 1},
       {1001, 172, 169, 54, 14}},
      {2, {1009, 1015, 1013, 1034, 1035, 1032, 0xFFFFFFFF, 66, 1001, 1003},
       {1009, 20, 36, 255, 121}, {1015, 20, 66, 195, 13}, {1013, 221, 65, 54, 14}, {66, 0, 163, 295, 1},
       {1001, 177, 169, 54, 14}},
  };
  for (const Case& c : cases) {
    lk::String built;
    ASSERT_TRUE(BuildPageVariant(plain.data(), static_cast<int32_t>(plain.size()), 0, c.To, built));
    const std::vector<Item> items = Items(built);
    ASSERT_EQ(c.Order.size(), items.size()) << c.To;
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(c.Order[i], items[i].Id) << c.To << " " << i;
    for (const Item& want : {c.Area, c.Edit, c.Browse, c.Line, c.Next}) {
      for (const Item& got : items) {
        if (got.Id != want.Id) continue;
        EXPECT_EQ(want.X, got.X) << c.To << " " << want.Id;
        EXPECT_EQ(want.Y, got.Y) << c.To << " " << want.Id;
        EXPECT_EQ(want.Cx, got.Cx) << c.To << " " << want.Id;
        EXPECT_EQ(want.Cy, got.Cy) << c.To << " " << want.Id;
      }
    }
    // And back: the side or banner page built into the plain one again.
    lk::String again;
    ASSERT_TRUE(BuildPageVariant(reinterpret_cast<const uint8_t*>(built.Data()), built.Length(), c.To, 0, again));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.data()), plain.size()),
              std::string(again.Data(), again.Length()));
  }
}

}  // namespace
}  // namespace sea
