#include "builder/ProjectAppearance.h"

#include <filesystem>
#include <fstream>
#include <sstream>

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
                 std::string& out) {
  std::string file;
  if (!ReadFileNamed(look, key, project, file)) return;
  std::string error;
  if (PageBitmapResource(file, width, height, error).empty()) {
    look.Error(key, "'" + std::string(key) + "' " + error + " (save it as a 24-bit BMP of " + std::to_string(width) +
                        " x " + std::to_string(height) + " pixels)");
    return;
  }
  out = file;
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
  ReadPicture(look, "side_image", project, kSideImageWidth, kSideImageHeight, project.SideImageData);
  ReadPicture(look, "banner_image", project, kBannerWidth, kBannerHeight, project.BannerImageData);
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
