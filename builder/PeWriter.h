// Appends the payload section to the engine's PE32 image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace builder {

/// Where the appended section landed in the new image.
struct AppendedSection {
  uint32_t PeOffset = 0;
  uint32_t RawOffset = 0;
  uint32_t RawSize = 0;
  uint32_t VirtualAddress = 0;
};

/// Appends `data` as a new last section named `name` (at most 8 bytes) to
/// the PE32 image `image`, in place. The section's raw and virtual sizes are
/// both `data` rounded up to the section alignment, so that removing the
/// section again (the uninstaller image) restores the size of image exactly.
/// Updates the section count, size of image and size of initialised data,
/// and zeroes the PE checksum. An Authenticode certificate at the end of the
/// file is dropped (the signature would no longer be valid). Returns false
/// with `error` set for an image that is not PE32, has no room for another
/// section header, or carries other data behind its last section.
bool AppendSection(std::vector<uint8_t>& image, const char* name, const std::vector<uint8_t>& data,
                   AppendedSection& placed, std::string& error);

/// As AppendSection, for a section of `dataSize` bytes whose data the caller
/// writes itself: the headers are updated and the image ends at the
/// section's raw offset (placed.RawOffset), where the data goes; the data
/// and the padding to placed.RawSize follow in the file.
bool PlaceSection(std::vector<uint8_t>& image, const char* name, uint64_t dataSize, AppendedSection& placed,
                  std::string& error);

/// Little-endian field access used by the writer and its tests.
uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t offset);
uint16_t ReadU16(const std::vector<uint8_t>& bytes, size_t offset);
void WriteU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
void WriteU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);

}  // namespace builder
