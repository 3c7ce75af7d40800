// The whole-archive check made before the first entry is written.
//
// The installation walk finds damage only when it reaches it, after the
// entries in front have been written; a name that would leave the
// destination would be found only as it is joined. This walk reads every
// record once without writing: the block checks, the record fields, the
// stored names, the types that need a destination, each entry's data
// checksum and (when the payload carries them) its digest, and the end
// checks. A payload that passes installs as it always did.
#pragma once

#include <cstdint>
#include <vector>

#include "installer/PayloadFormat.h"

namespace sea {

/// Corrupt code of an entry name (or a new file name) that would not stay
/// below its folder or not name an ordinary file (installer/StoredName.h).
constexpr int kCorruptStoredName = 115;

/// Walks the `amount` archive bytes that `source` holds from `start` on,
/// with the stream settings of the installation. `entryDigests`, when not
/// null, holds one CRC-32C per entry of its installed data. Returns
/// kCorruptNone or the first corrupt code, the same code the installation
/// walk would stop with, plus 115 and 119.
int CheckArchiveBeforeInstall(ByteSource& source, int64_t start, int32_t amount, bool compressed, bool verifyBlocks,
                              const std::vector<int32_t>& entrySizes, const std::vector<uint32_t>* entryDigests);

/// The same for an archive held in memory.
inline int CheckArchiveBeforeInstall(const uint8_t* archive, int32_t amount, bool compressed, bool verifyBlocks,
                                     const std::vector<int32_t>& entrySizes,
                                     const std::vector<uint32_t>* entryDigests) {
  MemoryByteSource memory(archive, archive && amount > 0 ? amount : 0);
  return CheckArchiveBeforeInstall(memory, 0, archive ? amount : 0, compressed, verifyBlocks, entrySizes,
                                   entryDigests);
}

/// The whole-archive checks of CheckArchiveBytes over the `amount` bytes at
/// `start` of `source`, read through a window of kSumWindow bytes, and, when
/// `archiveDigest` is not null, its CRC-32C against that value (118). 35
/// when the bytes cannot be read.
constexpr int32_t kSumWindow = 1 << 20;
int CheckArchiveSums(ByteSource& source, int64_t start, int64_t amount, const PayloadHeader& header,
                     const uint32_t* archiveDigest);

}  // namespace sea
