// The digest record of a payload: CRC-32C values that the builder writes
// behind the archive inside the payload section, and that the engine and
// `inspect` compare before anything is installed.
//
// The header's additive checksums stay as they are; the digests add what
// they cannot see (swapped pieces, edits that cancel out). A payload without
// the record (older builders, or an external archive, which leaves no room
// behind it in the section) is installed with the additive checks only.
//
// Layout, 32-bit little-endian words: magic "BRDG", format version 1,
// entry count, the digest of the payload in front of the archive (header
// with its tables and the stored configuration block), the digest of the
// stored archive bytes, one digest per entry of its installed data, then the
// CRC-32C of every word before it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"

namespace sea {

constexpr uint32_t kDigestMagic = 0x47445242u;  // "BRDG"
constexpr uint32_t kDigestVersion = 1;

/// The digest codes of the corrupt-installer report.
enum DigestCode : int {
  kCorruptDigestRecord = 116,   ///< the record is cut short or its own CRC differs
  kCorruptHeaderDigest = 117,   ///< header, tables or configuration block changed
  kCorruptArchiveDigest = 118,  ///< the stored archive changed
  kCorruptEntryDigest = 119,    ///< an entry's installed data changed
};

struct PayloadDigest {
  uint32_t HeaderDigest = 0;
  uint32_t ArchiveDigest = 0;
  std::vector<uint32_t> EntryDigests;
};

/// The record's bytes.
lk::String WritePayloadDigest(const PayloadDigest& digest);

/// Reads a record from the `available` bytes behind the archive. Sets
/// `present` when they begin with the magic; then returns kCorruptNone or
/// kCorruptDigestRecord (cut short, another version, an entry count other
/// than `entryCount`, or a CRC that differs). Without the magic, `present`
/// is false and the result kCorruptNone.
int ReadPayloadDigest(const uint8_t* bytes, int64_t available, int32_t entryCount, PayloadDigest& digest,
                      bool& present);

}  // namespace sea
