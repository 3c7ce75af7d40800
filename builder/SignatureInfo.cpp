/*
 * Finds the name of whoever signed an executable by walking its PE headers to the certificate
 * table and then the DER inside it. ReadSignatureInfo locates the table and hands it to
 * SignerFromCertificateTable, which strips the record header and passes the rest to
 * SignerFromSignedData. There the first signer's issuer and serial number are matched against the
 * embedded certificates, and the subject of the match yields the name. Elements are views into the
 * caller's bytes, which must outlive the walk. A parse failure gives an empty name, not an error.
 */
#include "builder/SignatureInfo.h"

#include <algorithm>
#include <cstring>

#include "installer/ImageSignature.h"
#include "installer/PayloadFormat.h"

namespace builder {
namespace {

// One DER element: its tag and its content bytes.
struct Element {
  uint8_t Tag = 0;
  const uint8_t* Data = nullptr;
  size_t Size = 0;
};

// Reads consecutive elements from a byte range; every read is bounded.
class DerReader {
 public:
  DerReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit DerReader(const Element& e) : data_(e.Data), size_(e.Size) {}
  bool AtEnd() const { return pos_ >= size_; }
  // Reads one tag, length and content and steps past them. False means the end of the range as
  // well as a malformed element, so the loops of the callers stop on both.
  bool Next(Element& e) {
    if (size_ - pos_ < 2) return false;
    e.Tag = data_[pos_++];
    if ((e.Tag & 0x1F) == 0x1F) return false;  // multi-byte tags do not occur here
    size_t length = data_[pos_++];
    if (length & 0x80) {
      const size_t bytes = length & 0x7F;
      // A count of zero would be BER's indefinite length, which DER forbids; four length bytes are
      // the most taken.
      if (bytes == 0 || bytes > 4 || size_ - pos_ < bytes) return false;
      length = 0;
      // Big-endian: after 82, the bytes 01 0A give 0x01 << 8 | 0x0A = 266.
      for (size_t i = 0; i < bytes; ++i) length = length << 8 | data_[pos_++];
    }
    // Comparing with what is left avoids a sum that could overflow; pos_ never passes size_, so
    // the subtraction cannot wrap.
    if (length > size_ - pos_) return false;
    e.Data = data_ + pos_;
    e.Size = length;
    pos_ += length;
    return true;
  }
  // The next element, which must carry `tag`.
  bool Expect(uint8_t tag, Element& e) { return Next(e) && e.Tag == tag; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

constexpr uint8_t kSequence = 0x30, kSet = 0x31, kInteger = 0x02, kOid = 0x06;
constexpr uint8_t kContext0 = 0xA0;
const uint8_t kSignedDataOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
const uint8_t kCommonNameOid[] = {0x55, 0x04, 0x03};
const uint8_t kOrganisationOid[] = {0x55, 0x04, 0x0A};

bool Same(const Element& a, const Element& b) {
  return a.Size == b.Size && (a.Size == 0 || std::memcmp(a.Data, b.Data, a.Size) == 0);
}

bool IsOid(const Element& e, const uint8_t* oid, size_t size) {
  return e.Tag == kOid && e.Size == size && std::memcmp(e.Data, oid, size) == 0;
}

// The value of one attribute (by OID) in a Name: SEQUENCE OF SET OF
// SEQUENCE { OID, string }.
std::string NameAttribute(const Element& name, const uint8_t* oid, size_t size) {
  DerReader rdns(name);
  Element rdn;
  while (rdns.Next(rdn)) {
    if (rdn.Tag != kSet) return "";
    DerReader attributes(rdn);
    Element attribute;
    while (attributes.Next(attribute)) {
      DerReader parts(attribute);
      Element type, value;
      if (attribute.Tag != kSequence || !parts.Expect(kOid, type) || !parts.Next(value)) return "";
      // The bytes are returned as stored, without converting from the attribute's string type.
      if (IsOid(type, oid, size)) return std::string(reinterpret_cast<const char*>(value.Data), value.Size);
    }
  }
  return "";
}

// Serial number, issuer and subject of a certificate.
bool CertificateNames(const Element& certificate, Element& serial, Element& issuer, Element& subject) {
  DerReader outer(certificate);
  Element tbs, e;
  if (!outer.Expect(kSequence, tbs)) return false;
  DerReader fields(tbs);
  if (!fields.Next(e)) return false;
  // The version is optional and left out for v1 certificates; when it is there, the serial number
  // is the element after it.
  if (e.Tag == kContext0 && !fields.Next(e)) return false;  // the version
  if (e.Tag != kInteger) return false;
  serial = e;
  Element algorithm, validity;
  return fields.Expect(kSequence, algorithm) && fields.Expect(kSequence, issuer) &&
         fields.Expect(kSequence, validity) && fields.Expect(kSequence, subject);
}

std::string SignerFromSignedData(const uint8_t* der, size_t size) {
  DerReader top(der, size);
  Element contentInfo, oid, wrapped, signedData;
  if (!top.Expect(kSequence, contentInfo)) return "";
  DerReader ci(contentInfo);
  if (!ci.Expect(kOid, oid) || !IsOid(oid, kSignedDataOid, sizeof kSignedDataOid) || !ci.Expect(kContext0, wrapped))
    return "";
  DerReader w(wrapped);
  if (!w.Expect(kSequence, signedData)) return "";
  DerReader sd(signedData);
  Element version, digests, content, e, certificates, signerInfos;
  if (!sd.Expect(kInteger, version) || !sd.Expect(kSet, digests) || !sd.Expect(kSequence, content)) return "";
  // Certificates are optional here, so the tags decide. The digest SET was consumed above, so a
  // SET found now is taken as the signer list; without one signerInfos stays empty and the Expect
  // below fails.
  while (sd.Next(e)) {
    if (e.Tag == kContext0) certificates = e;
    if (e.Tag == kSet) signerInfos = e;
  }
  // The first signer names its certificate by issuer and serial number.
  DerReader signers(signerInfos);
  Element signer, signerVersion, issuerAndSerial, wantedIssuer, wantedSerial;
  if (!signers.Expect(kSequence, signer)) return "";
  DerReader si(signer);
  if (!si.Expect(kInteger, signerVersion) || !si.Expect(kSequence, issuerAndSerial)) return "";
  DerReader is(issuerAndSerial);
  if (!is.Expect(kSequence, wantedIssuer) || !is.Expect(kInteger, wantedSerial)) return "";
  DerReader certs(certificates);
  Element certificate;
  while (certs.Next(certificate)) {
    Element serial, issuer, subject;
    // An entry of another shape is passed over, since the wanted certificate may still follow.
    if (certificate.Tag != kSequence || !CertificateNames(certificate, serial, issuer, subject)) continue;
    if (!Same(serial, wantedSerial) || !Same(issuer, wantedIssuer)) continue;
    std::string name = NameAttribute(subject, kCommonNameOid, sizeof kCommonNameOid);
    if (name.empty()) name = NameAttribute(subject, kOrganisationOid, sizeof kOrganisationOid);
    return name;
  }
  return "";
}

}  // namespace

std::string SignerFromCertificateTable(const uint8_t* table, size_t size) {
  // WIN_CERTIFICATE: length (u32, with this header), revision (u16), type
  // (u16, 2 = PKCS#7 signed data), then the data.
  if (table == nullptr || size < 8) return "";
  // Little-endian: 08 02 00 00 is 520, leaving 512 bytes of data. The top byte is widened first so
  // that its shift stays unsigned.
  const uint32_t length = table[0] | table[1] << 8 | table[2] << 16 | uint32_t{table[3]} << 24;
  const uint16_t type = static_cast<uint16_t>(table[6] | table[7] << 8);
  if (length < 8 || length > size || type != 2) return "";
  return SignerFromSignedData(table + 8, length - 8);
}

SignatureInfo ReadSignatureInfo(const std::vector<uint8_t>& file) {
  SignatureInfo info;
  sea::MemoryByteSource source(file.data(), static_cast<int64_t>(file.size()));
  uint8_t pe[2], count[2], optional[2];
  if (!source.ReadAt(60, pe, 2)) return info;
  const int32_t peOffset = pe[0] | pe[1] << 8;
  if (!source.ReadAt(peOffset + 6, count, 2) || !source.ReadAt(peOffset + 20, optional, 2)) return info;
  // A signing tool's table lies behind the data of the sections; behind the
  // start of the last one is asked here, since an installer with an external
  // archive ends its payload section early.
  const int64_t table0 = int64_t{peOffset} + 24 + (optional[0] | optional[1] << 8);
  int64_t dataEnd = table0;
  for (int i = 0; i < (count[0] | count[1] << 8); ++i) {
    uint8_t header[40];
    if (!source.ReadAt(table0 + 40 * i, header, 40)) return info;
    const uint32_t size = header[16] | header[17] << 8 | header[18] << 16 | uint32_t{header[19]} << 24;
    const uint32_t offset = header[20] | header[21] << 8 | header[22] << 16 | uint32_t{header[23]} << 24;
    // Sections without file data do not count. Taking the maximum makes the result independent of
    // the order of the headers.
    if (size > 0) dataEnd = std::max<int64_t>(dataEnd, int64_t{offset} + 1);
  }
  const sea::CertificateTable table = sea::ReadCertificateTable(source, peOffset, dataEnd);
  if (!table.Signed()) return info;
  // Set before the name is looked up: a table with an unreadable signer still reports Signed, with
  // Signer empty.
  info.Signed = true;
  info.Signer = SignerFromCertificateTable(file.data() + table.Offset, table.Size);
  return info;
}

}  // namespace builder
