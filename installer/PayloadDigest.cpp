/*
 * Turns payload digests into a byte record and back. Both directions use little-endian word
 * helpers, so the layout does not depend on the host. The writer closes the record with a CRC over
 * all words before it, and the reader fills the caller's digest only after version, entry count
 * and CRC have matched.
 */
#include "installer/PayloadDigest.h"

#include "core/Crc32c.h"
#include "installer/PayloadFormat.h"

namespace sea {
namespace {

void AppendWord(lk::String& out, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  out.Append(reinterpret_cast<const char*>(bytes), 4);
}

uint32_t Word(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

lk::String WritePayloadDigest(const PayloadDigest& digest) {
  lk::String out;
  AppendWord(out, kDigestMagic);
  AppendWord(out, kDigestVersion);
  AppendWord(out, static_cast<uint32_t>(digest.EntryDigests.size()));
  AppendWord(out, digest.HeaderDigest);
  AppendWord(out, digest.ArchiveDigest);
  for (uint32_t value : digest.EntryDigests) AppendWord(out, value);
  AppendWord(out, lk::Crc32c(out.Bytes(), out.Length()));
  return out;
}

int ReadPayloadDigest(const uint8_t* bytes, int64_t available, int32_t entryCount, PayloadDigest& digest,
                      bool& present) {
  present = bytes != nullptr && available >= 4 && Word(bytes) == kDigestMagic;
  if (!present) return kCorruptNone;
  // The smallest record takes 24 bytes: five head words and the CRC, with no entries.
  if (available < 24 || Word(bytes + 4) != kDigestVersion || entryCount < 0 ||
      Word(bytes + 8) != static_cast<uint32_t>(entryCount))
    return kCorruptDigestRecord;
  // Offset of the closing CRC. Three entries give 20 + 3 * 4 = 32, so 36 bytes must be available;
  // the 64-bit product cannot overflow for a large count.
  const int64_t length = 20 + int64_t{entryCount} * 4;
  if (available < length + 4 || lk::Crc32c(bytes, length) != Word(bytes + length)) return kCorruptDigestRecord;
  digest.HeaderDigest = Word(bytes + 12);
  digest.ArchiveDigest = Word(bytes + 16);
  digest.EntryDigests.resize(static_cast<size_t>(entryCount));
  for (int32_t i = 0; i < entryCount; ++i) digest.EntryDigests[static_cast<size_t>(i)] = Word(bytes + 20 + 4 * i);
  return kCorruptNone;
}

}  // namespace sea
