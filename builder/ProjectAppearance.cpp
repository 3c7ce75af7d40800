#include "builder/ProjectAppearance.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "builder/PngImage.h"
#include "builder/ResourceSection.h"

namespace builder {

namespace fs = std::filesystem;

namespace {

constexpr int kSideImageWidth = 212;
constexpr int kSideImageHeight = 424;
constexpr int kBannerWidth = 600;
constexpr int kBannerHeight = 64;
constexpr uint16_t kSideImageBitmap = 2;
constexpr uint16_t kBannerBitmap = 3;
constexpr uint16_t kEnglish = 0x409;

bool ReadFileNamed(TomlReader& look, const char* key, const Project& project, std::string& out) {
  const std::string name = look.String(key);
  if (name.empty()) return false;
  fs::path path(name);
  if (!path.is_absolute()) path = fs::path(project.BaseDir) / path;
  std::ifstream in(path, std::ios::binary);
  if (!fs::is_regular_file(path) || !in) {
    look.Error(key, "source file '" + name + "' not found");
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

void ReadPicture(TomlReader& look, const char* key, const Project& project, int width, int height,
                 uint32_t background, std::string& out) {
  std::string file;
  if (!ReadFileNamed(look, key, project, file)) return;
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  const std::string hint = " (save it as a 24-bit BMP or a PNG of " + size + " pixels)";
  std::string error;
  if (IsPng(file)) {
    // The size first, so that a picture of the wrong size says so before
    // anything else; then the pixels, laid over the page colour where the
    // picture is transparent.
    uint32_t w = 0, h = 0;
    if (PngSize(file, w, h) && (w != static_cast<uint32_t>(width) || h != static_cast<uint32_t>(height))) {
      look.Error(key, "'" + std::string(key) + "' must be " + size + " pixels, not " + std::to_string(w) + " x " +
                          std::to_string(h) + hint);
      return;
    }
    RgbaImage image;
    if (!DecodePng(file, static_cast<uint64_t>(width) * height, image, error)) {
      look.Error(key, "'" + std::string(key) + "' is a PNG file the builder cannot read: " + error + hint);
      return;
    }
    file = BmpFile24(image, background);
  }
  if (PageBitmapResource(file, width, height, error).empty()) {
    look.Error(key, "'" + std::string(key) + "' " + error + hint);
    return;
  }
  out = file;
}

// The window's background picture may be a PNG too: a palette picture
// becomes an 8-bit BMP with the same palette (so bitmap_transparent_index
// keeps naming its entries, and a single fully transparent entry becomes
// the transparent index unless one is given), any other a 24-bit BMP laid
// over the picture background.
void ConvertBackgroundPicture(TomlReader& look, Project& project, uint32_t background) {
  if (!IsPng(project.BitmapData)) return;
  constexpr uint64_t kMaxBackgroundPixels = uint64_t{8192} * 8192;
  RgbaImage image;
  std::string error;
  if (!DecodePng(project.BitmapData, kMaxBackgroundPixels, image, error)) {
    look.Error("bitmap", "'bitmap' is a PNG file the builder cannot read: " + error +
                             " (save it as a BMP or a PNG of at most 8192 x 8192 pixels)");
    project.BitmapData.clear();
    return;
  }
  if (image.indices.empty()) {
    project.BitmapData = BmpFile24(image, background);
    return;
  }
  project.BitmapData = BmpFile8(image);
  const int transparent = TransparentEntry(image);
  if (!look.Has("bitmap_transparent_index") && transparent >= 0) project.BitmapTransparentIndex = transparent;
}

}  // namespace

void ReadAppearanceFiles(TomlReader& look, Project& project) {
  std::string icon;
  if (ReadFileNamed(look, "icon", project, icon)) {
    std::vector<ResourceItem> probe;
    std::string error;
    if (!SetIconGroup(probe, icon, error)) {
      look.Error("icon", "'icon' " + error + " (an .ico file with one or more sizes)");
    } else {
      project.IconData = icon;
    }
  }
  // The colour a PNG picture's transparent pixels take: the face colour of
  // dialogs on current Windows.
  const uint32_t background = look.Color("picture_background", 0xF0F0F0);
  ReadPicture(look, "side_image", project, kSideImageWidth, kSideImageHeight, background, project.SideImageData);
  ReadPicture(look, "banner_image", project, kBannerWidth, kBannerHeight, background, project.BannerImageData);
  ConvertBackgroundPicture(look, project, background);
  if (look.Has("page_style")) {
    // One word for every page: the style of the language and greeting
    // pages and the variant of all the others.
    const int style = static_cast<int>(look.Choice("page_style", 1, {"plain", "side_image", "banner"}));
    project.PageSettings[2] = style;
    for (int i = 3; i < 9; ++i) project.PageSettings[i] = style;
  }
}

bool ApplyAppearanceResources(const Project& project, std::vector<uint8_t>& image, std::string& error) {
  std::vector<ResourceItem> items;
  if (!ReadResources(image, items, error)) return false;
  if (items.empty()) return true;
  SetResource(items, ResourceName::Of(kResourceVersion), ResourceName::Of(1),
              MakeVersionResource(project.Name, project.Version, project.Publisher), kEnglish);
  if (!project.IconData.empty() && !SetIconGroup(items, project.IconData, error)) return false;
  if (!project.SideImageData.empty())
    SetResource(items, ResourceName::Of(kResourceBitmap), ResourceName::Of(kSideImageBitmap),
                PageBitmapResource(project.SideImageData, kSideImageWidth, kSideImageHeight, error), kEnglish);
  if (!project.BannerImageData.empty())
    SetResource(items, ResourceName::Of(kResourceBitmap), ResourceName::Of(kBannerBitmap),
                PageBitmapResource(project.BannerImageData, kBannerWidth, kBannerHeight, error), kEnglish);
  return StoreResources(image, items, error);
}

}  // namespace builder
