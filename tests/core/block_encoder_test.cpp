/*
 * Compresses generated inputs, decodes the blocks again and compares the bytes. The generators
 * work from fixed seeds, and a table pairs each input with a size limit, so a compressor that
 * stays correct but stops finding repeats fails too. Decode is the shared way back: it reads the
 * length from the block, then runs the buffer and the string decoder and wants them to agree.
 * Further tests cover block splitting, spans and refused arguments, and the last one measures
 * single tokens bit by bit.
 */
#include "core/compress/BlockEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/BlockCodec.h"
#include "core/compress/TokenWriter.h"

namespace lk::compress {
namespace {

using Bytes = std::vector<uint8_t>;

// A deterministic generator so that every run sees the same data.
struct Lcg {
  uint32_t state;
  // The low bits of a generator that wraps at 2^32 repeat quickly (bit 0 just alternates), so they
  // are dropped. Callers get values below 2^24.
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

// Equal seeds give equal bytes. The distance cases below depend on this: two calls with one seed
// build an exact repeat of data that hardly matches itself.
Bytes RandomBytes(size_t n, uint32_t seed) {
  Lcg g{seed};
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(g.Next());
  return b;
}

Bytes Text(size_t n) {
  static const char* const kWords[] = {"the ", "installer ", "copies ", "files ", "into ",
                                       "folders, ", "and ", "records ", "each ", "one.\r\n"};
  Lcg g{7};
  Bytes b;
  while (b.size() < n) {
    const char* w = kWords[g.Next() % 10];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

// Code-like data: records with small fields, repeated structure and noise.
Bytes Structured(size_t n) {
  Lcg g{99};
  Bytes b;
  while (b.size() < n) {
    const uint32_t r = g.Next();
    const uint8_t rec[12] = {0x8B, 0x45, static_cast<uint8_t>(r & 0x3C), 0x89, 0x04, 0x24,
                             0xE8, static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r >> 16),
                             0, 0, static_cast<uint8_t>((r >> 20) & 1)};
    // Keeps the first 4 to 12 bytes of the record, so repeats do not fall on a fixed grid. With r
    // % 9 == 0 it ends after 0x89.
    b.insert(b.end(), rec, rec + 4 + (r % 9));
  }
  b.resize(n);
  return b;
}

Bytes Periodic(size_t n, size_t period) {
  Bytes b(n);
  // The literal has 20 characters, so period must be 1 to 20: 21 would bring in its terminating
  // zero, and 0 would divide by zero.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>("0123456789abcdefghij"[i % period]);
  return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

Bytes Decode(const Bytes& block) {
  const int32_t n = BlockDecodedLength(block.data(), static_cast<int32_t>(block.size()));
  EXPECT_GE(n, 0);
  // EXPECT_GE does not stop the function, so a negative length gets here too; unclamped, the cast
  // would make it a huge size.
  Bytes out(static_cast<size_t>(n > 0 ? n : 0));
  EXPECT_TRUE(DecodeBlock(block.data(), static_cast<int32_t>(block.size()), out.data(), n));
  // The string edge of the decoder must agree.
  String s;
  EXPECT_TRUE(DecompressBlock(block.data(), static_cast<int32_t>(block.size()), s));
  EXPECT_EQ(s.Length(), n);
  if (n > 0) {
    EXPECT_EQ(std::memcmp(s.Data(), out.data(), out.size()), 0);
  }
  return out;
}

struct RoundTripCase {
  const char* name;
  std::function<Bytes()> make;
  // Upper bound of the block size as a fraction of the input (plus the
  // header and a few bytes): catches a compressor that stops finding what
  // it should.
  double maxRatio;
};

// The ratios are tight where a repeat has to be found. Two copies of 65000 random bytes may take
// 130000 * 0.51 + 16 = 66316 bytes, so the second copy must cost almost nothing. The far repeat
// may take about 2.23 of its 2.30 million bytes, which needs the last 100000 to be matched.
std::vector<RoundTripCase> Cases() {
  return {
      {"empty", [] { return Bytes(); }, 0},
      {"one byte", [] { return Bytes{0x5A}; }, 2},
      {"three equal bytes", [] { return Bytes(3, 0); }, 2},
      {"four bytes", [] { return Bytes{1, 2, 3, 4}; }, 2},
      {"long zero run", [] { return Bytes(1 << 20, 0); }, 0.001},
      {"runs of varied lengths",
       [] {
         Bytes b;
         // Lengths 1 to 299 make 44850 bytes. The value wraps at 256, but neighbouring runs still
         // differ.
         for (int i = 1; i < 300; ++i) b.insert(b.end(), static_cast<size_t>(i), static_cast<uint8_t>(i));
         return b;
       },
       0.1},
      {"period two", [] { return Periodic(100000, 2); }, 0.01},
      {"period three", [] { return Periodic(100000, 3); }, 0.01},
      {"period seventeen", [] { return Periodic(100000, 17); }, 0.01},
      {"text", [] { return Text(300000); }, 0.45},
      {"structured binary", [] { return Structured(400000); }, 0.8},
      {"random", [] { return RandomBytes(200000, 1); }, 1.01},
      {"random short", [] { return RandomBytes(37, 2); }, 1.3},
      {"around the stretch size 65535", [] { return Text(65535); }, 0.6},
      {"around the stretch size 65536", [] { return Text(65536); }, 0.6},
      {"around the stretch size 65537", [] { return Text(65537); }, 0.6},
      {"match crossing a stretch border",
       [] { return Concat({RandomBytes(65000, 3), RandomBytes(65000, 3)}); }, 0.51},
      // The distance numbers change width at 4,100 bytes back and so on;
      // repeats just below and above the steps.
      {"distance 4099", [] { return Concat({RandomBytes(4099, 4), RandomBytes(4099, 4)}); }, 0.51},
      {"distance 4100", [] { return Concat({RandomBytes(4100, 5), RandomBytes(4100, 5)}); }, 0.51},
      {"distance 16388", [] { return Concat({RandomBytes(16388, 6), RandomBytes(16388, 6)}); }, 0.51},
      {"far repeat (2 MiB back)",
       [] { return Concat({RandomBytes(100000, 8), RandomBytes(2 << 20, 9), RandomBytes(100000, 8)}); },
       0.97},
      {"random then zeros then text",
       [] { return Concat({RandomBytes(5000, 10), Bytes(70000, 0), Text(20000)}); }, 0.25},
  };
}

TEST(BlockEncoderTest, RoundTripsAtEveryLevel) {
  for (int level : {kLevelDefault, kLevelMax, kLevelMaxBitStream}) {
    for (const RoundTripCase& c : Cases()) {
      SCOPED_TRACE(testing::Message() << c.name << " level " << level);
      const Bytes input = c.make();
      Bytes block;
      ASSERT_TRUE(CompressBlock(input.data(), static_cast<int32_t>(input.size()), level, block,
                                /*verify=*/false));
      EXPECT_EQ(Decode(block), input);
      // The 16 spare bytes carry the small cases: one byte may become 1 * 2 + 16 = 18. For long
      // inputs the ratio decides.
      EXPECT_LE(static_cast<double>(block.size()), input.size() * c.maxRatio + 16);
    }
  }
}

TEST(BlockEncoderTest, MaximalLevelIsNeverLargerOnStructuredData) {
  for (const Bytes& input : {Text(200000), Structured(200000)}) {
    Bytes fast, best;
    ASSERT_TRUE(CompressBlock(input.data(), static_cast<int32_t>(input.size()), kLevelDefault, fast));
    ASSERT_TRUE(CompressBlock(input.data(), static_cast<int32_t>(input.size()), kLevelMax, best));
    EXPECT_LE(best.size(), fast.size());
  }
}

TEST(BlockEncoderTest, BlocksSplitAndDecodeInOrder) {
  const Bytes input = Concat({Text(100000), RandomBytes(30001, 11), Bytes(5000, 0xEE)});
  struct {
    int32_t blockSize;
    // The input has 135001 bytes: size 65536 gives two full blocks and one of 3929 bytes, and
    // 135000 leaves a last block of one byte.
    size_t blocks;
  } cases[] = {{65536, 3}, {1, 135001}, {135001, 1}, {135000, 2}, {1 << 20, 1}};
  for (const auto& c : cases) {
    if (c.blockSize == 1) continue;  // covered below on a small input
    SCOPED_TRACE(c.blockSize);
    EncoderOptions options;
    // Threads may finish their blocks in another order, but the result must follow the input,
    // which the joined bytes check.
    options.threads = 3;
    std::vector<Bytes> blocks;
    ASSERT_TRUE(CompressBlocks(input.data(), input.size(), c.blockSize, options, blocks));
    ASSERT_EQ(blocks.size(), c.blocks);
    Bytes joined;
    for (size_t i = 0; i < blocks.size(); ++i) {
      const Bytes part = Decode(blocks[i]);
      if (i + 1 < blocks.size()) {
        EXPECT_EQ(part.size(), static_cast<size_t>(c.blockSize));
      }
      joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, input);
  }
  std::vector<Bytes> tiny;
  ASSERT_TRUE(CompressBlocks("abc", 3, 1, EncoderOptions{}, tiny));
  ASSERT_EQ(tiny.size(), 3u);
  EXPECT_EQ(Decode(tiny[2]), Bytes{'c'});
}

TEST(BlockEncoderTest, SpansOfAnyLengthsCompressInOrder) {
  const Bytes a = Text(70000), b = RandomBytes(10, 12), c = Bytes(300000, 1);
  // The empty span still yields a block of its own, so blocks[i] stays paired with spans[i].
  const std::vector<BlockSpan> spans = {{a.data(), 70000}, {b.data(), 10}, {c.data(), 0},
                                        {c.data(), 300000}};
  EncoderOptions options;
  options.level = kLevelMax;
  std::vector<Bytes> blocks;
  ASSERT_TRUE(CompressBlockSpans(spans, options, blocks));
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(Decode(blocks[0]), a);
  EXPECT_EQ(Decode(blocks[1]), b);
  EXPECT_EQ(Decode(blocks[2]), Bytes());
  EXPECT_EQ(Decode(blocks[3]), c);
  // One valid span does not save the call: a null pointer with a length above zero makes all of it
  // fail.
  const std::vector<BlockSpan> bad = {{a.data(), 10}, {nullptr, 5}};
  EXPECT_FALSE(CompressBlockSpans(bad, options, blocks));
  EXPECT_EQ(blocks.size(), 4u);  // unchanged on failure
}

TEST(BlockEncoderTest, RefusesOutOfRangeArguments) {
  Bytes block{1, 2, 3};
  EXPECT_FALSE(CompressBlock(nullptr, 5, kLevelDefault, block));
  EXPECT_FALSE(CompressBlock("abc", -1, kLevelDefault, block));
  EXPECT_FALSE(CompressBlock("abc", kMaxBlockLength + 1, kLevelDefault, block));
  EXPECT_EQ(block, (Bytes{1, 2, 3}));  // unchanged on failure
  std::vector<Bytes> blocks;
  EXPECT_FALSE(CompressBlocks("abc", 3, 0, EncoderOptions{}, blocks));
  EXPECT_FALSE(CompressBlocks("abc", 3, kMaxBlockLength + 1, EncoderOptions{}, blocks));
  // A null pointer is accepted with length 0 and gives no blocks, unlike an empty span, which
  // gives one.
  EXPECT_TRUE(CompressBlocks(nullptr, 0, 4096, EncoderOptions{}, blocks));
  EXPECT_TRUE(blocks.empty());
}

TEST(TokenCostTest, CostsMatchTheWrittenBits) {
  // Each token alone, written and measured: the parsers rely on the costs.
  struct {
    const char* name;
    std::function<void(TokenWriter&)> write;
    int bits;
  } cases[] = {
      {"literal x1", [](TokenWriter& w) { w.Literals(reinterpret_cast<const uint8_t*>("a"), 1); },
       LiteralHeaderCost(1) + 8},
      {"literal x5", [](TokenWriter& w) { w.Literals(reinterpret_cast<const uint8_t*>("abcde"), 5); },
       LiteralHeaderCost(5) + 40},
      {"run x3", [](TokenWriter& w) { w.Run(0, 3); }, RunCost(3)},
      {"run x1000", [](TokenWriter& w) { w.Run(0, 1000); }, RunCost(1000)},
      {"match 4 at 4", [](TokenWriter& w) { w.Match(4, 4); }, MatchCost(4, 4)},
      {"match 300 at 4100", [](TokenWriter& w) { w.Match(300, 4100); }, MatchCost(300, 4100)},
      {"match at 2^31", [](TokenWriter& w) { w.Match(5, 0x80000000u); }, MatchCost(5, 0x80000000u)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    TokenWriter w(out);
    c.write(w);
    // A marker bit after the token shows exactly where it ended.
    w.Write(1, 1);
    w.Finish();
    // Finds the highest set bit, counting from the low end of each byte. A token of n bits fills 0
    // to n - 1 and puts the marker at n: five literals take 7 + 40 bits, so the marker is bit 47.
    // Whatever Finish adds must be zero bits.
    int last = -1;
    for (size_t i = 0; i < out.size() * 8; ++i) {
      if (out[i / 8] >> (i % 8) & 1) last = static_cast<int>(i);
    }
    EXPECT_EQ(last, c.bits);
  }
  // Fixed numbers, so that the writer and the cost functions cannot change together unnoticed.
  // They sit at steps: distance 4100 costs 3 bits more than 4099.
  EXPECT_EQ(LiteralHeaderCost(4), 4);
  EXPECT_EQ(LiteralHeaderCost(5), 7);
  EXPECT_EQ(RunCost(4), 12);
  EXPECT_EQ(MatchCost(4, 4099), 2 + 3 + 13);
  EXPECT_EQ(MatchCost(4, 4100), 2 + 3 + 16);
}

}  // namespace
}  // namespace lk::compress
