// Identical files stored once: the builder finds entries of the same content
// (by size, SHA-256 digest and a byte comparison), stores a reference to the
// first one's data, and `inspect` reads the copies back with that data.
#include "builder/DuplicateData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/Inspect.h"
#include "builder/PayloadWriter.h"
#include "builder/Project.h"
#include "installer/DataReference.h"
#include "tests/builder/BuilderFixture.h"

namespace builder {
namespace {

using builder_test::MakeEngineImage;
using builder_test::TempFolder;

// High nibble first, so the byte 0x0b becomes "0b" and the text matches the usual notation of a
// digest.
std::string Hex(const std::array<uint8_t, 32>& digest) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The file name without the folders the entry name may carry.
std::string Leaf(const std::string& name) { return name.substr(name.find_last_of('\\') + 1); }

// Repeatable pseudo-random bytes: one seed yields the same text each time, so a test can recreate
// the expected content instead of keeping it. Such bytes hardly compress, which keeps compression
// from hiding a second stored copy. Seed 1 steps to 1103527590, whose top byte is 65, so the text
// starts with 'A'.
std::string Noise(int n, uint32_t seed) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    out += static_cast<char>(seed >> 24);
  }
  return out;
}

TEST(Sha256, KnownDigestsInAnySplit) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    // SHA-256 works on blocks of 64 bytes. Pieces of 64 end on block boundaries, 63 shifts against
    // them, and 1000 covers 15 blocks and leaves 40 bytes over. A million bytes in pieces of 63
    // are 15873 full pieces and one single byte.
    for (size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{1000}}) {
      Sha256 sha;
      // Empty input never enters the loop, so that case checks Finish without any Add.
      for (size_t at = 0; at < c.input.size(); at += piece) sha.Add(c.input.data() + at, std::min(piece, c.input.size() - at));
      EXPECT_EQ(Hex(sha.Finish()), c.digest) << c.input.size() << " in pieces of " << piece;
    }
  }
}

TEST(FindDuplicateData, SameBytesOnlyAndLargeEnoughOnly) {
  TempFolder folder;
  const std::string x = Noise(5000, 1), y = Noise(5000, 2);
  const struct {
    const char* name;
    std::string content;
    // The index of the first file with the same bytes, or -1 when the file keeps its own data. The
    // indexes are row positions, so inserting a row shifts the expectations after it.
    int32_t expected;
  } files[] = {
      {"a", x, -1},
      {"b", x, 0},                               // a copy of the first
      {"c", y, -1},                              // same size, other bytes
      {"d", x, 0},                               // every copy refers to the first
      {"e", x.substr(0, 4999) + "!", -1},        // differs in the last byte only
      {"f", y, 2},
      {"g", "tiny", -1},                         // too small to share
      {"h", "tiny", -1},
      {"i", std::string(), -1},
  };
  std::vector<std::string> paths;
  std::vector<uint64_t> sizes;
  for (const auto& f : files) {
    folder.Write(f.name, f.content);
    paths.push_back(folder.Join(f.name));
    sizes.push_back(f.content.size());
  }
  paths.push_back(folder.Join("missing"));  // unreadable: never matched
  // The same size as the 5000-byte files, so size alone would make it a candidate; it has to drop
  // out when its content cannot be read.
  sizes.push_back(5000);
  const std::vector<int32_t> found = FindDuplicateData(paths, sizes);
  // Stops here on a wrong count, because the loop below indexes found by file.
  ASSERT_EQ(found.size(), paths.size());
  for (size_t i = 0; i < std::size(files); ++i) EXPECT_EQ(found[i], files[i].expected) << files[i].name;
  EXPECT_EQ(found.back(), -1);
}

// Builds one installer from a single folder and one from four equal folders plus a small file,
// compares their sizes, then reads the larger one back to check that every copy still yields its
// full content.
TEST(FindDuplicateData, FourCopiesOfAFolderCostTheSizeOfOne) {
  TempFolder folder;
  for (const char* copy : {"one", "two", "three", "four"}) {
    folder.Write(std::string(copy) + "/data.bin", Noise(60000, 7));
    folder.Write(std::string(copy) + "/sub/other.bin", Noise(40000, 8));
  }
  folder.Write("unique.txt", "only here\n");
  // The result comes back through a parameter because ASSERT macros need a function that returns
  // void. A failed one leaves only this lambda, not the test.
  auto build = [&](const std::string& files, BuiltInstaller& built) {
    Diagnostics diagnostics;
    const Project project =
        ReadProjectText(folder.Join("p.toml"),
                        "[product]\nname = \"Copies\"\nversion = \"1\"\npublisher = \"Tests\"\n" + files, diagnostics);
    ASSERT_FALSE(diagnostics.HasErrors());
    ASSERT_TRUE(BuildInstaller(project, MakeEngineImage(), 1700000000, built, diagnostics));
  };
  BuiltInstaller one, four;
  build("[[file]]\nsource = \"one\"\nname = \"\"\n", one);
  std::string all;
  for (const char* copy : {"one", "two", "three", "four"})
    all += std::string("[[file]]\nsource = \"") + copy + "\"\ndestination = \"%InstallDir%\\\\" + copy + "\\\\\"\n";
  all += "[[file]]\nsource = \"unique.txt\"\n";
  build(all, four);
  // The 5 percent must cover the seven additional entries, six of them references. With an image
  // of 100000 bytes the limit would be 105000, far below the 400000 bytes of four unshared
  // folders.
  EXPECT_LT(four.Image.size(), one.Image.size() + one.Image.size() / 20) << "four copies within 1.05 x one";

  Inspection inspection;
  ASSERT_TRUE(InspectInstaller(four.Image, inspection)) << inspection.Problem;
  // Four folders with two files each, and unique.txt.
  ASSERT_EQ(inspection.Entries.size(), 9u);
  int copies = 0;
  for (size_t i = 0; i < inspection.Entries.size(); ++i) {
    const InspectedEntry& e = inspection.Entries[i];
    SCOPED_TRACE(e.Name);
    const std::string leaf = Leaf(e.Name);
    // Entries follow the order of the project, so the first two come from folder "one" and hold
    // the data that later ones refer to.
    if (i < 2 || leaf == "unique.txt") {
      EXPECT_EQ(e.DataOf, -1);
    } else {
      ++copies;
      // Must hold before DataOf is used as an index below.
      ASSERT_GE(e.DataOf, 0);
      EXPECT_NE(e.Flags & sea::kEntryDataOfEarlierEntry, 0u);
      // A reference to the wrong original would show here, as data.bin and other.bin differ in
      // leaf name.
      EXPECT_EQ(Leaf(inspection.Entries[static_cast<size_t>(e.DataOf)].Name), leaf);
      // What a copy stores is only the small reference record, not the 60000 or 40000 bytes.
      EXPECT_EQ(inspection.Header.EntrySizes[i], sea::kDataReferenceSize);
    }
    const std::string expected = leaf == "unique.txt" ? std::string("only here\n")
                                 : leaf == "data.bin"   ? Noise(60000, 7)
                                                          : Noise(40000, 8);
    // Compared inside EXPECT_TRUE, so that a mismatch prints a byte count and not tens of
    // thousands of raw bytes.
    EXPECT_TRUE(std::string(e.Data.begin(), e.Data.end()) == expected)
        << "a copy reads back with the first entry's data (" << e.Data.size() << " bytes)";
  }
  // Three repeated folders with two files each.
  EXPECT_EQ(copies, 6);
  // The original is marked as well as its copies.
  EXPECT_NE(inspection.Entries[0].Flags & sea::kEntryDataUsedAgain, 0u);
  EXPECT_NE(InspectionReport(inspection).find("(data of entry 0)"), std::string::npos);
}

}  // namespace
}  // namespace builder
