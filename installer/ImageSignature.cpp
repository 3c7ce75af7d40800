#include "installer/ImageSignature.h"

#include "core/Checksum.h"

namespace sea {
namespace {

constexpr int32_t kOptionalHeader = 24;   // behind the PE signature and the file header
constexpr int32_t kPeChecksumField = 88;  // relative to the PE signature
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr int32_t kCertificateIndex = 4;

bool Read32(ByteSource& file, int64_t offset, uint32_t& value) {
  uint8_t b[4];
  if (!file.ReadAt(offset, b, 4)) return false;
  value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return true;
}

}  // namespace

CertificateTable ReadCertificateTable(ByteSource& file, int32_t peOffset, int64_t dataEnd) {
  CertificateTable table;
  uint8_t magicBytes[2];
  if (peOffset <= 0 || !file.ReadAt(int64_t{peOffset} + kOptionalHeader, magicBytes, 2)) return table;
  const uint16_t magic = static_cast<uint16_t>(magicBytes[0] | magicBytes[1] << 8);
  // The directory count and the directories sit behind the fields of the
  // optional header, which PE32+ widens by 16 bytes.
  int32_t countField = 0;
  if (magic == kPe32Magic) {
    countField = 92;
  } else if (magic == kPe32PlusMagic) {
    countField = 108;
  } else {
    return table;
  }
  uint32_t count = 0;
  if (!Read32(file, int64_t{peOffset} + kOptionalHeader + countField, count) ||
      count <= static_cast<uint32_t>(kCertificateIndex))
    return table;
  table.DirectoryOffset = peOffset + kOptionalHeader + countField + 4 + kCertificateIndex * 8;
  uint32_t offset = 0, size = 0;
  if (!Read32(file, table.DirectoryOffset, offset) || !Read32(file, int64_t{table.DirectoryOffset} + 4, size))
    return table;
  const int64_t length = file.Length();
  if (offset == 0 || size == 0 || int64_t{offset} < dataEnd || int64_t{offset} + size > length) return table;
  table.Offset = offset;
  table.Size = size;
  return table;
}

int64_t UnsignedLength(ByteSource& file, const CertificateTable& table) {
  return table.Signed() ? int64_t{table.Offset} : file.Length();
}

int64_t WithoutSigningPadding(int64_t amount, int64_t expected, const CertificateTable& table) {
  if (table.Signed() && amount > expected && amount - expected < 8) return expected;
  return amount;
}

uint32_t ImageChecksumWithoutSignature(const lk::String& head, int32_t start, const CertificateTable& table) {
  uint32_t sum = lk::ChecksumRange(head, start, lk::kToEnd);
  // The directory is two words at a word distance from the start; their
  // contribution to the sum is taken out again.
  const int32_t at = table.DirectoryOffset;
  if (table.Signed() && at > 0 && at >= start && (at - start) % 4 == 0 && at + 8 <= head.Length()) {
    sum -= static_cast<uint32_t>(head.Dword32At(at));
    sum -= static_cast<uint32_t>(head.Dword32At(at + 4));
  }
  return sum;
}

void ClearSignatureFields(lk::String& image, int32_t peOffset, const CertificateTable& table) {
  const int32_t at = table.DirectoryOffset;
  if (at > 0 && at + 8 <= image.Length()) {
    image.SetDword32At(at, 0);
    image.SetDword32At(at + 4, 0);
  }
  // The checksum a signing tool wrote covered the signed file; zero means
  // "not computed", which ordinary executables may carry.
  if (peOffset > 0 && peOffset + kPeChecksumField + 4 <= image.Length()) image.SetDword32At(peOffset + kPeChecksumField, 0);
}

}  // namespace sea
