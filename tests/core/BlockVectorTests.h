// Checks shared by the native and the Windows-side test builds: both decode
// the recorded blocks and must reproduce the recorded lengths, checksums and
// digests, so the cross-compiled decoder and checksum agree with the native
// ones byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/BlockCodec.h"
#include "core/Checksum.h"
#include "tests/core/BlockVectorInputs.h"
#include "tests/core/BlockVectors.h"

namespace lk::test {

TEST(BlockVectorTest, RecordedBlocksDecodeToRecordedDigests) {
  for (const BlockVector& v : kBlockVectors) {
    SCOPED_TRACE(v.name);
    String out;
    ASSERT_TRUE(DecompressBlock(v.block, v.blockLength, out));
    ASSERT_EQ(out.Length(), v.decodedLength);
    EXPECT_EQ(Checksum(out), v.checksum);
    EXPECT_EQ(Fnv1a(reinterpret_cast<const uint8_t*>(out.Data()), static_cast<size_t>(out.Length())),
              v.digest);
    String inPlace(reinterpret_cast<const char*>(v.block), v.blockLength);
    ASSERT_TRUE(Decompress(inPlace));
    EXPECT_EQ(inPlace, out);
  }
}

TEST(BlockVectorTest, DamagedCopiesAreRefused) {
  for (const BlockVector& v : kBlockVectors) {
    SCOPED_TRACE(v.name);
    std::vector<uint8_t> block(v.block, v.block + v.blockLength);
    String out;
    // A missing last byte always takes bits from the last token.
    EXPECT_FALSE(DecompressBlock(block.data(), v.blockLength - 1, out));
    // One byte more declared than the tokens produce.
    std::vector<uint8_t> longer = block;
    longer[4] = static_cast<uint8_t>(longer[4] + 1);
    EXPECT_FALSE(DecompressBlock(longer.data(), v.blockLength, out));
    std::vector<uint8_t> magic = block;
    magic[0] ^= 1;
    EXPECT_FALSE(DecompressBlock(magic.data(), v.blockLength, out));
  }
}

TEST(BlockVectorTest, InputsHaveTheRecordedChecksums) {
  // The generator's inputs, rebuilt here, checksum and scramble alike.
  const std::vector<VectorInput> inputs = VectorInputs();
  size_t k = 0;
  for (const VectorInput& input : inputs) {
    SCOPED_TRACE(input.name);
    ASSERT_LT(k, sizeof kBlockVectors / sizeof kBlockVectors[0]);
    const BlockVector& v = kBlockVectors[k];
    k += 3;  // three levels per input
    EXPECT_EQ(Checksum(input.bytes.data(), static_cast<int32_t>(input.bytes.size())), v.checksum);
    EXPECT_EQ(Fnv1a(input.bytes), v.digest);
    std::vector<uint8_t> scrambled = input.bytes;
    Scramble(scrambled.data(), static_cast<int32_t>(scrambled.size()), v.checksum);
    for (size_t i = 0; i < scrambled.size(); ++i) {
      ASSERT_EQ(scrambled[i], static_cast<uint8_t>(input.bytes[i] ^ (v.checksum >> (8 * (i % 4)))));
    }
  }
}

}  // namespace lk::test
