#include "installer/PayloadFormat.h"

#include <cstring>

#include "core/BlockCodec.h"
#include "core/Checksum.h"
#include "core/Version.h"
#include "installer/ImageSignature.h"

namespace sea {
namespace {

// Bounded little-endian cursor over the mapped payload. Reads that would
// leave the mapping fail instead of touching memory behind it.
class HeaderCursor {
 public:
  HeaderCursor(const uint8_t* data, int64_t length) : data_(data), length_(length) {}
  bool U32(uint32_t& value) {
    if (length_ - pos_ < 4) return false;
    const uint8_t* p = data_ + pos_;
    value = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    pos_ += 4;
    return true;
  }
  bool I32(int32_t& value) {
    uint32_t raw = 0;
    if (!U32(raw)) return false;
    value = static_cast<int32_t>(raw);
    return true;
  }
  // A zero-terminated text; without a terminator inside the mapping the
  // text is what there is and the cursor stands at the end.
  void Text(lk::String& out) {
    int64_t end = pos_;
    while (end < length_ && data_[end] != 0) ++end;
    out.Assign(data_ + pos_, static_cast<int32_t>(end - pos_));
    pos_ = end < length_ ? end + 1 : end;
  }
  int64_t Position() const { return pos_; }

 private:
  const uint8_t* data_;
  int64_t length_;
  int64_t pos_ = 0;
};

void PutU32(lk::String& out, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  out.Append(bytes, 4);
}

bool ReadU16(ByteSource& file, int64_t offset, uint32_t& value) {
  uint8_t bytes[2];
  if (!file.ReadAt(offset, bytes, 2)) return false;
  value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8;
  return true;
}

uint32_t LoadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Subtracts from a 32-bit field of the image when the field lies inside it.
void SubtractDword(lk::String& image, int64_t offset, uint32_t amount) {
  if (offset < 0 || offset + 4 > image.Length()) return;
  int32_t pos = static_cast<int32_t>(offset);
  image.SetDword32At(pos, static_cast<int32_t>(static_cast<uint32_t>(image.Dword32At(pos)) - amount));
}

}  // namespace

int ReadPayloadHeader(const uint8_t* payload, int64_t available, PayloadHeader& header,
                      int32_t& headerLength) {
  HeaderCursor cursor(payload, payload ? available : 0);
  if (!cursor.U32(header.Magic) || header.Magic != kPayloadMagic) return kCorruptMagic;
  cursor.Text(header.EngineVersion);
  if (!EngineVersionMatches(header.EngineVersion.c_str())) return kHeaderVersionMismatch;
  if (!cursor.I32(header.ConfigSize) || header.ConfigSize < 1 || header.ConfigSize >= kConfigSizeLimit)
    return kCorruptConfigSize;
  if (!cursor.U32(header.ConfigKey)) return kCorruptConfigChecksum;
  if (!cursor.U32(header.ImageChecksum)) return kCorruptImageChecksum;
  if (!cursor.I32(header.PayloadEnd) || header.PayloadEnd < 0) return kCorruptPayloadEnd;
  if (!cursor.I32(header.EntryCount) || header.EntryCount < 0) return kCorruptEntryCount;
  if (!cursor.I32(header.ArchiveSize) || header.ArchiveSize < 0) return kCorruptArchiveSize;
  if (!cursor.U32(header.ArchiveChecksum)) return kCorruptArchiveChecksum;
  // A count larger than the mapping could hold is refused before anything is
  // reserved for it.
  if (header.EntryCount > (available - cursor.Position()) / 4) return kCorruptEntrySize;
  header.EntrySizes.clear();
  header.EntrySizes.reserve(static_cast<size_t>(header.EntryCount));
  for (int32_t i = 0; i < header.EntryCount; ++i) {
    int32_t size = 0;
    if (!cursor.I32(size) || size < 0 || size > kEntrySizeLimit) return kCorruptEntrySize;
    header.EntrySizes.push_back(size);
  }
  headerLength = static_cast<int32_t>(cursor.Position());
  return kCorruptNone;
}

lk::String WritePayloadHeader(const PayloadHeader& header) {
  lk::String out;
  PutU32(out, header.Magic);
  out.Append(header.EngineVersion.c_str());
  out.AppendByte(0);
  PutU32(out, static_cast<uint32_t>(header.ConfigSize));
  PutU32(out, header.ConfigKey);
  PutU32(out, header.ImageChecksum);
  PutU32(out, static_cast<uint32_t>(header.PayloadEnd));
  PutU32(out, static_cast<uint32_t>(header.EntryCount));
  PutU32(out, static_cast<uint32_t>(header.ArchiveSize));
  PutU32(out, header.ArchiveChecksum);
  for (int32_t size : header.EntrySizes) PutU32(out, static_cast<uint32_t>(size));
  return out;
}

bool EngineVersionMatches(const char* version) {
  // The library's version order: "27.0.05" is "27.0.5", "27.0.5.1" and
  // "27.0.5b" are other versions.
  return lk::CompareVersions(lk::String(version ? version : ""), lk::String(kEngineVersion)) == 0;
}

int DecodeConfigBlock(const uint8_t* stored, int32_t size, uint32_t key, lk::String& block) {
  block.Clear();
  if (stored == nullptr || size < 1) return kCorruptConfigDecode;
  block.Assign(stored, size);
  lk::Scramble(block, key);
  if (!lk::Decompress(block)) {
    block.Clear();
    return kCorruptConfigDecode;
  }
  return kCorruptNone;
}

bool MemoryByteSource::ReadAt(int64_t offset, void* buffer, int32_t n) {
  if (n < 0 || offset < 0 || offset > length_ || length_ - offset < n) return false;
  if (n > 0) std::memcpy(buffer, data_ + offset, static_cast<size_t>(n));
  return true;
}

int64_t MappedPayloadSize(const PayloadSection& section) {
  if (section.VirtualSize != 0 && section.VirtualSize < section.RawSize) return section.VirtualSize;
  return section.RawSize;
}

int LocatePayloadSection(ByteSource& file, PayloadSection& section) {
  uint32_t peOffset = 0;
  if (!ReadU16(file, 60, peOffset) || peOffset < 64 || peOffset > 4096) return kCorruptPeOffset;
  uint32_t count = 0;
  if (!ReadU16(file, peOffset + 6, count) || count < 4 || count > 99) return kCorruptSectionCount;
  uint32_t optionalSize = 0;
  if (!ReadU16(file, peOffset + 20, optionalSize)) return kNoPayloadSection;
  const int64_t table = int64_t{peOffset} + 24 + optionalSize;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t slot[kSectionHeaderSize];
    if (!file.ReadAt(table + int64_t{i} * kSectionHeaderSize, slot, kSectionHeaderSize)) break;
    char name[9] = {};
    std::memcpy(name, slot, 8);
    if (std::strcmp(name, kPayloadSectionName) != 0) continue;
    section.PeOffset = static_cast<int32_t>(peOffset);
    section.SectionCount = static_cast<int32_t>(count);
    section.TableOffset = static_cast<int32_t>(table);
    section.SectionIndex = static_cast<int32_t>(i);
    section.VirtualSize = LoadU32(slot + 8);
    section.VirtualAddress = LoadU32(slot + 12);
    section.RawSize = LoadU32(slot + 16);
    section.RawOffset = LoadU32(slot + 20);
    if (section.RawOffset == 0) return kCorruptSectionOffsetZero;
    if (int64_t{section.RawOffset} > file.Length()) return kCorruptSectionSeek;
    return kCorruptNone;
  }
  return kNoPayloadSection;
}

int BuildUninstallerImage(ByteSource& file, const PayloadSection& section, bool verifyChecksum,
                          uint32_t imageChecksum, bool buildImage, lk::String& image,
                          int64_t& uninstallerSize) {
  image.Clear();
  // A certificate table appended by a signing tool is not part of the
  // installer: it is left out of the checksum and of the uninstaller.
  const CertificateTable signature = ReadCertificateTable(file, section.PeOffset, section.RawOffset);
  const int64_t fileLength = UnsignedLength(file, signature);
  const int32_t headLength = static_cast<int32_t>(section.RawOffset);
  lk::String head;
  if (headLength < 0 || headLength > fileLength) return kCorruptImageRead;
  if (headLength > 0 && (head.TrySetLength(headLength) == nullptr ||
                         !file.ReadAt(0, head.Data(), headLength)))
    return kCorruptImageRead;

  if (verifyChecksum) {
    // The range starts behind the PE checksum field, which the builder fills
    // after computing this value.
    const uint32_t sum = ImageChecksumWithoutSignature(head, section.PeOffset + kImageChecksumStart, signature);
    if (sum != imageChecksum) return kCorruptImageChecksum;
  }
  if (!buildImage) {
    uninstallerSize = file.Length();
    return kCorruptNone;
  }

  // The builder starts the payload on a page of the file; the zeros in
  // front of it follow the engine's last section and are not the engine's.
  int64_t engineEnd = 0;
  for (int32_t j = 0; j < section.SectionCount; ++j) {
    const int64_t slot = section.TableOffset + int64_t{j} * kSectionHeaderSize;
    if (j == section.SectionIndex || slot + kSectionHeaderSize > head.Length()) continue;
    const uint8_t* h = head.Bytes() + slot;
    if (LoadU32(h + 16) > 0 && int64_t{LoadU32(h + 20)} + LoadU32(h + 16) > engineEnd)
      engineEnd = int64_t{LoadU32(h + 20)} + LoadU32(h + 16);
  }
  int32_t cut = head.Length();
  while (engineEnd > 0 && cut > engineEnd && head.Bytes()[cut - 1] == 0) --cut;
  head.TruncateAt(cut);

  int64_t trailing = fileLength - int64_t{section.RawOffset} - section.RawSize;
  // Signing tools align the table to eight bytes with zeros; that padding
  // belongs to the signature, not to the program.
  if (signature.Signed() && trailing < 8) trailing = 0;
  if (trailing > 0) {
    char* tail = head.Extend(static_cast<int32_t>(trailing));
    if (tail == nullptr ||
        !file.ReadAt(int64_t{section.RawOffset} + section.RawSize, tail, static_cast<int32_t>(trailing)))
      return kCorruptTrailerRead;
  }

  const int32_t pe = section.PeOffset;
  const int32_t n = section.SectionCount;
  head.SetWord16At(pe + 6, static_cast<uint16_t>(n - 1));
  SubtractDword(head, int64_t{pe} + 32, section.RawSize);  // size of initialised data
  SubtractDword(head, int64_t{pe} + 80, section.RawSize);  // size of image
  // The headers behind the payload's move down one slot; the slot behind the
  // last one takes what follows the table, so the freed slot is not left
  // naming the removed section.
  for (int32_t j = section.SectionIndex; j <= n; ++j) {
    const int64_t to = section.TableOffset + int64_t{j} * kSectionHeaderSize;
    const int64_t from = to + kSectionHeaderSize;
    if (to + kSectionHeaderSize > head.Length()) break;
    char* target = head.Data() + to;
    if (from + kSectionHeaderSize <= head.Length())
      std::memmove(target, head.Data() + from, kSectionHeaderSize);
    else
      std::memset(target, 0, kSectionHeaderSize);
    if (j < n - 1) SubtractDword(head, to + 20, section.RawSize);
  }
  if (signature.Signed()) ClearSignatureFields(head, pe, signature);
  uninstallerSize = head.Length();
  image.Swap(head);
  return kCorruptNone;
}

int CheckArchiveBytes(const uint8_t* archive, int64_t amount, const PayloadHeader& header) {
  if (amount != header.ArchiveSize) return kCorruptArchiveAmount;
  if (lk::Checksum(archive, header.ArchiveSize) != header.ArchiveChecksum) return kCorruptArchiveChecksum;
  return kCorruptNone;
}

}  // namespace sea
