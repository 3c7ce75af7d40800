// The payload of the running installer: found in its own executable, read
// where the loader mapped it, checked field by field. Every damage ends the
// program through Corrupt.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/win/File.h"
#include "installer/ArchiveStream.h"
#include "installer/ImageSignature.h"
#include "installer/PayloadDigest.h"
#include "installer/PayloadExtras.h"
#include "installer/PayloadFormat.h"

namespace sea::win {

struct ArchiveChecks;

/// Message 13 of the current language (empty before the table is loaded);
/// set by the message table once it exists.
using CorruptTextSource = lk::String (*)();
void SetCorruptTextSource(CorruptTextSource source);

/// Shows the corrupt-installer message with the code, even in automatic
/// mode, and ends the program with exit code 1.
[[noreturn]] void Corrupt(int code);

/// Bytes of the uninstaller executable to write (not owned).
struct UninstallerBytes {
  const uint8_t* Data = nullptr;
  int32_t Length = 0;
};

/// The payload of the running module.
class Payload {
 public:
  /// Locates the section in `setupFile`, validates header fields 1 to 10 and
  /// leaves the configuration block ready to decode. Ends the program on
  /// any damage.
  void Open(lk::File& setupFile);
  /// The decoded configuration block.
  void DecodeConfiguration(lk::String& block) const;
  /// The image check and, with ProductFlags2 bit 5, the uninstaller image.
  void VerifyImage(bool verifyChecksum, bool buildImage);
  /// Makes the archive available and checks its amount and checksum, its
  /// digests when the payload has them, and then every record of it
  /// (installer/ArchiveCheck.h), so damage stops the run before the first
  /// entry is written.
  void LoadArchive(bool external, bool compressed, bool verifyBlocks);
  /// Starts the checks of LoadArchive on a thread of their own, so that the
  /// archive is read and decoded while the installer starts up and shows its
  /// pages; LoadArchive with the same settings waits for their result and
  /// reports it as it would have found it. Nothing is started on a machine
  /// with one processor or when the archive's place is unsound (LoadArchive
  /// then checks as before).
  void StartArchiveCheck(bool external, bool compressed, bool verifyBlocks);
  /// The next entry record's bytes, assembled whole.
  void NextEntry(lk::String& record);
  /// The archive stream, for reading records field by field and piece by
  /// piece (the archive walk); valid from LoadArchive to FinishArchive.
  ArchiveStream& Archive() { return archive_; }
  /// The two end checks.
  void FinishArchive();
  /// Element i of EntrySizes; an index out of range is fatal.
  int32_t EntrySize(int32_t index) const;

  const PayloadHeader& Header() const { return header_; }
  int32_t ArchiveOffset() const { return archiveOffset_; }
  const uint8_t* Address() const { return payload_; }
  const lk::String& UninstallerImage() const { return uninstallerImage_; }
  int64_t UninstallerSize() const { return uninstallerSize_; }
  /// What the uninstaller executable is written from: the signed image the
  /// builder stored in the payload when there is one, else the image derived
  /// from this executable (empty when the uninstaller is a copy of the whole
  /// executable, ProductFlags2 bit 5 clear). Valid after VerifyImage.
  UninstallerBytes UninstallerImageBytes() const;
  /// True when the payload carries a signed uninstaller image.
  bool HasSignedUninstaller() const { return extras_.HasSignedUninstaller(); }
  /// Frees the uninstaller image once it has been written.
  void ReleaseUninstallerImage() { uninstallerImage_.Clear(); }

 private:
  // Where the archive lies in the file: false (with nothing set) when the
  // header puts its end beyond the mapped section.
  bool ArchivePlace(bool external, int64_t& start, int64_t& amount);
  // Sets the archive's place, its source and the sums to compare in
  // `checks`; false when ArchivePlace is.
  bool PrepareChecks(ArchiveChecks& checks, bool external, bool compressed, bool verifyBlocks);

  lk::File* file_ = nullptr;
  PayloadSection section_;
  PayloadHeader header_;
  const uint8_t* payload_ = nullptr;
  int64_t mapped_ = 0;
  int32_t archiveOffset_ = 0;
  ArchiveStream archive_;
  PayloadDigest digest_;
  bool hasDigest_ = false;
  lk::String uninstallerImage_;
  int64_t uninstallerSize_ = 0;
  CertificateTable signature_;  ///< where a signing tool put its table
  PayloadExtras extras_;
};

/// The one payload of the process.
Payload& ThePayload();

}  // namespace sea::win
