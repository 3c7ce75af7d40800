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

namespace sea {

/// Corrupt code of an entry name (or a new file name) that would not stay
/// below its folder or not name an ordinary file (installer/StoredName.h).
constexpr int kCorruptStoredName = 115;

/// Walks the `amount` archive bytes with the stream settings of the
/// installation. `entryDigests`, when not null, holds one CRC-32C per entry
/// of its installed data. Returns kCorruptNone or the first corrupt code,
/// the same code the installation walk would stop with, plus 115 and 119.
int CheckArchiveBeforeInstall(const uint8_t* archive, int32_t amount, bool compressed, bool verifyBlocks,
                              const std::vector<int32_t>& entrySizes, const std::vector<uint32_t>* entryDigests);

}  // namespace sea
