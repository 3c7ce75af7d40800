#include "installer/ArchiveCheck.h"

#include "core/Checksum.h"
#include "core/Crc32c.h"
#include "core/String.h"
#include "installer/ArchiveRecord.h"
#include "installer/ArchiveStream.h"
#include "installer/BlockPrefetch.h"
#include "installer/Destination.h"
#include "installer/PayloadDigest.h"
#include "installer/PayloadFormat.h"
#include "installer/StoredName.h"

namespace sea {
namespace {

// The names an entry is written under: its own, or the new file name of a
// destination without a backslash. Explicit destinations are the
// publisher's choice of place and get the lighter check. An entry without
// an explicit destination needs a type with a default folder.
int CheckNames(const ArchiveEntry& entry) {
  if (CheckStoredName(entry.Name) != StoredNameFault::kNone) return kCorruptStoredName;
  const bool explicitPlace = entry.Destination.FindByte('\\') >= 0;
  if (!entry.Destination.IsEmpty()) {
    const StoredNameFault fault =
        explicitPlace ? CheckDestinationName(entry.Destination) : CheckStoredName(entry.Destination);
    if (fault != StoredNameFault::kNone) return kCorruptStoredName;
  }
  lk::String folder;
  if (!explicitPlace && !DefaultFolderOfType(entry.Type, DestinationFolders(), folder)) return kCorruptEntryType;
  return kCorruptNone;
}

// Every record once, as the installation walk reads them.
int CheckWalk(ByteSource& source, int64_t start, int32_t amount, bool compressed, bool verifyBlocks,
              const std::vector<int32_t>& entrySizes, const std::vector<uint32_t>* entryDigests) {
  ArchiveStream stream;
  stream.Begin(source, start, amount, compressed, verifyBlocks);
  // The installation walk that follows takes the first decoded blocks from
  // here instead of decoding them again.
  stream.KeepDecodedBlocks();
  for (size_t i = 0; i < entrySizes.size(); ++i) {
    if (const int code = stream.OpenRecord()) return code;
    ArchiveEntry entry;
    if (const int code = ReadArchiveEntryHeader(stream, entrySizes[i], entry)) return code;
    if (const int code = CheckNames(entry)) return code;
    RecordData data(stream, entry.DataSize);
    if (const int code = data.Prepare()) return code;
    uint32_t digest = 0;
    for (;;) {
      const uint8_t* piece = nullptr;
      int32_t length = 0;
      if (const int code = data.Next(piece, length)) return code;
      if (length == 0) break;
      digest = lk::Crc32c(piece, length, digest);
    }
    if (const int code = data.Finish()) return code;
    if (entryDigests != nullptr && (i >= entryDigests->size() || (*entryDigests)[i] != digest))
      return kCorruptEntryDigest;
  }
  return stream.Finish();
}

}  // namespace

int CheckArchiveBeforeInstall(ByteSource& source, int64_t start, int32_t amount, bool compressed, bool verifyBlocks,
                              const std::vector<int32_t>& entrySizes, const std::vector<uint32_t>* entryDigests) {
  // Blocks kept by an earlier check belong to another archive; those of a
  // check that fails are of no use.
  BlockPrefetch::ClearKept();
  const int code = CheckWalk(source, start, amount, compressed, verifyBlocks, entrySizes, entryDigests);
  if (code != kCorruptNone) BlockPrefetch::ClearKept();
  return code;
}

int CheckArchiveSums(ByteSource& source, int64_t start, int64_t amount, const PayloadHeader& header,
                     const uint32_t* archiveDigest) {
  if (amount != header.ArchiveSize) return kCorruptArchiveAmount;
  // Both sums run on over the windows: the additive checksum adds each
  // window's length, which sums to the whole length, and its words line up
  // because the window is a multiple of four.
  lk::String window;
  uint32_t sum = lk::kChecksumSeed;
  uint32_t crc = 0;
  for (int64_t done = 0; done < amount;) {
    const int32_t n = amount - done < kSumWindow ? static_cast<int32_t>(amount - done) : kSumWindow;
    if (!source.ReadAt(start + done, window.SetLengthExact(n), n)) return kCorruptImageRead;
    sum = lk::Checksum(window.Data(), n, sum);
    if (archiveDigest != nullptr) crc = lk::Crc32c(window.Data(), n, crc);
    done += n;
  }
  if (sum != header.ArchiveChecksum) return kCorruptArchiveChecksum;
  if (archiveDigest != nullptr && crc != *archiveDigest) return kCorruptArchiveDigest;
  return kCorruptNone;
}

}  // namespace sea
