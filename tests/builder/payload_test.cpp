/*
 * Builds small installers in memory and reads them back, so that builder and engine are held to
 * the same format. The fixture writes source files to a temporary folder, Read parses project text
 * against that folder, Build turns the project into an image around a synthetic engine, and
 * InspectInstaller takes the image apart for comparison. Other tests work below that level: on the
 * running checksum, on the cutting of data into blocks, and on the section added to the engine,
 * which the installer's own code must find and strip again.
 */
#include <gtest/gtest.h>

#include "builder/ArchiveWriter.h"
#include "builder/Inspect.h"
#include "builder/PayloadWriter.h"
#include "builder/PeWriter.h"
#include "builder/Project.h"
#include "core/Checksum.h"
#include "installer/PasswordHash.h"
#include "installer/PayloadFormat.h"
#include "tests/builder/BuilderFixture.h"

namespace builder {
namespace {

using builder_test::MakeEngineImage;
using builder_test::TempFolder;
using builder_test::kTestPeOffset;

// SetUp runs before each test, so a test may add files or change its Project without affecting the
// next. p.toml is never written: its text is passed in, and its path only places the project in
// the folder where LICENSE.txt and app are found.
class BuiltProject : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files differ in how they meet the block code: a long run of one letter, 70000 bytes of
    // noise that need more than 17 blocks of 4096, and an empty file, whose entry must survive
    // with length 0.
    folder_.Write("LICENSE.txt", "Licence text\n");
    folder_.Write("app/main.txt", std::string(50000, 'm'));
    folder_.Write("app/data.bin", Pattern(70000));
    folder_.Write("app/empty.txt", "");
  }

  // Noise from a fixed seed, so a second call gives the same bytes and can serve as the expected
  // value. The unsigned arithmetic wraps at 32 bits by definition; the first step gives
  // 0xD3DC167E, whose top byte 0xD3 becomes the first character.
  static std::string Pattern(int n) {
    std::string out;
    uint32_t x = 12345;
    for (int i = 0; i < n; ++i) {
      x = x * 1103515245u + 12345u;
      out += static_cast<char>(x >> 24);
    }
    return out;
  }

  // The extra text lands behind the [[file]] table, so it has to open a table of its own; a bare
  // key would be read as part of that file entry.
  Project Read(const std::string& extra = "") {
    Diagnostics diagnostics;
    Project project = ReadProjectText(folder_.Join("p.toml"),
                                      "[product]\nname = \"Round Trip\"\nversion = \"2.5\"\npublisher = \"Tests\"\n"
                                      "[texts]\nlicence = \"LICENSE.txt\"\n"
                                      "[[shortcut]]\ntarget = \"%InstallDir%\\\\main.txt\"\nname = \"Main\"\n"
                                      "[[file]]\nsource = \"app\"\nname = \"\"\n" + extra,
                                      diagnostics);
    EXPECT_FALSE(diagnostics.HasErrors()) << (diagnostics.Items().empty() ? "" : diagnostics.Items()[0].Text());
    return project;
  }

  // The build time is a constant because it ends up in the image: the clock would make two builds
  // differ and leave the entry stamps unpredictable. EXPECT is used since ASSERT cannot return
  // from a function with a result, so after a failed build the test goes on with whatever is in
  // the result.
  BuiltInstaller Build(const Project& project) {
    Diagnostics diagnostics;
    BuiltInstaller built;
    EXPECT_TRUE(BuildInstaller(project, MakeEngineImage(), 1700000000, built, diagnostics))
        << (diagnostics.Items().empty() ? "" : diagnostics.Items()[0].Text());
    return built;
  }

  TempFolder folder_;
};

TEST_F(BuiltProject, SameInputsGiveIdenticalBytes) {
  Project project = Read();
  EXPECT_EQ(Build(project).Image, Build(project).Image);
}

TEST_F(BuiltProject, InspectReadsConfigAndEntriesBack) {
  // Small blocks force records to span blocks and lengths to meet block ends.
  for (const char* extra : {"", "[options]\ncompress = false\n", "[build]\nblock_size = 4096\n",
                            "[build]\nblock_size = 4096\nlevel = \"max\"\n"}) {
    SCOPED_TRACE(extra);
    Project project = Read(extra);
    BuiltInstaller built = Build(project);
    Inspection inspection;
    // Stops the test when the image cannot be read, as the checks below index into vectors that
    // would then be empty.
    ASSERT_TRUE(InspectInstaller(built.Image, inspection)) << inspection.Problem << " code " << inspection.Code;
    EXPECT_STREQ(inspection.Config.ProductName.c_str(), "Round Trip");
    EXPECT_STREQ(inspection.Config.DisplayVersion.c_str(), "2.5");
    EXPECT_EQ(inspection.Config.ProductFlags, project.ProductFlags);
    ASSERT_EQ(inspection.Config.LicenceTexts.size(), 1u);
    EXPECT_STREQ(inspection.Config.LicenceTexts[0].c_str(), "Licence text\n");
    ASSERT_EQ(inspection.Config.Shortcuts.size(), 1u);
    EXPECT_STREQ(inspection.Config.Shortcuts[0].Texts[1].c_str(), "Main");
    EXPECT_STREQ(inspection.Config.LanguageNames[0].c_str(), "English");
    // The counts must agree before the loop uses one index for the project's files, the entries
    // and the header's sizes.
    ASSERT_EQ(inspection.Entries.size(), project.Files.size());
    for (size_t i = 0; i < project.Files.size(); ++i) {
      EXPECT_EQ(inspection.Entries[i].Name, project.Files[i].Name);
      EXPECT_EQ(inspection.Header.EntrySizes[i], static_cast<int32_t>(inspection.Entries[i].Data.size()));
    }
    // The empty name in [[file]] leaves no folder prefix, so app/data.bin is stored as data.bin.
    // It comes first although SetUp writes main.txt before it.
    EXPECT_EQ(inspection.Entries[0].Name, "data.bin");
    EXPECT_EQ(std::string(inspection.Entries[0].Data.begin(), inspection.Entries[0].Data.end()), Pattern(70000));
    // The stamp follows the time given to BuildInstaller, not the moment SetUp wrote the file;
    // otherwise the same project would give other bytes on another day.
    EXPECT_EQ(inspection.Entries[0].Stamp, StampFromUnixTime(1700000000));
  }
}

TEST_F(BuiltProject, PasswordIsStoredOnlyAsASaltedHash) {
  // Runs a whole build and returns the password field as the engine would read it. The string is
  // made with its explicit length, so a zero byte inside the record would not hide what follows it
  // from the search below.
  auto storedPassword = [&](const std::string& password, const std::string& publisher) {
    Project project = Read();
    project.Password = password;
    project.Publisher = publisher;
    Inspection inspection;
    EXPECT_TRUE(InspectInstaller(Build(project).Image, inspection)) << inspection.Problem;
    return std::string(inspection.Config.Password.c_str(), inspection.Config.Password.Length());
  };
  const std::string record = storedPassword("Open Sesame", "Tests");
  EXPECT_EQ(std::string::npos, record.find("Open Sesame")) << record;
  EXPECT_TRUE(sea::PasswordMatches("Open Sesame", record)) << record;
  // Only the case of two letters differs, so matching must not fold case.
  EXPECT_FALSE(sea::PasswordMatches("open sesame", record));
  // Reproducible for the same inputs, salted differently for another product.
  EXPECT_EQ(record, storedPassword("Open Sesame", "Tests"));
  // Password and name are unchanged and only the publisher differs, so the salt has to depend on
  // the project's own data. A random salt would pass here but break the equality just above.
  EXPECT_NE(record, storedPassword("Open Sesame", "Others"));
  // No password still means no password page.
  EXPECT_EQ("", storedPassword("", "Tests"));
}

// A text with bytes outside ASCII is stored with a leading '|', while a pure ASCII text gets no
// mark. The values are set on the parsed project, so this covers the writing and reading of the
// image, not the parsing of the project text.
TEST_F(BuiltProject, NonAsciiTextsTravelAsMarkedUtf8) {
  Project project = Read();
  project.Name = "Caf\xC3\xA9";
  project.Languages[0].Messages[1] = "Gr\xC3\xBC\xC3\x9F <product>";
  project.Files[0].Name = "d\xC3\xA9j\xC3\xA0.bin";
  Inspection inspection;
  ASSERT_TRUE(InspectInstaller(Build(project).Image, inspection)) << inspection.Problem;
  EXPECT_STREQ("|Caf\xC3\xA9", inspection.Config.ProductName.c_str());
  EXPECT_STREQ("|Gr\xC3\xBC\xC3\x9F <product>", inspection.Config.Messages[1].c_str());
  EXPECT_EQ("|d\xC3\xA9j\xC3\xA0.bin", std::string(inspection.Entries[0].Name));
  // ASCII texts stay as they are.
  EXPECT_STREQ("2.5", inspection.Config.DisplayVersion.c_str());
  EXPECT_STREQ("English", inspection.Config.LanguageNames[0].c_str());
  // The licence is file content, not a text field: its bytes are kept.
  EXPECT_STREQ("Licence text\n", inspection.Config.LicenceTexts[0].c_str());

  // The report shows the names themselves, and the columns after a name
  // outside ASCII start where they start after an ASCII one.
  const std::string report = InspectionReport(inspection);
  EXPECT_EQ(std::string::npos, report.find('|')) << report;
  EXPECT_NE(std::string::npos, report.find("Product: Caf\xC3\xA9 2.5\n")) << report;
  // Counts the characters from the start of a name's line to its type column. Bytes of the form
  // 10xxxxxx continue a UTF-8 character and are skipped. Both names compared have 8 characters,
  // but the accented one has 10 bytes, so padding by bytes would put its column two places off.
  auto typeColumn = [&](const std::string& name) {
    const size_t line = report.find("  " + name);
    EXPECT_NE(std::string::npos, line) << name << "\n" << report;
    size_t characters = 0;
    for (size_t i = line; i < report.find(" type ", line); ++i) characters += (report[i] & 0xC0) != 0x80;
    return characters;
  };
  EXPECT_EQ(typeColumn("main.txt"), typeColumn("d\xC3\xA9j\xC3\xA0.bin"));
}

// Behind the section the archive runs to the end of the file, so the file
// must still cover the section's declared raw size: an archive smaller than
// the section's padding goes inside it, a larger one stays behind it.
TEST_F(BuiltProject, ExternalArchiveNeverEndsTheFileInsideTheSection) {
  // The two sizes lie far on either side of a 4096-byte page. With compression off, the archive's
  // size follows the file's size directly.
  for (int size : {10, 200000}) {
    SCOPED_TRACE(size);
    folder_.Write("ext/data.bin", Pattern(size));
    Diagnostics diagnostics;
    Project project = ReadProjectText(folder_.Join("p.toml"),
                                      "[product]\nname = \"Ext\"\nexternal_archive = true\n"
                                      "[options]\ncompress = false\nuninstaller = false\n"
                                      "[[file]]\nsource = \"ext/data.bin\"\n",
                                      diagnostics);
    ASSERT_FALSE(diagnostics.HasErrors());
    BuiltInstaller built;
    ASSERT_TRUE(BuildInstaller(project, MakeEngineImage(), 1700000000, built, diagnostics));
    Inspection inspection;
    ASSERT_TRUE(InspectInstaller(built.Image, inspection)) << inspection.Problem;
    // The sum is taken in 64 bits so that it cannot wrap. Equality is allowed: the file may end
    // exactly where the section does.
    EXPECT_GE(built.Image.size(), uint64_t{inspection.Section.RawOffset} + inspection.Section.RawSize);
    EXPECT_EQ(size > 4096, inspection.Config.ExternalArchive == 1);
    EXPECT_EQ(size > 4096, built.External);
    // Moving a small archive inside is reported, yet the build still succeeds. For size 10 both
    // external marks are off and the warning is present; for 200000 all three are the other way
    // round.
    bool warned = false;
    for (const Diagnostic& d : diagnostics.Items()) warned |= d.Message.find("smaller than the section's padding") != std::string::npos;
    EXPECT_EQ(size <= 4096, warned);
  }
}

// The archive is streamed in pieces; its checksum is summed in pieces too.
TEST(RunningChecksum, AnySplitGivesTheWholeChecksum) {
  std::vector<uint8_t> bytes(1001);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 200);
  // The lengths sit on and around multiples of four, and the odd pieces make a call end in the
  // middle of such a group: length 7 in pieces of 3 is added as 3, 3 and 1. Length 0 makes no call
  // to Add, so a fresh sum must already equal the checksum of no data.
  for (size_t length : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{7}, size_t{1001}}) {
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{64}}) {
      RunningChecksum sum;
      for (size_t at = 0; at < length; at += piece) sum.Add(bytes.data() + at, std::min(piece, length - at));
      EXPECT_EQ(lk::Checksum(bytes.data(), static_cast<int32_t>(length)), sum.Value()) << length << "/" << piece;
    }
  }
}

TEST_F(BuiltProject, DamageIsFoundWithTheEngineCode) {
  Project project = Read("[options]\ncompress = false\n");
  BuiltInstaller built = Build(project);
  // Each row names a byte to change and the code expected for it. In the last row kCorruptNone
  // does not demand a sound image; it selects the branch below that accepts either outcome.
  const struct {
    const char* Title;
    size_t Offset;
    int Code;
  } damages[] = {
      {"image byte", 0x100, sea::kCorruptImageChecksum},
      {"magic", built.RawOffset, sea::kCorruptMagic},
      {"archive byte", built.Image.size() - 0x1000 - 10, sea::kCorruptNone},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.Title);
    // Every case starts from a fresh copy, so damage does not add up. XOR with a value other than
    // zero is certain to change the byte.
    std::vector<uint8_t> image = built.Image;
    image[damage.Offset] ^= 0x5A;
    Inspection inspection;
    bool sound = InspectInstaller(image, inspection);
    if (damage.Code == sea::kCorruptNone) {
      // The byte may be padding or archive data; when it is read, a checksum notices.
      EXPECT_TRUE(sound || inspection.Code == sea::kCorruptArchiveChecksum);
    } else {
      EXPECT_FALSE(sound);
      EXPECT_EQ(inspection.Code, damage.Code);
    }
  }
}

// Starts holds the offsets of the length fields. A field at 4094 would cross 4096, so the first
// block stops at 4094, the next is full, and 10000 - 8190 leaves 1810. A field at 4092 ends
// exactly at 4096 and costs nothing. A length of 8192 gives two full blocks without an empty
// third, and no data gives no blocks.
TEST(PlanBlocks, NoLengthFieldStraddlesABlockEnd) {
  const struct {
    int64_t Length;
    std::vector<int64_t> Starts;
    int32_t BlockSize;
    std::vector<int32_t> Expected;
  } cases[] = {
      {10000, {0}, 4096, {4096, 4096, 1808}},
      {10000, {0, 4094}, 4096, {4094, 4096, 1810}},
      {10000, {0, 4092}, 4096, {4096, 4096, 1808}},
      {8192, {0, 4096}, 4096, {4096, 4096}},
      {0, {}, 4096, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlanBlocks(c.Length, c.Starts, c.BlockSize), c.Expected);
  }
}

TEST(PeWriter, AppendedSectionIsFoundAndRemovesCleanly) {
  std::vector<uint8_t> engine = MakeEngineImage();
  std::vector<uint8_t> image = engine;
  std::vector<uint8_t> data(5000, 0xAB);
  AppendedSection placed;
  std::string error;
  ASSERT_TRUE(AppendSection(image, ".setup", data, placed, error)) << error;
  // These are header fields at fixed distances from the PE signature: section count, image size,
  // initialized data size and checksum. The 5000 bytes take two pages, 0x2000, which is added to
  // both sizes, and the new section begins at 0x4000, where the image ended before.
  EXPECT_EQ(ReadU16(image, kTestPeOffset + 6), 4);
  EXPECT_EQ(ReadU32(image, kTestPeOffset + 80), 0x4000u + 0x2000u);
  EXPECT_EQ(ReadU32(image, kTestPeOffset + 32), 0x400u + 0x2000u);
  EXPECT_EQ(ReadU32(image, kTestPeOffset + 88), 0u);
  EXPECT_EQ(placed.VirtualAddress, 0x4000u);
  // The payload starts on a page of the file, so that Wine maps it.
  EXPECT_EQ(placed.RawOffset % 0x1000, 0u);

  sea::MemoryByteSource source(image.data(), static_cast<int64_t>(image.size()));
  sea::PayloadSection section;
  // The engine's own search must arrive at the place the builder reported, since an installer
  // finds its payload this way when it runs.
  ASSERT_EQ(sea::LocatePayloadSection(source, section), sea::kCorruptNone);
  EXPECT_EQ(section.RawOffset, placed.RawOffset);
  EXPECT_EQ(section.VirtualAddress, placed.VirtualAddress);

  // The uninstaller image the engine builds is the engine again, apart from
  // the zeroed checksum field.
  lk::String stripped;
  int64_t size = 0;
  ASSERT_EQ(sea::BuildUninstallerImage(source, section, false, 0, true, stripped, size), sea::kCorruptNone);
  std::vector<uint8_t> expected = engine;
  WriteU32(expected, kTestPeOffset + 88, 0);
  // The removal moves the slot behind the table down too; it lies in the
  // header padding, which takes the 40 bytes that follow it.
  const size_t slot = kTestPeOffset + 24 + 0xE0 + 4 * 40;
  std::copy(engine.begin() + slot + 40, engine.begin() + slot + 80, expected.begin() + slot);
  std::vector<uint8_t> got(stripped.Bytes(), stripped.Bytes() + stripped.Length());
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "offset " << i;
}

// Each case spoils one property of a good image and expects the exact message, so a refusal for
// another reason also fails. The full header case sets the declared header size to the end of the
// third section header, which leaves no 40 bytes for a fourth.
TEST(PeWriter, RefusesImagesItCannotExtend) {
  const struct {
    const char* Title;
    void (*Damage)(std::vector<uint8_t>&);
    const char* Error;
  } cases[] = {
      {"not MZ", [](std::vector<uint8_t>& i) { i[0] = 'X'; }, "the engine is not a Windows executable"},
      {"PE32+", [](std::vector<uint8_t>& i) { WriteU16(i, kTestPeOffset + 24, 0x20B); }, "the engine is not a 32-bit (PE32) executable"},
      {"overlay", [](std::vector<uint8_t>& i) { i.push_back(1); }, "the engine carries data behind its last section"},
      {"full header", [](std::vector<uint8_t>& i) { WriteU32(i, kTestPeOffset + 84, kTestPeOffset + 24 + 0xE0 + 3 * 40); },
       "the engine has no room for another section header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Title);
    std::vector<uint8_t> image = MakeEngineImage();
    c.Damage(image);
    AppendedSection placed;
    std::string error;
    EXPECT_FALSE(AppendSection(image, ".setup", {1, 2, 3}, placed, error));
    EXPECT_EQ(error, c.Error);
  }
}

}  // namespace
}  // namespace builder
