// Who signed an executable: read from its Authenticode certificate table.
//
// Only the names are read (the signer's certificate subject); whether the
// signature is valid is for a verifier such as `osslsigncode verify`. The
// table is outside input, so the DER walk checks every length against the
// bytes that are there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace builder {

/// What the certificate table of an executable says.
struct SignatureInfo {
  bool Signed = false;  ///< a certificate table is present
  std::string Signer;   ///< common name (else organisation) of the signer's certificate; empty when unreadable
};

/// Reads the certificate table of a PE image held in `file`.
SignatureInfo ReadSignatureInfo(const std::vector<uint8_t>& file);

/// The signer's name from a certificate table (WIN_CERTIFICATE records
/// holding PKCS#7 signed data); empty when it cannot be read.
std::string SignerFromCertificateTable(const uint8_t* table, size_t size);

}  // namespace builder
