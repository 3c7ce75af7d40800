#include "builder/PeWriter.h"

#include <algorithm>
#include <cstring>

#include "installer/PayloadFormat.h"

namespace builder {
namespace {

// Offsets relative to the PE signature.
constexpr size_t kSectionCount = 6;
constexpr size_t kOptionalHeaderSize = 20;
constexpr size_t kOptionalHeader = 24;
constexpr size_t kInitializedData = 32;
constexpr size_t kSectionAlignment = 56;
constexpr size_t kFileAlignment = 60;
constexpr uint32_t kPageSize = 0x1000;
constexpr size_t kSizeOfImage = 80;
constexpr size_t kSizeOfHeaders = 84;
constexpr size_t kChecksum = 88;
constexpr size_t kDirectoryCount = 116;
constexpr size_t kCertificateDirectory = 152;  // data directory 4: file offset and size
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kInitializedReadOnly = 0x40000040;  // initialised data, readable

uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t offset) {
  if (offset + 4 > bytes.size()) return 0;
  return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) | (uint32_t{bytes[offset + 3]} << 24);
}

uint16_t ReadU16(const std::vector<uint8_t>& bytes, size_t offset) {
  if (offset + 2 > bytes.size()) return 0;
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void WriteU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

bool PlaceSection(std::vector<uint8_t>& image, const char* name, uint64_t dataSize, AppendedSection& placed,
                  std::string& error) {
  if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z') {
    error = "the engine is not a Windows executable";
    return false;
  }
  uint32_t pe = ReadU32(image, 60);
  // The engine reads the PE offset as a 16-bit value between 64 and 4096.
  if (pe < 64 || pe > 4096 || pe + kCertificateDirectory + 8 > image.size() || std::memcmp(&image[pe], "PE\0\0", 4) != 0) {
    error = "the engine has no PE header where the engine looks for it";
    return false;
  }
  if (ReadU16(image, pe + kOptionalHeader) != kPe32Magic) {
    error = "the engine is not a 32-bit (PE32) executable";
    return false;
  }
  uint32_t count = ReadU16(image, pe + kSectionCount);
  uint32_t table = pe + kOptionalHeader + ReadU16(image, pe + kOptionalHeaderSize);
  uint32_t sectionAlignment = ReadU32(image, pe + kSectionAlignment);
  uint32_t fileAlignment = ReadU32(image, pe + kFileAlignment);
  uint32_t headersSize = ReadU32(image, pe + kSizeOfHeaders);
  if (!IsPowerOfTwo(sectionAlignment) || !IsPowerOfTwo(fileAlignment) || sectionAlignment < fileAlignment) {
    error = "the engine has invalid section or file alignment";
    return false;
  }
  if (count < 3 || count >= 98) {
    error = "the engine has " + std::to_string(count) + " sections; expected 3 to 97";
    return false;
  }
  if (table + (count + 1) * kSectionHeaderSize > image.size()) {
    error = "the engine's section table is cut short";
    return false;
  }

  uint32_t rawEnd = headersSize, virtualEnd = 0, firstRaw = UINT32_MAX;
  for (uint32_t i = 0; i < count; ++i) {
    size_t h = table + i * kSectionHeaderSize;
    uint32_t vsize = ReadU32(image, h + 8), va = ReadU32(image, h + 12);
    uint32_t rsize = ReadU32(image, h + 16), roff = ReadU32(image, h + 20);
    if (std::strncmp(reinterpret_cast<const char*>(&image[h]), name, 8) == 0) {
      error = std::string("the engine already has a section named '") + name + "'";
      return false;
    }
    if (rsize > 0) {
      rawEnd = std::max(rawEnd, roff + rsize);
      firstRaw = std::min(firstRaw, roff);
    }
    virtualEnd = std::max(virtualEnd, va + AlignUp(std::max(vsize, rsize), sectionAlignment));
  }
  uint32_t newHeader = table + count * kSectionHeaderSize;
  // The engine removes the section again by moving every later slot down
  // one, up to and including the slot behind the table; that slot must lie
  // in the header padding as well, or the move would overwrite section data.
  if (newHeader + 2 * kSectionHeaderSize > headersSize || newHeader + 2 * kSectionHeaderSize > firstRaw) {
    error = "the engine has no room for another section header";
    return false;
  }
  for (size_t i = newHeader; i < newHeader + kSectionHeaderSize; ++i) {
    if (image[i] != 0) {
      error = "the engine has data where the new section header goes";
      return false;
    }
  }

  // Data behind the last section: only a certificate may be there, and it goes.
  uint32_t certificateOffset = ReadU32(image, pe + kCertificateDirectory);
  uint32_t certificateSize = ReadU32(image, pe + kCertificateDirectory + 4);
  bool hasCertificateDirectory = ReadU32(image, pe + kDirectoryCount) > 4;
  if (hasCertificateDirectory && certificateSize > 0 && certificateOffset >= rawEnd &&
      uint64_t{certificateOffset} + certificateSize == image.size()) {
    image.resize(certificateOffset);
    WriteU32(image, pe + kCertificateDirectory, 0);
    WriteU32(image, pe + kCertificateDirectory + 4, 0);
  }
  if (image.size() > AlignUp(rawEnd, fileAlignment)) {
    error = "the engine carries data behind its last section";
    return false;
  }

  // The payload's bytes start on a page of the file as well: a loader that
  // maps files page by page (Wine) can then map the payload instead of
  // reading all of it into memory when the program starts, and the pages
  // the engine does not touch cost no memory.
  const bool payload = std::strcmp(name, sea::kPayloadSectionName) == 0;
  uint32_t rawOffset =
      AlignUp(static_cast<uint32_t>(image.size()), payload ? std::max(fileAlignment, kPageSize) : fileAlignment);
  uint32_t virtualAddress = std::max(virtualEnd, AlignUp(ReadU32(image, pe + kSizeOfImage), sectionAlignment));
  // The image's size is a 32-bit field: the section must fit behind it.
  if (dataSize > 0xFFFFFFFFull - sectionAlignment - virtualAddress) {
    error = "the payload is too large for a 32-bit image";
    return false;
  }
  uint32_t size = AlignUp(static_cast<uint32_t>(dataSize), sectionAlignment);
  image.resize(rawOffset, 0);

  size_t h = newHeader;
  std::memset(&image[h], 0, kSectionHeaderSize);
  std::memcpy(&image[h], name, std::min<size_t>(std::strlen(name), 8));
  WriteU32(image, h + 8, size);
  WriteU32(image, h + 12, virtualAddress);
  WriteU32(image, h + 16, size);
  WriteU32(image, h + 20, rawOffset);
  WriteU32(image, h + 36, kInitializedReadOnly);

  WriteU16(image, pe + kSectionCount, static_cast<uint16_t>(count + 1));
  WriteU32(image, pe + kSizeOfImage, virtualAddress + size);
  WriteU32(image, pe + kInitializedData, ReadU32(image, pe + kInitializedData) + size);
  // The loader ignores the checksum of ordinary executables; a zero says
  // "not computed" instead of leaving a stale value.
  WriteU32(image, pe + kChecksum, 0);

  placed.PeOffset = pe;
  placed.RawOffset = rawOffset;
  placed.RawSize = size;
  placed.VirtualAddress = virtualAddress;
  return true;
}

bool AppendSection(std::vector<uint8_t>& image, const char* name, const std::vector<uint8_t>& data,
                   AppendedSection& placed, std::string& error) {
  if (!PlaceSection(image, name, data.size(), placed, error)) return false;
  image.insert(image.end(), data.begin(), data.end());
  image.resize(size_t{placed.RawOffset} + placed.RawSize, 0);
  return true;
}

}  // namespace builder
