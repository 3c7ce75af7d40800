// The Authenticode certificate table of a signed installer.
//
// A signing tool (osslsigncode, Windows' signtool) appends the certificate
// table behind the last section, points data directory 4 at it and rewrites
// the PE checksum. The engine must read its payload and check its image as
// if the file had never been signed, and an uninstaller made from a signed
// installer must not carry the stale table or its directory entry. The
// helpers work on the executable's header bytes and a ByteSource, so the
// builder's `inspect` and the engine use the same rules.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "installer/PayloadFormat.h"

namespace sea {

/// Where the certificate table of a signed executable lies.
struct CertificateTable {
  int32_t DirectoryOffset = 0;  ///< file offset of data directory 4 (0: the image has none)
  uint32_t Offset = 0;          ///< file offset of the table (0: not signed)
  uint32_t Size = 0;            ///< bytes of the table
  bool Signed() const { return Offset != 0 && Size != 0; }
};

/// Reads data directory 4 of a PE32 or PE32+ image. A table is taken only
/// when it lies wholly inside the file at or behind `dataEnd` (the end of the
/// last section's data), which is where signing tools put it; anything else
/// counts as not signed and the bytes stay file data.
CertificateTable ReadCertificateTable(ByteSource& file, int32_t peOffset, int64_t dataEnd);

/// Length of the file without its certificate table: the table's offset
/// when the file is signed, else the file's length.
int64_t UnsignedLength(ByteSource& file, const CertificateTable& table);

/// An amount of file data read up to the certificate table, without the
/// zeros (fewer than eight) a signing tool put in front of the table to
/// align it: `expected` when the amount exceeds it by such padding.
int64_t WithoutSigningPadding(int64_t amount, int64_t expected, const CertificateTable& table);

/// The additive image checksum of `head` from `start` to its end; for a
/// signed file counted with the certificate directory's eight bytes as zero,
/// so that signing an
/// installer afterwards (which fills that directory) leaves the sum as the
/// builder computed it.
uint32_t ImageChecksumWithoutSignature(const lk::String& head, int32_t start, const CertificateTable& table);

/// Clears the certificate directory and the PE checksum field in an image's
/// header bytes: the image is then a valid unsigned executable that can be
/// signed in its turn.
void ClearSignatureFields(lk::String& image, int32_t peOffset, const CertificateTable& table);

}  // namespace sea
