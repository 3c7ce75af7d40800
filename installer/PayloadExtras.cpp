/*
 * Reads and writes a list of checksummed records, each a 12-byte head followed by its data. The
 * reader copies no data: it leaves a pointer into the caller's bytes, which must stay valid until
 * the stored image has been decoded. The list starts behind an optional digest record, whose
 * length decides the offset.
 */
#include "installer/PayloadExtras.h"

#include "core/BlockCodec.h"
#include "core/Checksum.h"

namespace sea {
namespace {

uint32_t Load32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Put32(lk::String& out, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  out.Append(bytes, 4);
}

constexpr int64_t kRecordHead = 12;  // kind, size, checksum

}  // namespace

int ReadPayloadExtras(const uint8_t* at, int64_t available, PayloadExtras& extras) {
  extras.SignedUninstaller = nullptr;
  extras.SignedUninstallerSize = 0;
  if (at == nullptr || available < 8 || Load32(at) != kPayloadExtrasMagic) return 0;
  const int32_t count = static_cast<int32_t>(Load32(at + 4));
  if (count < 0 || count > 1000) return kCorruptPayloadExtras;
  int64_t pos = 8;
  for (int32_t i = 0; i < count; ++i) {
    if (available - pos < kRecordHead) return kCorruptPayloadExtras;
    const uint32_t kind = Load32(at + pos);
    const int32_t size = static_cast<int32_t>(Load32(at + pos + 4));
    const uint32_t checksum = Load32(at + pos + 8);
    pos += kRecordHead;
    // The head check above keeps pos within available, so the rest is not negative here, and a
    // size equal to it still fits.
    if (size < 0 || size > available - pos) return kCorruptPayloadExtras;
    const uint8_t* data = at + pos;
    if (lk::Checksum(data, size) != checksum) return kCorruptPayloadExtras;
    // Other kinds are verified but skipped. An empty record counts as absent, and a later record
    // of this kind replaces an earlier one.
    if (kind == kExtraSignedUninstaller && size > 0) {
      extras.SignedUninstaller = data;
      extras.SignedUninstallerSize = size;
    }
    pos += size;
  }
  return 0;
}

int64_t PayloadExtrasOffset(int32_t payloadEnd, const PayloadDigest* digest) {
  // The digest is serialised just to measure it: three entries make 24 + 3 * 4 = 36 bytes, so a
  // payloadEnd of 1000 gives 1036.
  return int64_t{payloadEnd} + (digest != nullptr ? WritePayloadDigest(*digest).Length() : 0);
}

int DecodeSignedUninstaller(const PayloadExtras& extras, lk::String& image) {
  image.Clear();
  if (!extras.HasSignedUninstaller()) return 0;
  if (!lk::DecompressBlock(extras.SignedUninstaller, extras.SignedUninstallerSize, image) || image.IsEmpty()) {
    image.Clear();
    return kCorruptPayloadExtras;
  }
  return 0;
}

lk::String WritePayloadExtras(const PayloadExtraRecord* records, int32_t count) {
  lk::String out;
  // Without records not even the magic is written, so the reader finds no list.
  if (records == nullptr || count <= 0) return out;
  Put32(out, kPayloadExtrasMagic);
  Put32(out, static_cast<uint32_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    Put32(out, records[i].Kind);
    Put32(out, static_cast<uint32_t>(records[i].Size));
    Put32(out, lk::Checksum(records[i].Data, records[i].Size));
    out.Append(records[i].Data, records[i].Size);
  }
  return out;
}

}  // namespace sea
