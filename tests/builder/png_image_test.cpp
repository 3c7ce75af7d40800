// The PNG reader of the publisher's pictures, on fixtures written at test
// time by png_fixtures.py with Python's own zlib: every colour type and bit
// depth, interlaced and not, each kind of compressed block, and a table of
// damaged files with the reason each must give.
#include "builder/PngImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BuilderFixture.h"
#include "builder/Diagnostics.h"
#include "builder/Project.h"

namespace builder {
namespace {

// Binary mode keeps line-end bytes as they are. A file that cannot be opened gives an empty string
// rather than an error, so a missing fixture shows up in the checks of the caller.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

class PngImageTest : public ::testing::Test {
 protected:
  // Runs the script once for the whole suite, as the tests only read the fixtures. The script is
  // looked up from BRISOLT_SOURCE_DIR or, if that is not set, from the current directory. The
  // quotes keep paths with spaces in one piece for the shell.
  static void SetUpTestSuite() {
    folder_ = new builder_test::TempFolder();
    const char* source = std::getenv("BRISOLT_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/tests/builder/png_fixtures.py";
    const std::string command = "python3 '" + script + "' '" + folder_->Path().string() + "'";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    std::istringstream manifest(ReadAll(folder_->Join("manifest.txt")));
    for (std::string line; std::getline(manifest, line);) {
      // A manifest line is a name, a tab and the expected result; lines without a tab are skipped.
      // The name without its extension leads to the .png and, for good pictures, to the .rgba file
      // with the pixels.
      const size_t tab = line.find('\t');
      if (tab != std::string::npos) cases_->push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  struct Case {
    std::string name;
    std::string expected;  // "ok" or a piece of the error
  };
  static builder_test::TempFolder* folder_;
  static std::vector<Case>* cases_;
};

builder_test::TempFolder* PngImageTest::folder_ = nullptr;
std::vector<PngImageTest::Case>* PngImageTest::cases_ = new std::vector<PngImageTest::Case>();

// The limit is 16777216 pixels, as many as 4096 x 4096 has.
constexpr uint64_t kMaxPixels = 1 << 24;

TEST_F(PngImageTest, GoodPicturesGiveThePixelsTheyWereMadeOf) {
  int good = 0;
  for (const Case& c : *cases_) {
    if (c.expected != "ok") continue;
    ++good;
    const std::string file = ReadAll(folder_->Join(c.name + ".png"));
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(DecodePng(file, kMaxPixels, image, error)) << c.name << ": " << error;
    uint32_t width = 0, height = 0;
    // PngSize gets the size from the file on its own, so it must agree with what the full decoding
    // found.
    ASSERT_TRUE(PngSize(file, width, height)) << c.name;
    EXPECT_EQ(width, image.width) << c.name;
    EXPECT_EQ(height, image.height) << c.name;
    const std::string expected = ReadAll(folder_->Join(c.name + ".rgba"));
    // The sizes have to match first: std::equal below takes no end for the second range and would
    // read past a shorter one.
    ASSERT_EQ(expected.size(), image.pixels.size()) << c.name;
    // A plain char may be signed, so 0xFF could compare as -1 against 255; the cast puts both
    // sides on the same scale.
    EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), expected.begin(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }))
        << c.name << ": the pixels differ";
  }
  // Without this count an empty manifest would let the loop pass without checking a picture.
  EXPECT_GT(good, 0) << "no fixtures were written";
}

TEST_F(PngImageTest, DamagedFilesAreRefusedWithTheirReason) {
  for (const Case& c : *cases_) {
    if (c.expected == "ok") continue;
    const std::string file = ReadAll(folder_->Join(c.name + ".png"));
    RgbaImage image;
    std::string error;
    EXPECT_FALSE(DecodePng(file, kMaxPixels, image, error)) << c.name;
    EXPECT_NE(std::string::npos, error.find(c.expected)) << c.name << ": \"" << error << "\"";
    // A refused file must leave no pixels behind, even when the damage lies after data that was
    // already decoded.
    EXPECT_TRUE(image.pixels.empty()) << c.name;
  }
}

TEST_F(PngImageTest, ProjectTakesPngPicturesAndRefusesThemAtTheirLine) {
  const std::string product = "[product]\nname = \"P\"\n[appearance]\n";
  Diagnostics good;
  const Project project = ReadProjectText(
      folder_->Join("good.toml"), product + "side_image = \"side-image.png\"\npicture_background = \"#102030\"\n", good);
  ASSERT_FALSE(good.HasErrors()) << good.Items().front().Text();
  RgbaImage expected;
  expected.width = 212;
  expected.height = 424;
  const std::string rgba = ReadAll(folder_->Join("side-image.rgba"));
  expected.pixels.assign(rgba.begin(), rgba.end());
  // The colour is written red first in the project but passed with red in the lowest byte, so
  // #102030 becomes 0x302010.
  EXPECT_TRUE(project.SideImageData == BmpFile24(expected, 0x302010)) << "the side image is the PNG over #102030";

  // The window's background: a palette picture stays a palette bitmap, its
  // one transparent entry the transparent index unless another is given;
  // any other picture becomes 24-bit.
  const struct {
    std::string lines;
    int bits;
    int transparentIndex;
  } backgrounds[] = {
      {"bitmap = \"palette2-clear.png\"", 8, 1},
      {"bitmap = \"palette2-clear.png\"\nbitmap_transparent_index = 3", 8, 3},
      {"bitmap = \"palette4-alpha.png\"", 8, -1},
      {"bitmap = \"rgb8.png\"", 24, -1},
  };
  for (const auto& background : backgrounds) {
    Diagnostics diagnostics;
    const Project p = ReadProjectText(folder_->Join("bitmap.toml"), product + background.lines + "\n", diagnostics);
    ASSERT_FALSE(diagnostics.HasErrors()) << background.lines;
    // 54 bytes are the two headers of a BMP, 14 and 40. The check also keeps the reads of the
    // first two bytes and of byte 28 in range.
    ASSERT_GT(p.BitmapData.size(), 54u) << background.lines;
    EXPECT_EQ("BM", p.BitmapData.substr(0, 2)) << background.lines;
    // Byte 28 is the low byte of the bits per pixel: 14 bytes of file header, then 14 into the
    // info header.
    EXPECT_EQ(background.bits, p.BitmapData[28]) << background.lines;
    EXPECT_EQ(background.transparentIndex, p.BitmapTransparentIndex) << background.lines;
  }
  RgbaImage palette;
  std::string error;
  ASSERT_TRUE(DecodePng(ReadAll(folder_->Join("palette2-clear.png")), kMaxPixels, palette, error)) << error;
  Diagnostics diagnostics;
  EXPECT_TRUE(ReadProjectText(folder_->Join("bitmap.toml"), product + "bitmap = \"palette2-clear.png\"\n", diagnostics)
                  .BitmapData == BmpFile8(palette))
      << "the background keeps the picture's palette and entries";

  const struct {
    std::string line;
    std::string error;
  } refusals[] = {
      {"bitmap = \"cut-short.png\"",
       ":5: error: 'bitmap' is a PNG file the builder cannot read: the file is cut short inside a chunk (save it as a "
       "BMP or a PNG of at most 8192 x 8192 pixels)"},
      {"banner_image = \"rgba8.png\"",
       ":5: error: 'banner_image' must be 600 x 64 pixels, not 64 x 64 (save it as a 24-bit BMP or a PNG of 600 x 64 "
       "pixels)"},
      {"side_image = \"wrong-crc.png\"",
       ":5: error: 'side_image' is a PNG file the builder cannot read: chunk 'IHDR' has a wrong checksum: the file "
       "is damaged (save it as a 24-bit BMP or a PNG of 212 x 424 pixels)"},
  };
  for (const auto& refusal : refusals) {
    Diagnostics diagnostics;
    const std::string path = folder_->Join("bad.toml");
    ReadProjectText(path, product + "\n" + refusal.line + "\n", diagnostics);
    ASSERT_TRUE(diagnostics.HasErrors()) << refusal.line;
    EXPECT_EQ(path + refusal.error, diagnostics.Items().front().Text());
  }
}

TEST(PngImage, BmpFormLaysTransparentPixelsOverTheBackground) {
  // 2 x 2: opaque red, transparent, half-transparent blue, opaque white.
  RgbaImage image;
  image.width = 2;
  image.height = 2;
  // The transparent pixel has the colour 9, 9, 9, which must not show anywhere in the result.
  image.pixels = {255, 0, 0, 255, 9, 9, 9, 0, 0, 0, 255, 128, 255, 255, 255, 255};
  const std::string bmp = BmpFile24(image, 0x204060);  // Windows order: red 0x60, green 0x40, blue 0x20
  ASSERT_EQ(54u + 2 * 8, bmp.size());  // rows of 6 bytes padded to 8
  EXPECT_EQ("BM", bmp.substr(0, 2));
  auto at = [&](size_t i) { return static_cast<int>(static_cast<uint8_t>(bmp[i])); };
  EXPECT_EQ(24, at(28));
  // The bottom row comes first, blue-green-red.
  const int bottom[6] = {(32 * 127 + 255 * 128 + 127) / 255, (64 * 127 + 127) / 255, (96 * 127 + 127) / 255,
                         255, 255, 255};
  const int top[6] = {0, 0, 255, 0x20, 0x40, 0x60};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(bottom[i], at(54 + i)) << i;
    // The top row starts 8 bytes after the bottom one, not 6, because of the padding.
    EXPECT_EQ(top[i], at(54 + 8 + i)) << i;
  }
}

}  // namespace
}  // namespace builder
