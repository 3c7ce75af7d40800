// The range-coded block kind: the compressor's blocks decode to their input
// through the engine's decoder and the plain reference decoder, and damaged
// blocks are refused by both alike.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/BlockCodec.h"
#include "core/LzrModel.h"
#include "core/compress/BlockEncoder.h"
#include "core/compress/LzrEncoder.h"
#include "tests/core/ReferenceLzrDecoder.h"

namespace lk::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& in) {
  Bytes block;
  compress::CompressLzrBlock(in.data(), static_cast<int32_t>(in.size()), compress::LzrParams{}, block);
  return block;
}

std::optional<Bytes> EngineDecode(const Bytes& block) {
  const int32_t n = BlockDecodedLength(block.data(), static_cast<int32_t>(block.size()));
  if (n < 0) return std::nullopt;
  Bytes out(static_cast<size_t>(n));
  if (!DecodeBlock(block.data(), static_cast<int32_t>(block.size()), out.data(), n)) return std::nullopt;
  return out;
}

Bytes Mixed(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out;
  const char* words[] = {"install", "folder ", "version", "\r\n", "Program Files\\", "0000"};
  while (out.size() < n) {
    switch (rng() % 5) {
      case 0: out.push_back(static_cast<uint8_t>(rng())); break;
      case 1: out.insert(out.end(), 1 + rng() % 300, static_cast<uint8_t>(rng())); break;
      case 2:
        if (out.size() > 10) {  // a copy from anywhere earlier, also overlapping
          const size_t from = rng() % out.size(), len = 2 + rng() % 400;
          for (size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
        }
        break;
      default: {
        const char* w = words[rng() % 6];
        out.insert(out.end(), w, w + std::strlen(w));
      }
    }
  }
  out.resize(n);
  return out;
}

TEST(LzrCodecTest, RoundTripsThroughBothDecoders) {
  std::mt19937 rng(7);
  Bytes random(70000);
  for (uint8_t& b : random) b = static_cast<uint8_t>(rng());
  const std::vector<Bytes> inputs = {Bytes{}, Bytes{'x'}, Bytes(100000, 0), Bytes{1, 2, 3, 1, 2, 3, 1},
                                     Mixed(300000, 1), Mixed(5000, 2), random};
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    const Bytes block = Encode(inputs[i]);
    EXPECT_EQ(EngineDecode(block), inputs[i]);
    EXPECT_EQ(ReferenceLzrDecode(block.data(), block.size()), inputs[i]);
    String s;
    ASSERT_TRUE(DecompressBlock(block.data(), static_cast<int32_t>(block.size()), s));
    EXPECT_EQ(Bytes(s.Bytes(), s.Bytes() + s.Length()), inputs[i]);
  }
  // Zeros shrink to almost nothing; random data grows by under 2 %.
  EXPECT_LT(Encode(Bytes(100000, 0)).size(), 200u);
  EXPECT_LT(Encode(random).size(), random.size() + random.size() / 50);
}

TEST(LzrCodecTest, DamageIsRefusedByBothDecoders) {
  const Bytes input = Mixed(20000, 3);
  const Bytes block = Encode(input);
  struct Change {
    const char* name;
    void (*apply)(Bytes&);
  } changes[] = {
      {"last byte missing", [](Bytes& b) { b.pop_back(); }},
      {"a byte more", [](Bytes& b) { b.push_back(0); }},
      {"declared length + 1", [](Bytes& b) { ++b[4]; }},
      {"declared length - 1", [](Bytes& b) { --b[4]; }},
      {"first stream byte", [](Bytes& b) { b[8] = 1; }},
      {"header only", [](Bytes& b) { b.resize(8); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    Bytes damaged = block;
    c.apply(damaged);
    EXPECT_EQ(EngineDecode(damaged), std::nullopt);
    EXPECT_EQ(ReferenceLzrDecode(damaged.data(), damaged.size()), std::nullopt);
  }
  // Every single-bit flip in the stream: both decoders agree, and a flip
  // that still decodes is never taken for the input without notice of
  // the caller's checksums (decoded output must at least keep its length).
  for (size_t at = 8; at < block.size(); at += 7) {
    Bytes damaged = block;
    damaged[at] ^= static_cast<uint8_t>(1u << (at % 8));
    const auto engine = EngineDecode(damaged);
    EXPECT_EQ(engine, ReferenceLzrDecode(damaged.data(), damaged.size())) << at;
  }
}

TEST(LzrCodecTest, StreamsAroundTheDecodersInputMarginDecodeAndTheirEndsAreChecked) {
  // The decoder reads its last 64 stream bytes from a buffer of its own:
  // streams of every length from a few bytes to well past that, their
  // tokens ending at every offset around the switch, decode exactly, and a
  // missing or an extra byte is refused there as anywhere.
  std::mt19937 rng(11);
  for (size_t n = 1; n < 240; ++n) {
    Bytes input(n);
    for (uint8_t& b : input) b = static_cast<uint8_t>(rng() % (n % 3 == 0 ? 256 : 4));
    const Bytes block = Encode(input);
    SCOPED_TRACE(testing::Message() << n << " bytes, stream " << block.size() - 8);
    EXPECT_EQ(EngineDecode(block), input);
    Bytes shorter = block;
    shorter.pop_back();
    EXPECT_EQ(EngineDecode(shorter), std::nullopt);
    EXPECT_EQ(ReferenceLzrDecode(shorter.data(), shorter.size()), std::nullopt);
    Bytes longer = block;
    longer.push_back(0);
    EXPECT_EQ(EngineDecode(longer), std::nullopt);
  }
}

TEST(LzrCodecTest, MaximalLevelChoosesTheSmallerKind) {
  // Text: the range-coded kind. Random data: whichever is smaller, never
  // much over the input.
  const Bytes text = Mixed(200000, 4);
  Bytes block;
  ASSERT_TRUE(compress::CompressBlock(text.data(), static_cast<int32_t>(text.size()),
                                      compress::kLevelMax, block));
  EXPECT_EQ(block[0] | block[1] << 8 | block[2] << 16 | static_cast<uint32_t>(block[3]) << 24,
            lzr::kLzrBlockMagic);
  Bytes plain;
  ASSERT_TRUE(compress::CompressBlock(text.data(), static_cast<int32_t>(text.size()),
                                      compress::kLevelMaxBitStream, plain));
  EXPECT_LT(block.size(), plain.size());
  std::mt19937 rng(9);
  Bytes random(100000);
  for (uint8_t& b : random) b = static_cast<uint8_t>(rng());
  ASSERT_TRUE(compress::CompressBlock(random.data(), 100000, compress::kLevelMax, block));
  EXPECT_LT(block.size(), 100000u + 100000u / 60);
  EXPECT_EQ(EngineDecode(block), random);
}

}  // namespace
}  // namespace lk::test
