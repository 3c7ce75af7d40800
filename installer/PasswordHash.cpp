/*
 * Turns a password into a text record and tests an entry against such a record. MakePasswordRecord
 * and PasswordMatches both derive the key through Pbkdf2Sha256, which runs Hmac on top of
 * Sha256Stream, so a change of result in any of these layers makes existing records stop matching.
 * A Sha256Stream takes its input through Update and ends with one Finish, which pads the same
 * state and does not reset it. Copying a stream forks the hash at that point, and Hmac relies on
 * this.
 */
#include "installer/PasswordHash.h"

#include <cstring>

namespace sea {
namespace {

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must stay within 1 to 31, since a shift by 32 is undefined; the callers here pass 2 to 25.
uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// HMAC with the key pads prepared once, so that the many rounds of PBKDF2
// hash the pads only once each.
class Hmac {
 public:
  Hmac(const void* key, size_t keyLength) {
    uint8_t block[64] = {};
    // A key longer than one 64-byte block is replaced by its 32-byte digest; a shorter one keeps
    // the zeros of the initialiser behind it.
    if (keyLength > 64) {
      const Sha256Digest hashed = Sha256(key, keyLength);
      std::memcpy(block, hashed.data(), hashed.size());
    } else if (keyLength > 0) {
      std::memcpy(block, key, keyLength);
    }
    uint8_t pad[64];
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
    // The pad fills exactly one block, so Update compresses it at once and the stream keeps only
    // the resulting state, ready to be copied.
    inner_.Update(pad, 64);
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5c;
    outer_.Update(pad, 64);
  }

  // Works on copies of the two prepared streams, so one Hmac serves any number of messages. The
  // optional second part is hashed directly after the first, which saves the caller from joining
  // them.
  Sha256Digest Mac(const void* first, size_t firstLength, const void* second = nullptr, size_t secondLength = 0) const {
    Sha256Stream inner = inner_;
    inner.Update(static_cast<const uint8_t*>(first), firstLength);
    if (secondLength > 0) inner.Update(static_cast<const uint8_t*>(second), secondLength);
    const Sha256Digest innerDigest = inner.Finish();
    Sha256Stream outer = outer_;
    outer.Update(innerDigest.data(), innerDigest.size());
    return outer.Finish();
  }

 private:
  Sha256Stream inner_;
  Sha256Stream outer_;
};

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  // The unsigned type keeps c >> 4 within 0 to 15; a negative char would index outside the digits.
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Refuses empty text, so a record needs both a salt and a key. On a bad digit `bytes` is left
// holding the part decoded so far.
bool FromHex(const std::string& text, std::string& bytes) {
  if (text.empty() || text.size() % 2 != 0) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high << 4 | low);
  }
  return true;
}

bool ParseIterations(const std::string& text, uint32_t& iterations) {
  // Nine digits reach at most 999999999, which fits 32 bits, so the sum below cannot overflow
  // before the limit is tested. Refusing a leading 0 also rules out a count of zero.
  if (text.empty() || text.size() > 9 || text[0] == '0') return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > kMaxPasswordIterations) return false;
  iterations = value;
  return true;
}

}  // namespace

void Sha256Stream::Update(const uint8_t* data, size_t length) {
  total_ += length;
  while (length > 0) {
    // Fills the current block first: with 60 bytes held and 10 arriving, 4 complete the block and
    // the other 6 start the next.
    size_t take = 64 - used_;
    if (take > length) take = length;
    std::memcpy(block_ + used_, data, take);
    used_ += take;
    data += take;
    length -= take;
    if (used_ == 64) {
      Compress();
      used_ = 0;
    }
  }
}

Sha256Digest Sha256Stream::Finish() {
  // Taken before the padding, because Update adds the padding bytes to total_ as well.
  const uint64_t bits = total_ * 8;
  const uint8_t pad = 0x80;
  Update(&pad, 1);
  // Zeros run until 8 bytes are left in a block. A 60-byte message stands at 61 after the 0x80, so
  // 3 zeros complete that block and 56 more go into the next; the length then fills it and
  // triggers the last Compress.
  const uint8_t zero = 0;
  while (used_ != 56) Update(&zero, 1);
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  Update(length, 8);
  Sha256Digest digest;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(h_[i] >> (24 - 8 * j));
  }
  return digest;
}

void Sha256Stream::Compress() {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    // Assembles each word high byte first, whatever the byte order of the machine.
    w[i] = static_cast<uint32_t>(block_[4 * i]) << 24 | static_cast<uint32_t>(block_[4 * i + 1]) << 16 |
           static_cast<uint32_t>(block_[4 * i + 2]) << 8 | block_[4 * i + 3];
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) +
                        kRoundConstants[i] + w[i];
    const uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h_[0] += a;
  h_[1] += b;
  h_[2] += c;
  h_[3] += d;
  h_[4] += e;
  h_[5] += f;
  h_[6] += g;
  h_[7] += h;
}

Sha256Digest Sha256(const void* data, size_t length) {
  Sha256Stream state;
  state.Update(static_cast<const uint8_t*>(data), length);
  return state.Finish();
}

Sha256Digest HmacSha256(const void* key, size_t keyLength, const void* message, size_t messageLength) {
  return Hmac(key, keyLength).Mac(message, messageLength);
}

std::string Pbkdf2Sha256(const std::string& password, const std::string& salt, uint32_t iterations,
                         size_t keyLength) {
  if (iterations == 0) iterations = 1;
  const Hmac mac(password.data(), password.size());
  std::string key;
  // Block numbers start at 1, and each block yields up to 32 bytes: a keyLength of 40 takes 32
  // from block 1 and 8 from block 2. A keyLength of 0 returns an empty key.
  for (uint32_t blockIndex = 1; key.size() < keyLength; ++blockIndex) {
    const uint8_t counter[4] = {static_cast<uint8_t>(blockIndex >> 24), static_cast<uint8_t>(blockIndex >> 16),
                                static_cast<uint8_t>(blockIndex >> 8), static_cast<uint8_t>(blockIndex)};
    Sha256Digest u = mac.Mac(salt.data(), salt.size(), counter, sizeof counter);
    Sha256Digest t = u;
    for (uint32_t i = 1; i < iterations; ++i) {
      // Each round hashes the previous round's result, so the rounds must run in sequence; t
      // gathers the XOR of them all.
      u = mac.Mac(u.data(), u.size());
      for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
    }
    const size_t take = keyLength - key.size() < t.size() ? keyLength - key.size() : t.size();
    key.append(reinterpret_cast<const char*>(t.data()), take);
  }
  return key;
}

std::string MakePasswordRecord(const std::string& password, const std::string& salt, uint32_t iterations) {
  // Repeats the correction made in Pbkdf2Sha256 so that the count written is the count used; a
  // record saying 0 would be refused by ParseIterations.
  if (iterations == 0) iterations = 1;
  return std::string(kPasswordScheme) + "$" + std::to_string(iterations) + "$" + Hex(salt) + "$" +
         Hex(Pbkdf2Sha256(password, salt, iterations, kPasswordKeyBytes));
}

bool PasswordMatches(const std::string& entry, const std::string& record) {
  // scheme $ iterations $ salt $ key
  std::string fields[4];
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    // The last field runs to the end of the record, so a surplus "$" ends up inside it and is
    // caught after the loop.
    const size_t end = i < 3 ? record.find('$', start) : record.size();
    if (end == std::string::npos) return false;
    fields[i] = record.substr(start, end - start);
    start = end + 1;
  }
  if (fields[3].find('$') != std::string::npos || fields[0] != kPasswordScheme) return false;
  uint32_t iterations = 0;
  std::string salt, expected;
  if (!ParseIterations(fields[1], iterations) || !FromHex(fields[2], salt) || !FromHex(fields[3], expected)) {
    return false;
  }
  // A key shorter than half a digest checks too little; a longer one than two
  // digests only multiplies the work.
  if (expected.size() < 16 || expected.size() > 64) return false;
  // Deriving as many bytes as the record holds keeps both strings the same length for the loop
  // below.
  const std::string derived = Pbkdf2Sha256(entry, salt, iterations, expected.size());
  uint8_t difference = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    difference |= static_cast<uint8_t>(derived[i] ^ expected[i]);
  }
  return difference == 0;
}

}  // namespace sea
