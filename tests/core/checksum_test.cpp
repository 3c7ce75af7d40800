/*
 * Checks the additive Checksum, Scramble and Crc32c against worked values and slower calculations
 * done in the tests. Checksum starts from a seed, adds whole little-endian words, then up to three
 * leftover bytes as signed values, and last the length, all modulo 2^32. Scramble XORs data in
 * place with a repeating four-byte key, so the same call also undoes it. Crc32c can continue from
 * an earlier digest and notices changes that leave the sum the same.
 */
#include "core/Checksum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lk {
namespace {

struct ChecksumCase {
  const char* name;
  std::string bytes;
  uint32_t expected;
};

// "abc" has no whole word: 2044902557 + 97 + 98 + 99 + 3 = 2044902854. "abcd" is the single word
// 0x64636261 plus the length 4. A lone 0xFF counts as -1, which the length 1 cancels, so the
// result equals that of the empty input.
TEST(ChecksumTest, WorkedValues) {
  const ChecksumCase cases[] = {
      {"empty", "", 2044902557u},
      {"abc", "abc", 2044902854u},
      {"abcd", "abcd", 3729137410u},
      {"abcde", "abcde", 3729137512u},
      {"0xFF is -1 plus the length", "\xFF", 2044902557u},
      {"0x80 is -128", "\x80", 2044902557u - 128u + 1u},
      {"trailing bytes are signed", std::string("abcd\xFF\xFE", 6), 3729137406u - 1u - 2u + 6u},
      {"one word with high bit", "\xFF\xFF\xFF\xFF", 2044902557u + 0xFFFFFFFFu + 4u},
      {"zeros count only the length", std::string(9, '\0'), 2044902557u + 9u},
  };
  for (const ChecksumCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Checksum(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.expected);
    const String s(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    EXPECT_EQ(Checksum(s), c.expected);
  }
}

TEST(ChecksumTest, NullOrNonPositiveLengthGivesTheSeed) {
  EXPECT_EQ(Checksum(nullptr, 10), kChecksumSeed);
  EXPECT_EQ(Checksum("abc", 0), kChecksumSeed);
  // A refused length is not added either: this gives the plain seed, not the seed minus 3.
  EXPECT_EQ(Checksum("abc", -3), kChecksumSeed);
  EXPECT_EQ(Checksum("abc", 3, 0), 97u + 98u + 99u + 3u);
}

TEST(ChecksumTest, WordsAreAddedWithWrapAround) {
  // Long enough for the unrolled loop, and sums that overflow 32 bits.
  std::vector<uint8_t> data(1003);
  // Recomputed byte by byte, independent of the host's byte order and alignment. 1003 bytes make
  // 250 words and 3 trailing bytes.
  uint32_t expected = kChecksumSeed;
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 200);
  for (size_t i = 0; i + 4 <= data.size(); i += 4) {
    expected += uint32_t{data[i]} | uint32_t{data[i + 1]} << 8 | uint32_t{data[i + 2]} << 16 |
                uint32_t{data[i + 3]} << 24;
  }
  for (size_t i = data.size() / 4 * 4; i < data.size(); ++i) {
    // Sign extension comes first, then the wrap: 0xFF becomes -1 and adds 0xFFFFFFFF, which takes
    // 1 away.
    expected += static_cast<uint32_t>(static_cast<int8_t>(data[i]));
  }
  expected += static_cast<uint32_t>(data.size());
  EXPECT_EQ(Checksum(data.data(), static_cast<int32_t>(data.size())), expected);
}

TEST(ChecksumTest, RangeIsClipped) {
  const String s("xxabcdyy");
  // The count applies from the clipped start: -5 with 2 gives "xx", not an empty range. A count of
  // -1 selects nothing, so kToEnd has to be a different value.
  struct {
    int32_t start, count;
    uint32_t expected;
  } cases[] = {
      {2, 4, 3729137410u},            // "abcd"
      {2, 3, 2044902854u},            // "abc"
      {-5, 2, Checksum("xx", 2)},     // start clipped to 0
      {6, kToEnd, Checksum("yy", 2)}, // to the end
      {6, 100, Checksum("yy", 2)},    // count clipped
      {8, 5, kChecksumSeed},          // empty range at the end
      {50, 5, kChecksumSeed},         // start past the end
      {3, 0, kChecksumSeed},
      {3, -1, kChecksumSeed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "," << c.count);
    EXPECT_EQ(ChecksumRange(s, c.start, c.count), c.expected);
  }
}

TEST(ScrambleTest, FiveZeroBytesShowTheKey) {
  uint8_t data[5] = {};
  Scramble(data, 5, 0x44332211u);
  const uint8_t expected[5] = {0x11, 0x22, 0x33, 0x44, 0x11};
  EXPECT_EQ(std::vector<uint8_t>(data, data + 5), std::vector<uint8_t>(expected, expected + 5));
  Scramble(data, 5, 0x44332211u);
  EXPECT_EQ(std::vector<uint8_t>(data, data + 5), std::vector<uint8_t>(5, 0));
}

TEST(ScrambleTest, RoundTripsWithTrailingBytes) {
  // Lengths 0 to 11 cover whole words followed by 0 to 3 trailing bytes.
  const uint32_t key = 0xA5C3E187u;
  for (int32_t length = 0; length <= 11; ++length) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> original(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) original[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 29 + 3);
    std::vector<uint8_t> data = original;
    Scramble(data.data(), length, key);
    for (int32_t i = 0; i < length; ++i) {
      // Byte i meets key byte i % 4, in words and trailing bytes alike. For i = 5 the original is
      // 5 * 29 + 3 = 0x94 and the key byte 0xE1, which gives 0x75.
      EXPECT_EQ(data[static_cast<size_t>(i)],
                static_cast<uint8_t>(original[static_cast<size_t>(i)] ^ (key >> (8 * (i % 4)))));
    }
    Scramble(data.data(), length, key);
    EXPECT_EQ(data, original);
  }
}

TEST(ScrambleTest, EmptyOrNullChangesNothing) {
  uint8_t data[3] = {1, 2, 3};
  // The key has all bits set, so a byte processed by mistake would come out inverted.
  Scramble(data, 0, 0xFFFFFFFFu);
  Scramble(data, -1, 0xFFFFFFFFu);
  Scramble(nullptr, 3, 0xFFFFFFFFu);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[2], 3);
  String empty;
  Scramble(empty, 0x12345678u);
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(ScrambleTest, StringContentIsScrambledInPlace) {
  String s("abcde");
  Scramble(s, 0x01010101u);
  EXPECT_EQ(s, "`cbed");
  Scramble(s, 0x01010101u);
  EXPECT_EQ(s, "abcde");
}

}  // namespace
}  // namespace lk

#include "core/Crc32c.h"

namespace lk {
namespace {

TEST(Crc32cTest, KnownValuesAndChaining) {
  EXPECT_EQ(0xE3069283u, Crc32c("123456789", 9));
  EXPECT_EQ(0u, Crc32c("", 0));
  EXPECT_EQ(0u, Crc32c(nullptr, 5));
  const uint8_t zeros[32] = {};
  EXPECT_EQ(0x8A9136AAu, Crc32c(zeros, 32));  // RFC 3720, 32 bytes of zeros
  // Any split of the input gives the same digest.
  const char* text = "The quick brown fox jumps over the lazy dog";
  const uint32_t whole = Crc32c(text, 43);
  // The first part's digest goes in as the third argument. Splits 0 and 43 have an empty part,
  // which must pass the previous value through.
  for (int split = 0; split <= 43; ++split) EXPECT_EQ(whole, Crc32c(text + split, 43 - split, Crc32c(text, split)));
}

TEST(Crc32cTest, InstructionAndTableAgree) {
  // Where the processor has the CRC-32C instruction, Crc32c takes it: every
  // length around its four-byte steps, at every alignment, continuing from
  // a value, must give the table's result.
  uint8_t bytes[1100];
  uint32_t x = 7;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  for (int length : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1000, 1093})
    for (int offset = 0; offset < 4; ++offset)
      for (uint32_t previous : {0u, 0xE3069283u})
        EXPECT_EQ(Crc32cByTable(bytes + offset, length, previous), Crc32c(bytes + offset, length, previous))
            << length << " bytes at +" << offset << " from " << previous;
}

TEST(Crc32cTest, SeesWhatTheAdditiveChecksumMisses) {
  // Two swapped words and two edits that cancel out: same sum, new CRC.
  uint8_t a[16] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  uint8_t swapped[16] = {2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  uint8_t cancelled[16] = {2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  // The words 2, 1, 3, 4 become 5, 1, 0, 4. All three arrays add up to 10, so their additive
  // checksums match.
  cancelled[0] = 5;  // +3 here ...
  cancelled[8] = 0;  // ... -3 there
  EXPECT_EQ(Checksum(a, 16), Checksum(swapped, 16));
  EXPECT_NE(Crc32c(a, 16), Crc32c(swapped, 16));
  EXPECT_EQ(Checksum(a, 16), Checksum(cancelled, 16));
  EXPECT_NE(Crc32c(a, 16), Crc32c(cancelled, 16));
}

}  // namespace
}  // namespace lk
