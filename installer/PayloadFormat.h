// The layout of the payload section and the checks made on it.
//
// The engine reads this layout from its own executable and the builder
// writes it; both use the constants, the header record and the functions
// here, so the field order exists once. Everything is portable: the PE
// section lookup and the uninstaller image work on a ByteSource, which is the
// executable file on Windows and a memory buffer in the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"

namespace sea {

/// Name of the PE section that carries the payload (letter case matters).
constexpr char kPayloadSectionName[] = ".setup";
/// First field of the payload header.
constexpr uint32_t kPayloadMagic = 0xA4F23DE5u;
/// The engine's own version; a payload must carry an equal version.
constexpr char kEngineVersion[] = "27.0.5";
/// Stored configuration sizes must lie in 1 .. kConfigSizeLimit - 1.
constexpr int32_t kConfigSizeLimit = 0x3200000;
/// Largest installed size of one archive entry.
constexpr int32_t kEntrySizeLimit = 0x40000000;
/// Last field of the configuration block.
constexpr uint32_t kConfigEndMarker = 0xD3E82B97u;

/// The corrupt-installer codes: each names the check that failed.
enum CorruptCode : int {
  kCorruptNone = 0,
  kCorruptReplacementSize = 5,      ///< negative size for a reboot-time replacement
  kCorruptSectionOffsetZero = 9,    ///< payload section has raw file offset 0
  kCorruptSectionSeek = 10,         ///< file cannot be positioned at the raw offset
  kCorruptStepDelay = 19,
  kCorruptMagic = 20,
  kCorruptConfigSize = 22,
  kCorruptLicenceCount = 24,
  kCorruptConfigChecksum = 25,
  kCorruptReadmeCount = 26,
  kCorruptEntryCount = 27,
  kCorruptEntrySize = 28,
  kCorruptArchiveSize = 29,
  kCorruptLanguageCount = 30,
  kCorruptMessageCount = 31,
  kCorruptEndMarker = 32,
  kCorruptImageRead = 35,
  kCorruptAssociationCount = 36,
  kCorruptUninstallValueCount = 37,
  kCorruptDeletionCount = 38,
  kCorruptBitmapSize = 39,
  kCorruptImageChecksum = 40,
  kCorruptCloseCount = 41,
  kCorruptTrailerRead = 42,
  kCorruptPeOffset = 43,
  kCorruptSectionCount = 44,
  kCorruptPayloadEnd = 45,
  kCorruptArchiveAmount = 46,
  kCorruptConfigDecode = 47,
  kCorruptShortcutCount = 48,
  kCorruptArchiveChecksum = 55,
  kCorruptBlockDecode = 60,
  kCorruptBlockSize = 61,
  kCorruptBlockChecksum = 62,
  kCorruptBlockTooLarge = 63,
  kCorruptDeletionDate = 65,
  kCorruptEntryName = 70,
  kCorruptEntrySizeNegative = 71,
  kCorruptEntrySizeTooLarge = 72,
  kCorruptArchiveLeft = 80,
  kCorruptDecodedLeft = 83,
  kCorruptEntryTruncated = 90,      ///< a record ends before its fields do
  kCorruptEntryChecksum = 100,
  kCorruptEntryType = 110,
};

/// Text shown by the corrupt-installer exit when the message table has no
/// message 13; formatted with the code.
constexpr char kCorruptFallbackText[] =
    "This installation program is corrupt.  This is usually caused by a faulty download, but it "
    "can also be caused by a virus on your computer.  The installation cannot proceed.\r\n\r\n"
    "Delete the corrupted installer (to prevent caching), then re-download it.  If the problem "
    "persists, check your system for viruses.\r\n\r\nError code: %d";

/// Fatal text when the executable has no payload section.
constexpr char kNoPayloadText[] =
    "This program performs installations and uninstallations.\r\n"
    "There is no installation data present.\r\n"
    "No uninstallation parameters were specified.\r\n\r\n"
    "You should not delete this program or execute it directly.";

/// Fatal text of a version mismatch: AppTitle, the payload's version, AppTitle.
constexpr char kVersionMismatchFormat[] =
    "The installer version (27.0.5) does not match the version of %s (%s).  "
    "Close all applications and reinstall %s.";

/// Fatal text when the external archive cannot be read: amount, file offset.
constexpr char kExternalArchiveReadFormat[] = "Error code 2: failed to read archive data\r\nsize=%d pos=%d";

/// The fixed header at the start of the payload, in field order.
struct PayloadHeader {
  uint32_t Magic = kPayloadMagic;
  lk::String EngineVersion = kEngineVersion;
  int32_t ConfigSize = 0;        ///< bytes of the stored configuration block
  uint32_t ConfigKey = 0;        ///< scramble key and checksum of the decoded block
  uint32_t ImageChecksum = 0;    ///< checksum of the executable in front of the payload
  int32_t PayloadEnd = 0;        ///< payload offset where an inside archive ends
  int32_t EntryCount = 0;
  int32_t ArchiveSize = 0;
  uint32_t ArchiveChecksum = 0;  ///< checksum of the whole archive
  std::vector<int32_t> EntrySizes;  ///< installed size of each entry
};

/// Result of reading the header: a corrupt code, or this value when the
/// engine versions differ (the caller shows kVersionMismatchFormat).
constexpr int kHeaderVersionMismatch = -1;

/// Reads the header from the first `available` bytes of the payload, field
/// by field with the checks in field order. `headerLength` receives the
/// offset of the configuration block. A field that would lie beyond the
/// available bytes fails with that field's code.
int ReadPayloadHeader(const uint8_t* payload, int64_t available, PayloadHeader& header,
                      int32_t& headerLength);

/// The header's bytes, as the engine reads them.
lk::String WritePayloadHeader(const PayloadHeader& header);

/// True when the version text equals the engine's version number by number.
bool EngineVersionMatches(const char* version);

/// Unscrambles and decompresses a stored configuration block into `block`.
/// Returns kCorruptNone or kCorruptConfigDecode.
int DecodeConfigBlock(const uint8_t* stored, int32_t size, uint32_t key, lk::String& block);

// ---- the executable around the payload ----

/// Random access to the bytes of the executable.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Total length in bytes.
  virtual int64_t Length() = 0;
  /// Reads exactly n bytes at the offset; false when they are not there.
  /// The archive's decoders call it from their threads while the reader
  /// calls it from its own.
  virtual bool ReadAt(int64_t offset, void* buffer, int32_t n) = 0;
};

/// A ByteSource over a memory buffer (not owned).
class MemoryByteSource : public ByteSource {
 public:
  MemoryByteSource(const uint8_t* data, int64_t length) : data_(data), length_(length) {}
  int64_t Length() override { return length_; }
  bool ReadAt(int64_t offset, void* buffer, int32_t n) override;

 private:
  const uint8_t* data_;
  int64_t length_;
};

/// Where the payload section lies.
struct PayloadSection {
  int32_t PeOffset = 0;        ///< offset of the PE signature
  int32_t SectionCount = 0;
  int32_t TableOffset = 0;     ///< offset of the first section header
  int32_t SectionIndex = 0;    ///< slot of the payload's section header
  uint32_t VirtualSize = 0;
  uint32_t VirtualAddress = 0;
  uint32_t RawSize = 0;
  uint32_t RawOffset = 0;
};

/// Bytes of a section header.
constexpr int32_t kSectionHeaderSize = 40;
/// Offset behind the PE checksum field, where the image checksum starts.
constexpr int32_t kImageChecksumStart = 92;

/// Bytes of the payload that the loader maps: the raw size, cut to the
/// virtual size when that is smaller (the loader maps no more).
int64_t MappedPayloadSize(const PayloadSection& section);

/// Result of LocatePayloadSection when no section is named ".setup".
constexpr int kNoPayloadSection = -2;

/// Finds the payload section in the PE section table. Returns kCorruptNone,
/// a corrupt code (43, 44, 9, 10) or kNoPayloadSection.
int LocatePayloadSection(ByteSource& file, PayloadSection& section);

/// The image check and the uninstaller image. Reads everything in front of
/// the payload section; when `verifyChecksum` is set, its checksum behind the
/// PE checksum field must equal `imageChecksum`. When `buildImage` is set,
/// `image` becomes the executable without the payload section and
/// `uninstallerSize` its length; otherwise `uninstallerSize` is the file's
/// length and `image` stays empty. Returns kCorruptNone, 35, 40 or 42.
int BuildUninstallerImage(ByteSource& file, const PayloadSection& section, bool verifyChecksum,
                          uint32_t imageChecksum, bool buildImage, lk::String& image,
                          int64_t& uninstallerSize);

/// Checks the archive bytes against the header: the amount must equal
/// ArchiveSize (46) and the checksum ArchiveChecksum (55).
int CheckArchiveBytes(const uint8_t* archive, int64_t amount, const PayloadHeader& header);

}  // namespace sea
