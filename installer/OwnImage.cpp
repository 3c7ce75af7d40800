/*
 * Locates the PE header in both copies through the 16-bit offset at byte 60, sizes the section
 * table from the mapped header, then reads the same two ranges from the file and demands equal
 * bytes.
 */
#include "installer/OwnImage.h"

#include <cstring>
#include <vector>

namespace sea {
namespace {

uint32_t Word16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }

}  // namespace

bool SectionTableMatches(ByteSource& file, const uint8_t* mapped, int64_t mappedLength) {
  if (mapped == nullptr || mappedLength < 64) return false;
  uint8_t offsetBytes[2];
  if (!file.ReadAt(60, offsetBytes, 2)) return false;
  const uint32_t peOffset = Word16(offsetBytes);
  if (peOffset != Word16(mapped + 60) || peOffset < 64 || peOffset > 4096) return false;
  // Signature and COFF file header (24 bytes); the section table follows the optional header.
  if (int64_t{peOffset} + 24 > mappedLength) return false;
  const uint32_t sections = Word16(mapped + peOffset + 6);
  const uint32_t optionalSize = Word16(mapped + peOffset + 20);
  // With peOffset 248 and an optional header of 240 bytes the table starts at 248 + 24 + 240 =
  // 512.
  const int64_t tableOffset = int64_t{peOffset} + 24 + optionalSize;
  const int64_t tableEnd = tableOffset + int64_t{sections} * kSectionHeaderSize;
  if (tableEnd > mappedLength || tableEnd > 0x10000) return false;
  // The sizes come from the mapped copy alone; a file with another section count still fails,
  // because these 24 bytes include that count.
  std::vector<uint8_t> fileHeader(24);
  std::vector<uint8_t> fileTable(static_cast<size_t>(tableEnd - tableOffset));
  if (!file.ReadAt(peOffset, fileHeader.data(), 24)) return false;
  if (!fileTable.empty() && !file.ReadAt(tableOffset, fileTable.data(), static_cast<int32_t>(fileTable.size())))
    return false;
  return std::memcmp(fileHeader.data(), mapped + peOffset, 24) == 0 &&
         std::memcmp(fileTable.data(), mapped + tableOffset, fileTable.size()) == 0;
}

}  // namespace sea
