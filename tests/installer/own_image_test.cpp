#include "installer/OwnImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace sea {
namespace {

// A minimal PE front: the offset at 60, the signature, a file header with
// four sections and an optional header of 224 bytes, then the table.
std::vector<uint8_t> Front() {
  std::vector<uint8_t> bytes(1024, 0);
  bytes[60] = 0x80;
  bytes[0x80] = 'P';
  bytes[0x81] = 'E';
  bytes[0x80 + 6] = 4;
  bytes[0x80 + 20] = 224;
  const size_t table = 0x80 + 24 + 224;
  for (size_t i = 0; i < 4 * 40; ++i) bytes[table + i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

TEST(OwnImageTest, FileMustCarryTheMappedHeaders) {
  const std::vector<uint8_t> mapped = Front();
  struct Case {
    size_t at;  // byte changed in the file; 0 for none
    bool matches;
  };
  const size_t table = 0x80 + 24 + 224;
  const Case cases[] = {
      {0, true},
      {0x80 + 24 + 28, true},   // the optional header's image base may differ
      {0x80 + 8, false},        // the time stamp of the file header
      {table + 16, false},      // a section's raw size
      {table + 4 * 40 - 1, false},
      {60, false},              // another PE offset
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = mapped;
    if (c.at != 0) file[c.at] ^= 0x10;
    MemoryByteSource source(file.data(), static_cast<int64_t>(file.size()));
    EXPECT_EQ(c.matches, SectionTableMatches(source, mapped.data(), static_cast<int64_t>(mapped.size()))) << c.at;
  }
  // A file cut short inside its table.
  std::vector<uint8_t> shortFile(mapped.begin(), mapped.begin() + static_cast<long>(table + 20));
  MemoryByteSource source(shortFile.data(), static_cast<int64_t>(shortFile.size()));
  EXPECT_FALSE(SectionTableMatches(source, mapped.data(), static_cast<int64_t>(mapped.size())));
  EXPECT_FALSE(SectionTableMatches(source, nullptr, 0));
}

}  // namespace
}  // namespace sea
