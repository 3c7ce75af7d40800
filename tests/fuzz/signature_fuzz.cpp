// The readers of what a signing tool or the builder left in an installer,
// on arbitrary bytes: the certificate table of a PE image (the image check
// and the uninstaller image of a signed installer), the record list behind
// the archive, and the DER walk that names the signer for `inspect`. None
// may read outside the bytes; the uninstaller image of a signed file must
// carry no certificate directory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "installer/ImageSignature.h"
#include "installer/PayloadExtras.h"
#include "installer/PayloadFormat.h"
// The signer lookup belongs to the builder, which the fuzz build does not
// compile as a library; its one source file is taken in here.
#include "builder/SignatureInfo.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  (void)builder::SignerFromCertificateTable(data, size);
  (void)builder::ReadSignatureInfo(std::vector<uint8_t>(data, data + size));

  sea::PayloadExtras extras;
  if (sea::ReadPayloadExtras(data, static_cast<int64_t>(size), extras) == 0 && extras.HasSignedUninstaller()) {
    if (extras.SignedUninstaller < data || extras.SignedUninstaller + extras.SignedUninstallerSize > data + size)
      std::abort();
    lk::String image;
    (void)sea::DecodeSignedUninstaller(extras, image);
  }

  sea::MemoryByteSource source(data, static_cast<int64_t>(size));
  sea::PayloadSection section;
  if (sea::LocatePayloadSection(source, section) != sea::kCorruptNone) return 0;
  const sea::CertificateTable table = sea::ReadCertificateTable(source, section.PeOffset, section.RawOffset);
  if (table.Signed() && (int64_t{table.Offset} + table.Size > static_cast<int64_t>(size))) std::abort();
  lk::String image;
  int64_t uninstallerSize = 0;
  if (sea::BuildUninstallerImage(source, section, true, 0, true, image, uninstallerSize) != sea::kCorruptNone &&
      sea::BuildUninstallerImage(source, section, false, 0, true, image, uninstallerSize) != sea::kCorruptNone)
    return 0;
  // (A section table laid over the optional header may move bytes onto the
  // directory; such files are not checked here.)
  if (table.Signed() && table.DirectoryOffset + 8 <= section.TableOffset && table.DirectoryOffset + 8 <= image.Length() &&
      (image.Dword32At(table.DirectoryOffset) != 0 || image.Dword32At(table.DirectoryOffset + 4) != 0))
    std::abort();
  return 0;
}
