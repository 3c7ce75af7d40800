#include "builder/ResourceSection.h"

#include <gtest/gtest.h>

#include "builder/PeWriter.h"
#include "tests/builder/BuilderFixture.h"

namespace builder {
namespace {

using builder_test::kTestPeOffset;
using builder_test::MakeEngineImage;

std::vector<ResourceItem> SampleItems() {
  std::vector<ResourceItem> items;
  items.push_back({ResourceName::Of(kResourceBitmap), ResourceName::Of(3), 0x409, 0, {1, 2, 3}});
  items.push_back({ResourceName::Of(kResourceBitmap), ResourceName::Of(2), 0x409, 0, {4, 5, 6, 7, 8}});
  items.push_back({ResourceName::Of(5), ResourceName{false, 0, u"GREETINGDLG"}, 0x409, 0, {9}});
  items.push_back({ResourceName::Of(5), ResourceName{false, 0, u"CHOOSEDIRDLG"}, 0x409, 0, {10, 11}});
  return items;
}

// Reads back what was stored, in the tree's order (text names first).
std::vector<ResourceItem> RoundTrip(std::vector<uint8_t>& image, const std::vector<ResourceItem>& items) {
  std::string error;
  EXPECT_TRUE(StoreResources(image, items, error)) << error;
  std::vector<ResourceItem> back;
  EXPECT_TRUE(ReadResources(image, back, error)) << error;
  return back;
}

TEST(ResourceSection, TreeRoundTripsThroughANewSection) {
  std::vector<uint8_t> image = MakeEngineImage();
  std::vector<ResourceItem> back = RoundTrip(image, SampleItems());
  ASSERT_EQ(4u, back.size());
  EXPECT_EQ(u"CHOOSEDIRDLG", back[2].Name.Text);  // type 2 before type 5; text names sorted
  EXPECT_EQ((std::vector<uint8_t>{4, 5, 6, 7, 8}), back[0].Data);
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), back[1].Data);
  EXPECT_EQ((std::vector<uint8_t>{10, 11}), back[2].Data);
  EXPECT_EQ(0x409, back[3].Language);
  // The tree went into a new section, named by the resource directory.
  EXPECT_EQ(4, ReadU16(image, kTestPeOffset + 6));
  // A second store fits into that section and rewrites it in place.
  std::vector<ResourceItem> smaller = back;
  smaller.pop_back();
  EXPECT_EQ(3u, RoundTrip(image, smaller).size());
  EXPECT_EQ(4, ReadU16(image, kTestPeOffset + 6));
}

TEST(ResourceSection, DamagedTreesAreRefused) {
  std::vector<uint8_t> image = MakeEngineImage();
  RoundTrip(image, SampleItems());
  const uint32_t rva = ReadU32(image, kTestPeOffset + 136);
  const uint32_t base = 0x200 * 4 + (rva - 0x4000);  // the fourth section's raw data
  std::vector<ResourceItem> items;
  std::string error;
  // A directory entry that points back at the root would loop.
  std::vector<uint8_t> looped = image;
  WriteU32(looped, base + 20, 0x80000000u);
  EXPECT_FALSE(ReadResources(looped, items, error));
  // Entry counts that run past the section.
  std::vector<uint8_t> counted = image;
  WriteU16(counted, base + 14, 0xFFFF);
  EXPECT_FALSE(ReadResources(counted, items, error));
  EXPECT_EQ("the engine's resources are damaged", error);
}

TEST(ResourceSection, IconGroupReplacesTheOldIcons) {
  std::vector<ResourceItem> items;
  std::vector<uint8_t> oldGroup = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 3, 0, 0, 0, 7, 0};
  items.push_back({ResourceName::Of(kResourceIcon), ResourceName::Of(7), 0x409, 0, {1, 2, 3}});
  items.push_back({ResourceName::Of(kResourceGroupIcon), ResourceName::Of(1), 0x409, 0, oldGroup});
  // An .ico file with two images of 4 and 2 bytes.
  std::string ico("\0\0\1\0\2\0", 6);
  auto entry = [&](uint8_t size, uint32_t bytes, uint32_t offset) {
    ico += std::string(1, static_cast<char>(size)) + std::string(1, static_cast<char>(size)) + std::string("\0\0\1\0\x20\0", 6);
    for (int i = 0; i < 4; ++i) ico += static_cast<char>(bytes >> (8 * i));
    for (int i = 0; i < 4; ++i) ico += static_cast<char>(offset >> (8 * i));
  };
  entry(16, 4, 38);
  entry(32, 2, 42);
  ico += "ABCDEF";
  std::string error;
  ASSERT_TRUE(SetIconGroup(items, ico, error)) << error;
  ASSERT_EQ(3u, items.size());  // two icons and the group; icon 7 is gone
  EXPECT_EQ((std::vector<uint8_t>{'A', 'B', 'C', 'D'}), items[0].Data);
  EXPECT_EQ((std::vector<uint8_t>{'E', 'F'}), items[1].Data);
  EXPECT_EQ(2, ReadU16(items[2].Data, 4));
  EXPECT_EQ(items[0].Name.Number, ReadU16(items[2].Data, 6 + 12));
  EXPECT_FALSE(SetIconGroup(items, "BM not an icon", error));
  std::string outside = ico;
  outside[6 + 12] = 100;  // the first image beyond the file
  EXPECT_FALSE(SetIconGroup(items, outside, error));
}

std::string Bmp(int width, int height, int bpp) {
  const int stride = (width * bpp + 31) / 32 * 4;
  std::vector<uint8_t> file(54 + static_cast<size_t>(stride) * height, 0);
  file[0] = 'B';
  file[1] = 'M';
  WriteU32(file, 10, 54);
  WriteU32(file, 14, 40);
  WriteU32(file, 18, static_cast<uint32_t>(width));
  WriteU32(file, 22, static_cast<uint32_t>(height));
  WriteU16(file, 26, 1);
  WriteU16(file, 28, static_cast<uint16_t>(bpp));
  return std::string(file.begin(), file.end());
}

TEST(ResourceSection, PagePicturesNeedTheirSizeAndDepth) {
  std::string error;
  EXPECT_EQ(40u + 636u * 424u, PageBitmapResource(Bmp(212, 424, 24), 212, 424, error).size());
  EXPECT_TRUE(PageBitmapResource(Bmp(213, 424, 24), 212, 424, error).empty());
  EXPECT_EQ("must be 212 x 424 pixels, not 213 x 424", error);
  EXPECT_TRUE(PageBitmapResource(Bmp(212, 424, 8), 212, 424, error).empty());
  EXPECT_EQ("must be an uncompressed 24-bit BMP, not 8 bits per pixel", error);
  std::string cut = Bmp(600, 64, 24);
  cut.resize(cut.size() - 1);
  EXPECT_TRUE(PageBitmapResource(cut, 600, 64, error).empty());
  EXPECT_EQ("is a BMP file cut short", error);
  EXPECT_TRUE(PageBitmapResource("GIF89a", 600, 64, error).empty());
}

TEST(ResourceSection, VersionResourceNamesTheProduct) {
  const std::vector<uint8_t> version = MakeVersionResource("Hello", "1.2.3", "Example Ltd");
  EXPECT_EQ(version.size(), ReadU16(version, 0));
  EXPECT_EQ(0xFEEF04BDu, ReadU32(version, 40));  // after the header and "VS_VERSION_INFO"
  EXPECT_EQ(0x00010002u, ReadU32(version, 48));  // file version 1.2
  EXPECT_EQ(0x00030000u, ReadU32(version, 52));  // .3.0
  const std::u16string text(reinterpret_cast<const char16_t*>(version.data()), version.size() / 2);
  EXPECT_NE(std::u16string::npos, text.find(u"ProductName"));
  EXPECT_NE(std::u16string::npos, text.find(u"Example Ltd"));
  EXPECT_NE(std::u16string::npos, text.find(u"Hello Setup"));
}

TEST(ResourceSection, VersionPartsAVersionDoesNotNameAreZero) {
  // Both builders must write the same bytes: parts a short version leaves
  // out are zero, never what happened to be in memory.
  const struct {
    const char* version;
    uint32_t ms, ls;
  } cases[] = {{"1", 0x00010000u, 0}, {"1.0", 0x00010000u, 0}, {"2.5-beta", 0x00020005u, 0},
               {"1.2.3.4", 0x00010002u, 0x00030004u}, {"", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const std::vector<uint8_t> version = MakeVersionResource("P", c.version, "");
    EXPECT_EQ(c.ms, ReadU32(version, 48));
    EXPECT_EQ(c.ls, ReadU32(version, 52));
    EXPECT_EQ(c.ms, ReadU32(version, 56));  // the product version alike
    EXPECT_EQ(c.ls, ReadU32(version, 60));
  }
}

}  // namespace
}  // namespace builder
