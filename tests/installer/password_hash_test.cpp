#include "installer/PasswordHash.h"

#include <gtest/gtest.h>

#include <string>

namespace sea {
namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

std::string Hex(const Sha256Digest& digest) { return Hex(std::string(digest.begin(), digest.end())); }

// Published test vectors (FIPS 180-2, RFC 4231, RFC 7914 style PBKDF2 values),
// including messages that end on and across the 56-byte padding border.
TEST(PasswordHash, Sha256MatchesKnownDigests) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const auto& [message, digest] : cases) {
    EXPECT_EQ(digest, Hex(Sha256(message.data(), message.size()))) << "length " << message.size();
  }
}

TEST(PasswordHash, HmacMatchesKnownMacsForShortAndLongKeys) {
  const std::string jefe = "Jefe", question = "what do ya want for nothing?";
  EXPECT_EQ("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
            Hex(HmacSha256(jefe.data(), jefe.size(), question.data(), question.size())));
  const std::string longKey(131, '\xaa'), text = "Test Using Larger Than Block-Size Key - Hash Key First";
  EXPECT_EQ("60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
            Hex(HmacSha256(longKey.data(), longKey.size(), text.data(), text.size())));
}

TEST(PasswordHash, Pbkdf2MatchesKnownKeys) {
  struct Case {
    std::string password, salt;
    uint32_t iterations;
    size_t length;
    const char* key;
  };
  const Case cases[] = {
      {"password", "salt", 1, 32, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {"password", "salt", 4096, 32, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      // 40 bytes: the second block of the derivation is used in part.
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.key, Hex(Pbkdf2Sha256(c.password, c.salt, c.iterations, c.length))) << c.password;
  }
}

TEST(PasswordHash, RecordHoldsNoPasswordAndMatchesOnlyIt) {
  const std::string salt(kPasswordSaltBytes, '\x5a');
  const std::string record = MakePasswordRecord("Secret 1", salt, 1000);
  EXPECT_EQ(0u, record.rfind("pbkdf2-sha256$1000$5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a$", 0)) << record;
  EXPECT_EQ(std::string::npos, record.find("Secret"));
  EXPECT_TRUE(PasswordMatches("Secret 1", record));
  // The comparison is exact: case, trailing characters and the empty entry differ.
  for (const char* wrong : {"secret 1", "Secret 1 ", "Secret", "", "Secret 2"}) {
    EXPECT_FALSE(PasswordMatches(wrong, record)) << wrong;
  }
  // Another salt gives another record for the same password.
  EXPECT_NE(record, MakePasswordRecord("Secret 1", std::string(kPasswordSaltBytes, '\x01'), 1000));
}

TEST(PasswordHash, MalformedRecordsMatchNothing) {
  const std::string good = MakePasswordRecord("", std::string(kPasswordSaltBytes, '\0'), 3);
  ASSERT_TRUE(PasswordMatches("", good));
  const std::string key = good.substr(good.rfind('$') + 1);
  const std::string salt = "00000000000000000000000000000000";
  const std::string records[] = {
      "",                                                    // no record at all
      "sha1$3$" + salt + "$" + key,                          // unknown scheme
      "pbkdf2-sha256$0$" + salt + "$" + key,                 // zero iterations
      "pbkdf2-sha256$03$" + salt + "$" + key,                // leading zero
      "pbkdf2-sha256$x$" + salt + "$" + key,                 // not a number
      "pbkdf2-sha256$10000001$" + salt + "$" + key,          // beyond the iteration limit
      "pbkdf2-sha256$3$$" + key,                             // empty salt
      "pbkdf2-sha256$3$0g" + salt.substr(2) + "$" + key,     // bad hex in the salt
      "pbkdf2-sha256$3$" + salt + "$" + key.substr(1),       // odd key length
      "pbkdf2-sha256$3$" + salt + "$" + key.substr(0, 30),   // key too short to check
      "pbkdf2-sha256$3$" + salt + "$" + key + "$",           // extra field
      "pbkdf2-sha256$3$" + salt,                             // missing key
  };
  for (const std::string& record : records) EXPECT_FALSE(PasswordMatches("", record)) << record;
  EXPECT_FALSE(PasswordMatches("pbkdf2-sha256", "pbkdf2-sha256"));
}

}  // namespace
}  // namespace sea
