// Records stored in the payload section behind the archive.
//
// The payload header has no room for new fields, so additions travel as a
// small record list behind an archive inside the section: right behind the
// digest record (installer/PayloadDigest.h) when there is one, else where
// the archive ends (`PayloadEnd`). A payload without the list has zero
// padding there, which reads as "no records", so installers built before
// the list existed read as before.
// The first record kind is the uninstaller image signed by the builder.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "installer/PayloadDigest.h"

namespace sea {

/// First field of the record list.
constexpr uint32_t kPayloadExtrasMagic = 0x58535242u;  // "BRSX"
/// Corrupt code of a record list that starts but is damaged.
constexpr int kCorruptPayloadExtras = 57;

/// Record kinds. Kinds this engine does not know are skipped.
enum PayloadExtraKind : uint32_t {
  /// The signed uninstaller executable, compressed with the block
  /// compression (a third of its size saved); written as it decodes.
  kExtraSignedUninstaller = 1,
};

/// The records this engine uses; pointers into the payload bytes.
struct PayloadExtras {
  const uint8_t* SignedUninstaller = nullptr;
  int32_t SignedUninstallerSize = 0;
  bool HasSignedUninstaller() const { return SignedUninstaller != nullptr; }
};

/// Payload offset of the record list: behind the digest record when the
/// payload has one (`digest` not null), else `PayloadEnd`.
int64_t PayloadExtrasOffset(int32_t payloadEnd, const PayloadDigest* digest);

/// Reads the record list from the `available` bytes at `at` (the payload
/// from `PayloadEnd` to the section's end). No list: kCorruptNone and empty
/// `extras`. A list whose counts or sizes leave the bytes, or whose record
/// checksum differs: kCorruptPayloadExtras.
int ReadPayloadExtras(const uint8_t* at, int64_t available, PayloadExtras& extras);

/// Decodes the stored signed uninstaller into `image`. Returns kCorruptNone
/// (0) or kCorruptPayloadExtras when it does not decode.
int DecodeSignedUninstaller(const PayloadExtras& extras, lk::String& image);

/// One record for WritePayloadExtras.
struct PayloadExtraRecord {
  uint32_t Kind = 0;
  const uint8_t* Data = nullptr;
  int32_t Size = 0;
};

/// The bytes of a record list (magic, count, then kind, size, checksum and
/// data per record); empty when there are no records.
lk::String WritePayloadExtras(const PayloadExtraRecord* records, int32_t count);

}  // namespace sea
