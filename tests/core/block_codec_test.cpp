#include "core/BlockCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lk {
namespace {

// Builds blocks bit by bit, independently of the compressor, so that the
// decoder is checked against the format itself.
class BlockBuilder {
 public:
  explicit BlockBuilder(int32_t decoded, uint32_t magic = kBlockMagic) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(magic >> (8 * i)));
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(decoded) >> (8 * i)));
  }
  BlockBuilder& Bits(uint64_t value, int n) {
    for (int i = 0; i < n; ++i) Bit(static_cast<int>((value >> i) & 1));
    return *this;
  }
  BlockBuilder& Bit(int b) {
    if (bit_ == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<uint8_t>(bytes_.back() | (b << bit_));
    bit_ = (bit_ + 1) % 8;
    return *this;
  }
  // number(base, step) with an explicit count of 1-bits.
  BlockBuilder& Number(uint32_t value, int base, int step, int count = 0) {
    for (int i = 0; i < count; ++i) Bit(1);
    Bit(0);
    const int bits = base + step * count;
    return Bits(value, bits < 32 ? bits : 32);
  }
  BlockBuilder& Literal(const std::string& text, int count = 0) {
    Bit(0);
    Number(static_cast<uint32_t>(text.size() - 1), 2, 2, count);
    for (unsigned char c : text) Bits(c, 8);
    return *this;
  }
  BlockBuilder& Run(uint8_t value, uint32_t n, int count = 0) {
    Bit(1).Bit(1).Bits(value, 8);
    return Number(n, 1, 1, count);
  }
  BlockBuilder& Ref(uint32_t l, uint32_t t, int lengthCount = 0, int distanceCount = 0) {
    Bit(1).Bit(0);
    Number(l, 2, 1, lengthCount);
    return Number(t, 12, 2, distanceCount);
  }
  // Drops the last n bytes of the bit stream.
  BlockBuilder& Cut(size_t n) {
    bytes_.resize(bytes_.size() - n);
    return *this;
  }
  String Block() const {
    return String(reinterpret_cast<const char*>(bytes_.data()), static_cast<int32_t>(bytes_.size()));
  }

 private:
  std::vector<uint8_t> bytes_;
  int bit_ = 0;
};

struct DecodeCase {
  const char* name;
  String block;
  bool ok;
  std::string expected;
};

std::vector<DecodeCase> Cases() {
  const std::string abcd = "abcd";
  return {
      {"literal run of three", BlockBuilder(3).Literal("xyz").Block(), true, "xyz"},
      {"literal run with a longer number", BlockBuilder(9).Literal("123456789", 1).Block(), true,
       "123456789"},
      {"two literal runs", BlockBuilder(5).Literal("ab").Literal("cde").Block(), true, "abcde"},
      {"byte run of three", BlockBuilder(3).Run('Q', 0).Block(), true, "QQQ"},
      {"byte run with count", BlockBuilder(9).Run(0, 6, 2).Block(), true, std::string(9, '\0')},
      {"back-reference", BlockBuilder(8).Literal(abcd).Ref(0, 0).Block(), true, "abcdabcd"},
      {"back-reference at a distance",
       BlockBuilder(14).Literal("0123456789", 1).Ref(0, 6).Block(), true, "01234567890123"},
      {"long distance number uses 32 bits",
       BlockBuilder(8).Literal(abcd).Ref(0, 0, 0, 10).Block(), true, "abcdabcd"},
      {"mixed tokens", BlockBuilder(12).Literal("ab").Run('-', 1).Literal("cd").Ref(0, 3).Block(),
       true, "ab----cdb---"},
      {"empty block", BlockBuilder(0).Block(), true, ""},
      {"trailing bits after D are ignored", BlockBuilder(3).Literal("xyz").Bits(0x3FF, 10).Block(),
       true, "xyz"},

      {"D = 4 runs out of bits", BlockBuilder(4).Literal("xyz").Block(), false, ""},
      {"negative D", BlockBuilder(-1).Literal("xyz").Block(), false, ""},
      {"D above the limit", BlockBuilder(kMaxBlockLength + 1).Run(0, 5).Block(), false, ""},
      {"wrong magic", BlockBuilder(3, 0x9EC72BA0).Literal("xyz").Block(), false, ""},
      {"header only, D > 0", BlockBuilder(3).Block(), false, ""},
      {"truncated literal bytes", BlockBuilder(3).Literal("xyz").Cut(1).Block(), false, ""},
      {"literal passes D", BlockBuilder(2).Literal("xyz").Block(), false, ""},
      {"run passes D", BlockBuilder(2).Run('a', 0).Block(), false, ""},
      {"reference passes D", BlockBuilder(6).Literal(abcd).Ref(0, 0).Block(), false, ""},
      {"distance beyond the start", BlockBuilder(8).Literal(abcd).Ref(0, 1).Block(), false, ""},
      {"reference as first token", BlockBuilder(4).Ref(0, 0).Block(), false, ""},
      {"overlapping copy", BlockBuilder(13).Literal("01234567").Ref(1, 0).Block(), false, ""},
      {"token bits end after the kind", BlockBuilder(8).Literal("abcdefg").Bit(1).Block(), false,
       ""},
      {"number needs two bits", BlockBuilder(8).Literal("abcdefg").Bit(0).Block(), false, ""},
  };
}

TEST(BlockCodecTest, DecodesHandMadeBlocks) {
  for (const DecodeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    String decoded("old");
    EXPECT_EQ(DecompressBlock(c.block.Data(), c.block.Length(), decoded), c.ok);
    String inPlace = c.block;
    EXPECT_EQ(Decompress(inPlace), c.ok);
    if (c.ok) {
      const String expected(c.expected.data(), static_cast<int32_t>(c.expected.size()));
      EXPECT_EQ(decoded, expected);
      EXPECT_EQ(inPlace, expected);
      EXPECT_EQ(inPlace.CheckIntegrity(), 0);
      std::vector<char> out(c.expected.size() + 1, '#');
      EXPECT_TRUE(DecodeBlock(c.block.Data(), c.block.Length(), out.data(),
                              static_cast<int32_t>(c.expected.size())));
      EXPECT_EQ(std::string(out.data(), c.expected.size()), c.expected);
      EXPECT_EQ(out.back(), '#');  // nothing written past the output
    } else {
      EXPECT_EQ(decoded, "old");    // the output is replaced only on success
      EXPECT_EQ(inPlace, c.block);  // a failed block stays as it was
    }
  }
}

TEST(BlockCodecTest, DecodedLengthChecksTheHeader) {
  EXPECT_EQ(BlockDecodedLength(BlockBuilder(77).Block().Data(), 8), 77);
  EXPECT_EQ(BlockDecodedLength(BlockBuilder(77).Block().Data(), 7), -1);
  EXPECT_EQ(BlockDecodedLength(nullptr, 8), -1);
  EXPECT_EQ(BlockDecodedLength(BlockBuilder(-5).Block().Data(), 8), -1);
  EXPECT_EQ(BlockDecodedLength(BlockBuilder(kMaxBlockLength).Block().Data(), 8), kMaxBlockLength);
}

TEST(BlockCodecTest, FixedOutputMustMatchTheHeader) {
  const String block = BlockBuilder(3).Literal("xyz").Block();
  char out[4];
  EXPECT_FALSE(DecodeBlock(block.Data(), block.Length(), out, 4));
  EXPECT_FALSE(DecodeBlock(block.Data(), block.Length(), out, 2));
  EXPECT_FALSE(DecodeBlock(block.Data(), block.Length(), nullptr, 3));
}

TEST(BlockCodecTest, LargeDeclaredLengthWithoutDataFailsCheaply) {
  // A few bytes that claim the largest D: decoding stops at the first
  // missing token instead of reserving the whole output first.
  const String block = BlockBuilder(kMaxBlockLength).Run(7, 100, 6).Block();
  String out;
  EXPECT_FALSE(DecompressBlock(block.Data(), block.Length(), out));
}

TEST(BlockCodecTest, LongRunsAndCopiesGrowTheOutput) {
  // 3 MB from a 20-byte block: output growth past the first guess.
  const int32_t total = 3 * 1024 * 1024;
  const String block = BlockBuilder(total)
                           .Run('z', total / 2 - 3, 20)
                           .Ref(total / 2 - 4, total / 2 - 4, 20, 5)
                           .Block();
  String out;
  ASSERT_TRUE(DecompressBlock(block.Data(), block.Length(), out));
  ASSERT_EQ(out.Length(), total);
  EXPECT_EQ(out.At(0), 'z');
  EXPECT_EQ(out.At(total - 1), 'z');
  EXPECT_EQ(out.CountByte('z'), total);
}

}  // namespace
}  // namespace lk
