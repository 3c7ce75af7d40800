// The installation password as the configuration stores it: never the
// password itself but a salted, slow hash of it.
//
// An installer is a file that anyone can take apart, so a password kept in it
// (even scrambled) can be read back by whoever has a copy. The builder
// therefore stores only a PBKDF2-HMAC-SHA-256 record, and the password page
// compares what the user types against that record. The record is a text:
//
//   "pbkdf2-sha256$<iterations>$<salt, hex>$<derived key, hex>"
//
// It fits the text field of the configuration unchanged; an empty field still
// means "no password".
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace sea {

/// Scheme name at the front of every password record.
constexpr const char kPasswordScheme[] = "pbkdf2-sha256";
/// Iterations the builder uses; the record carries its own count.
constexpr uint32_t kPasswordIterations = 200000;
/// Records with more iterations than this are refused, so a damaged field
/// cannot keep the password page busy for hours.
constexpr uint32_t kMaxPasswordIterations = 10000000;
/// Bytes of salt and of derived key in the records the builder writes.
constexpr int kPasswordSaltBytes = 16;
constexpr int kPasswordKeyBytes = 32;

using Sha256Digest = std::array<uint8_t, 32>;

/// SHA-256 of bytes given in pieces.
class Sha256Stream {
 public:
  void Add(const void* data, size_t length) { Update(static_cast<const uint8_t*>(data), length); }
  void Update(const uint8_t* data, size_t length);
  Sha256Digest Finish();

 private:
  void Compress();
  uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t block_[64] = {};
  size_t used_ = 0;
  uint64_t total_ = 0;
};

/// SHA-256 of a byte string.
Sha256Digest Sha256(const void* data, size_t length);

/// HMAC-SHA-256 of `message` under `key`.
Sha256Digest HmacSha256(const void* key, size_t keyLength, const void* message, size_t messageLength);

/// PBKDF2 with HMAC-SHA-256: `keyLength` bytes derived from the password and
/// the salt in `iterations` rounds (at least 1).
std::string Pbkdf2Sha256(const std::string& password, const std::string& salt, uint32_t iterations,
                         size_t keyLength);

/// The password record for `password` with the given salt bytes.
std::string MakePasswordRecord(const std::string& password, const std::string& salt,
                               uint32_t iterations = kPasswordIterations);

/// True when `entry` is the password of `record`. A record that is not a
/// well-formed PBKDF2 record (wrong scheme, bad numbers, bad hex, zero or too
/// many iterations) matches nothing. The final comparison takes the same time
/// wherever the keys differ.
bool PasswordMatches(const std::string& entry, const std::string& record);

}  // namespace sea
