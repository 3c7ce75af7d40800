// The engine's resources as the builder rewrites them: the resource tree of
// a PE32 image read into a flat list, items replaced, and the tree written
// back, in place when it fits into the engine's resource section and as a
// new section otherwise. The publisher's icon, side image and banner and the
// version resource with the product's own name go in this way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace builder {

/// A resource type or name: a number, or a text (upper case, as the
/// resource compiler stores names).
struct ResourceName {
  bool IsNumber = true;
  uint16_t Number = 0;
  std::u16string Text;

  static ResourceName Of(uint16_t number) { return ResourceName{true, number, {}}; }
  bool operator==(const ResourceName& other) const = default;
};

/// One resource: type, name, language and its bytes.
struct ResourceItem {
  ResourceName Type;
  ResourceName Name;
  uint16_t Language = 0;
  uint32_t CodePage = 0;
  std::vector<uint8_t> Data;
};

/// Resource types used here.
constexpr uint16_t kResourceIcon = 3;
constexpr uint16_t kResourceBitmap = 2;
constexpr uint16_t kResourceGroupIcon = 14;
constexpr uint16_t kResourceVersion = 16;

/// Reads the resource tree of a PE32 image. An image without resources
/// gives an empty list and true; a damaged tree gives false with `error`.
bool ReadResources(const std::vector<uint8_t>& image, std::vector<ResourceItem>& items, std::string& error);

/// The tree of `items` as a resource section whose first byte lies at
/// `baseRva`: directories (text names first, sorted; then numbers,
/// ascending), name texts, data entries and the data, 8-byte aligned.
std::vector<uint8_t> WriteResourceTree(const std::vector<ResourceItem>& items, uint32_t baseRva);

/// Puts `items` into the image as its resources: into the engine's resource
/// section when the new tree fits there, else into a new section ".rsrc2"
/// (which must come before the payload section). Updates the resource data
/// directory.
bool StoreResources(std::vector<uint8_t>& image, const std::vector<ResourceItem>& items, std::string& error);

/// Replaces (or adds) the item of that type and name, whatever its language.
void SetResource(std::vector<ResourceItem>& items, const ResourceName& type, const ResourceName& name,
                 std::vector<uint8_t> data, uint16_t language);

/// Replaces icon group 1 and its icons by the images of an .ico file.
/// False with `error` for a file that is no icon file.
bool SetIconGroup(std::vector<ResourceItem>& items, const std::string& icoFile, std::string& error);

/// A version resource (VS_VERSIONINFO, US English, UTF-16) with the
/// product's name, version and publisher as the file's properties show
/// them.
std::vector<uint8_t> MakeVersionResource(const std::string& productName, const std::string& version,
                                         const std::string& publisher);

/// The checks of a picture for a page: a BMP file, uncompressed, 24 bits
/// per pixel, of exactly `width` x `height` pixels. Returns the bitmap
/// resource (the file without its 14-byte file header), or an empty vector
/// with `error` set.
std::vector<uint8_t> PageBitmapResource(const std::string& bmpFile, int width, int height, std::string& error);

}  // namespace builder
