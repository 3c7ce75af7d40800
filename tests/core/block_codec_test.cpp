#include "core/BlockCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/BlockDecoder.h"
#include "tests/core/ReferenceBlockDecoder.h"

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
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // Rewrites the header's D.
  BlockBuilder& Declare(int32_t decoded) {
    for (int i = 0; i < 4; ++i) bytes_[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(decoded) >> (8 * i));
    return *this;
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

// ---- both bit-window widths against the plain reference decoder ----

// Decodes with one window width into an output of exactly D bytes followed
// by guard bytes that must stay untouched.
template <typename Word>
bool DecodeWithWidth(const std::vector<uint8_t>& block, std::vector<uint8_t>& out) {
  out.clear();
  const int32_t total = BlockDecodedLength(block.data(), static_cast<int32_t>(block.size()));
  if (total < 0) return false;
  constexpr size_t kGuard = 80;
  std::vector<uint8_t> buffer(static_cast<size_t>(total) + kGuard, 0xC3);
  block_decoder::TokenBits<Word> bits(block.data() + kBlockHeaderSize,
                                      static_cast<uint32_t>(block.size() - kBlockHeaderSize));
  block_decoder::FixedOutput output{buffer.data(), static_cast<uint32_t>(total)};
  const bool ok = block_decoder::DecodeTokens(bits, output, output.capacity);
  for (size_t i = 0; i < kGuard; ++i) {
    if (buffer[static_cast<size_t>(total) + i] != 0xC3) {
      ADD_FAILURE() << "write past the output at D + " << i;
      break;
    }
  }
  if (ok) out.assign(buffer.begin(), buffer.begin() + total);
  return ok;
}

// The stored bytes of a block handed out through a window of a few bytes,
// so that every token crosses refills somewhere.
class SmallWindow : public block_decoder::StreamWindow {
 public:
  SmallWindow(const std::vector<uint8_t>& block, uint32_t size) : block_(block), window_(size) {}
  uint8_t* Base() override { return window_.data(); }
  uint32_t Capacity() const override { return static_cast<uint32_t>(window_.size()); }
  uint32_t Pending() const override { return static_cast<uint32_t>(block_.size() - at_); }
  uint32_t Fill(uint8_t* to, uint32_t n) override {
    if (n > Pending()) n = Pending();
    if (n == 0) return 0;
    std::memcpy(to, block_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  const std::vector<uint8_t>& block_;
  std::vector<uint8_t> window_;
  size_t at_ = 0;
};

// As DecodeWithWidth, with the stream read through a window of windowSize bytes.
template <typename Word>
bool DecodeInPieces(const std::vector<uint8_t>& block, uint32_t windowSize, std::vector<uint8_t>& out) {
  out.clear();
  const int32_t total = BlockDecodedLength(block.data(), static_cast<int32_t>(block.size()));
  if (total < 0) return false;
  constexpr size_t kGuard = 80;
  std::vector<uint8_t> buffer(static_cast<size_t>(total) + kGuard, 0xC3);
  const std::vector<uint8_t> stream(block.begin() + kBlockHeaderSize, block.end());
  SmallWindow window(stream, windowSize);
  const uint32_t first = window.Fill(window.Base(), window.Capacity());
  block_decoder::TokenBits<Word, block_decoder::StreamWindow> bits(window.Base(), first, window);
  block_decoder::FixedOutput output{buffer.data(), static_cast<uint32_t>(total)};
  const bool ok = block_decoder::DecodeTokens(bits, output, output.capacity);
  for (size_t i = 0; i < kGuard; ++i) {
    if (buffer[static_cast<size_t>(total) + i] != 0xC3) {
      ADD_FAILURE() << "write past the output at D + " << i << " (window " << windowSize << ")";
      break;
    }
  }
  if (ok) out.assign(buffer.begin(), buffer.begin() + total);
  return ok;
}

// Every decoder (both widths, whole or through windows of a few bytes, the
// growing and the fixed entry point) must agree with the reference on
// acceptance and on the bytes.
void ExpectSameAsReference(const std::vector<uint8_t>& block) {
  std::vector<uint8_t> expected, narrow, wide;
  const bool ok = test::ReferenceDecode(block.data(), block.size(), expected);
  EXPECT_EQ(DecodeWithWidth<uint32_t>(block, narrow), ok);
  EXPECT_EQ(DecodeWithWidth<uint64_t>(block, wide), ok);
  // 17 bytes is the least a window may have: the eight bytes a refill keeps
  // behind its position, fewer than eight after it, and one to read.
  for (const uint32_t windowSize : {17u, 24u, 61u, 4096u}) {
    std::vector<uint8_t> narrowPieces, widePieces;
    EXPECT_EQ(DecodeInPieces<uint32_t>(block, windowSize, narrowPieces), ok) << "window " << windowSize;
    EXPECT_EQ(DecodeInPieces<uint64_t>(block, windowSize, widePieces), ok) << "window " << windowSize;
    if (ok) {
      EXPECT_EQ(narrowPieces, expected) << "window " << windowSize;
      EXPECT_EQ(widePieces, expected) << "window " << windowSize;
    }
  }
  String grown("old");
  EXPECT_EQ(DecompressBlock(block.data(), static_cast<int32_t>(block.size()), grown), ok);
  if (!ok) return;
  EXPECT_EQ(narrow, expected);
  EXPECT_EQ(wide, expected);
  EXPECT_EQ(grown, String(reinterpret_cast<const char*>(expected.data()),
                          static_cast<int32_t>(expected.size())));
}

TEST(BlockCodecWidthTest, HandMadeBlocksDecodeAlikeInBothWidths) {
  for (const DecodeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const auto* p = reinterpret_cast<const uint8_t*>(c.block.Data());
    ExpectSameAsReference(std::vector<uint8_t>(p, p + c.block.Length()));
  }
}

// A literal run that ends in the last byte of the input, after prefixes of
// many bit lengths (so every bit offset): the tail refills byte by byte, and
// the literal bytes are copied with no input byte to spare. Cutting the last
// byte must fail.
TEST(BlockCodecWidthTest, LiteralsEndingAtTheEndOfTheInput) {
  for (int shortRuns = 0; shortRuns <= 6; ++shortRuns) {
    for (int oddLiteral = 0; oddLiteral <= 1; ++oddLiteral) {
      for (int longRun = 0; longRun <= 4; ++longRun) {
        for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 64, 65}) {
          SCOPED_TRACE(testing::Message() << shortRuns << " runs, " << oddLiteral << " literal, run count "
                                          << longRun << ", literal of " << n);
          // Byte runs of 12 bits, a one-byte literal of 15 bits and a run of
          // 12 + 2 × count bits.
          BlockBuilder b(0);
          int32_t decoded = 0;
          for (int i = 0; i < shortRuns; ++i, decoded += 3) b.Run('p', 0);
          if (oddLiteral) b.Literal("o", 1), decoded += 1;
          if (longRun) b.Run('q', 0, longRun), decoded += 3;
          std::string text;
          for (int i = 0; i < n; ++i) text.push_back(static_cast<char>('A' + (i * 7 + decoded) % 53));
          b.Literal(text, n > 4 ? (n > 16 ? (n > 64 ? 3 : 2) : 1) : 0);
          decoded += n;
          b.Declare(decoded);
          std::vector<uint8_t> block = b.Bytes();
          ExpectSameAsReference(block);
          std::vector<uint8_t> out;
          ASSERT_TRUE(DecodeWithWidth<uint32_t>(block, out));
          EXPECT_EQ(std::string(out.end() - n, out.end()), text);
          block.pop_back();
          EXPECT_FALSE(DecodeWithWidth<uint32_t>(block, out));
          EXPECT_FALSE(DecodeWithWidth<uint64_t>(block, out));
          ExpectSameAsReference(block);
        }
      }
    }
  }
}

// Runs and copies of every short length that end exactly at D, at D - 1 and
// at D - 20: the eight-byte steps may only run past a copy's end while the
// output has room, and never past D.
TEST(BlockCodecWidthTest, CopiesAndRunsNearTheOutputEnd) {
  std::string seed = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+/=";
  seed += seed;
  for (uint32_t length = 4; length <= 70; ++length) {
    for (uint32_t tail : {0u, 1u, 7u, 20u}) {
      SCOPED_TRACE(testing::Message() << "length " << length << ", tail " << tail);
      const uint32_t distance = length + 3;
      BlockBuilder ref(0);
      ref.Literal(seed, 3);
      ref.Ref(length - 4, distance - 4, length > 8 ? 6 : 1, 2);
      BlockBuilder run(0);
      run.Literal("x").Run('r', length - 3, 6);
      for (BlockBuilder* b : {&ref, &run}) {
        for (uint32_t i = 0; i < tail; ++i) b->Run('t', 0);
        const int32_t head = b == &ref ? static_cast<int32_t>(seed.size() + length) : static_cast<int32_t>(1 + length);
        b->Declare(head + static_cast<int32_t>(3 * tail));
        std::vector<uint8_t> block = b->Bytes();
        std::vector<uint8_t> out;
        ASSERT_TRUE(test::ReferenceDecode(block.data(), block.size(), out));
        ExpectSameAsReference(block);
        // One byte fewer declared: the last token passes D.
        b->Declare(head + static_cast<int32_t>(3 * tail) - 1);
        EXPECT_FALSE(DecodeWithWidth<uint32_t>(b->Bytes(), out));
        EXPECT_FALSE(DecodeWithWidth<uint64_t>(b->Bytes(), out));
      }
    }
  }
}

// Numbers whose run of 1-bits crosses one or more window refills, values of
// 25 to 32 bits (read in two parts by the 32-bit window) and runs that reach
// the end of the stream.
TEST(BlockCodecWidthTest, LongNumbers) {
  struct Case {
    const char* name;
    int distanceCount;
  };
  for (int count : {5, 6, 7, 8, 9, 10, 11, 20, 23, 24, 31, 32, 33, 40, 57, 64, 65, 120, 300}) {
    SCOPED_TRACE(testing::Message() << count << " 1-bits");
    // Distance 0 + 4 with count 1-bits: a valid reference however long
    // the run, since the value is at most 32 bits.
    BlockBuilder b(8);
    b.Literal("wxyz").Ref(0, 0, 0, count);
    ExpectSameAsReference(b.Bytes());
    std::vector<uint8_t> out;
    EXPECT_TRUE(DecodeWithWidth<uint32_t>(b.Bytes(), out));
    // A literal length with a long run: its value is huge and passes D.
    BlockBuilder big(8);
    big.Literal("wxyz").Bit(0).Number(0x12345678, 2, 2, count);
    ExpectSameAsReference(big.Bytes());
    // The same run with no 0-bit before the end of the stream.
    BlockBuilder open(8);
    open.Literal("wxyz").Bit(1).Bit(0);
    for (int i = 0; i < count; ++i) open.Bit(1);
    ExpectSameAsReference(open.Bytes());
    EXPECT_FALSE(DecodeWithWidth<uint32_t>(open.Bytes(), out));
    EXPECT_FALSE(DecodeWithWidth<uint64_t>(open.Bytes(), out));
  }
  // A 32-bit value whose high part is cut off by the end of the stream.
  BlockBuilder cut(8);
  cut.Literal("wxyz").Ref(0, 0, 0, 10).Cut(1);
  ExpectSameAsReference(cut.Bytes());
}

// Random token streams, sound and damaged: every decoder agrees with the
// reference. The streams mix short and long tokens so that refills, the
// literal copy's offsets and the copy paths all meet at arbitrary points.
TEST(BlockCodecWidthTest, RandomStreamsAgreeWithTheReference) {
  std::mt19937 random(20261218);
  auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  for (int round = 0; round < 400; ++round) {
    BlockBuilder b(0);
    uint32_t written = 0;
    const int tokens = 1 + static_cast<int>(below(60));
    for (int i = 0; i < tokens; ++i) {
      const uint32_t kind = written < 4 ? 0 : below(3);
      if (kind == 0) {
        const uint32_t n = below(4) == 0 ? below(300) : below(12);
        std::string text;
        for (uint32_t k = 0; k <= n; ++k) text.push_back(static_cast<char>(random()));
        int count = 0;
        while (2 + 2 * count < 32 && (n >> (2 + 2 * count)) != 0) ++count;
        b.Literal(text, count);
        written += n + 1;
      } else if (kind == 1) {
        const uint32_t n = below(4) == 0 ? below(200) : below(6);
        int count = 0;
        while ((n >> (1 + count)) != 0) ++count;
        b.Run(static_cast<uint8_t>(random()), n, count);
        written += n + 3;
      } else {
        const uint32_t distance = 4 + below(written - 3);
        const uint32_t length = 4 + below(distance - 3 < 90 ? distance - 3 : 90);
        int lc = 0, dc = 0;
        while ((length - 4) >> (2 + lc)) ++lc;
        while ((distance - 4) >> (12 + 2 * dc)) ++dc;
        b.Ref(length - 4, distance - 4, lc + static_cast<int>(below(2)), dc);
        written += length;
      }
    }
    b.Declare(static_cast<int32_t>(written));
    std::vector<uint8_t> block = b.Bytes();
    std::vector<uint8_t> out;
    ASSERT_TRUE(test::ReferenceDecode(block.data(), block.size(), out)) << "round " << round;
    ExpectSameAsReference(block);
    // Damage: a flipped bit, a cut, a wrong D.
    std::vector<uint8_t> flipped = block;
    flipped[kBlockHeaderSize + below(static_cast<uint32_t>(block.size()) - kBlockHeaderSize)] ^=
        static_cast<uint8_t>(1u << below(8));
    ExpectSameAsReference(flipped);
    std::vector<uint8_t> cut(block.begin(), block.end() - 1 - below(static_cast<uint32_t>(block.size() - kBlockHeaderSize)));
    ExpectSameAsReference(cut);
    b.Declare(static_cast<int32_t>(written) + 1 - static_cast<int32_t>(below(3)));
    ExpectSameAsReference(b.Bytes());
  }
}

}  // namespace
}  // namespace lk
