/*
 * Builds payload headers, packed configuration blocks and small PE images in memory, then damages
 * them one field at a time to fix which code each reader returns. The header tests write with
 * WritePayloadHeader and read back with ReadPayloadHeader. The image tests depend on an order:
 * LocatePayloadSection fills a PayloadSection, and BuildUninstallerImage needs it to cut that
 * section out of the same image. The last test checks the archive's length and checksum against
 * its header. Every test makes its own data, so none relies on another having run.
 */
#include "installer/PayloadFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Checksum.h"
#include "core/compress/BlockEncoder.h"

namespace sea {
namespace {

// Every field holds an accepted value, so a test that changes one field knows which one caused the
// code. The two entry sizes are the ends of the accepted range, 0 and the limit itself. EntryCount
// must agree with the number of EntrySizes; magic and version keep their defaults.
PayloadHeader GoodHeader() {
  PayloadHeader h;
  h.ConfigSize = 100;
  h.ConfigKey = 0x11223344;
  h.ImageChecksum = 5;
  h.PayloadEnd = 400;
  h.EntryCount = 2;
  h.ArchiveSize = 200;
  h.ArchiveChecksum = 7;
  h.EntrySizes = {0, kEntrySizeLimit};
  return h;
}

int Parse(const lk::String& bytes, PayloadHeader& out, int32_t& length) {
  return ReadPayloadHeader(bytes.Bytes(), bytes.Length(), out, length);
}

TEST(PayloadHeader, RoundTrip) {
  const PayloadHeader h = GoodHeader();
  const lk::String bytes = WritePayloadHeader(h);
  PayloadHeader back;
  int32_t length = 0;
  ASSERT_EQ(Parse(bytes, back, length), kCorruptNone);
  EXPECT_EQ(length, bytes.Length());
  // Four bytes of magic, seven for the version text, seven 32-bit fields and two 32-bit entry
  // sizes: 4 + 7 + 28 + 8 = 47.
  EXPECT_EQ(length, 4 + 7 + 7 * 4 + 2 * 4);
  EXPECT_EQ(back.ConfigKey, h.ConfigKey);
  EXPECT_EQ(back.EntrySizes, h.EntrySizes);
}

// Versions are compared as numbers, part by part, so leading zeros match while a missing part, a
// further part or a letter does not. The accepted configuration sizes end at 52428799, one below
// 50 * 1024 * 1024. A count of 0x7FFFFFFF over only two stored sizes must end in an error code and
// not in reading past the header.
TEST(PayloadHeader, FieldChecksInOrder) {
  struct Case {
    const char* What;
    void (*Change)(PayloadHeader&);
    int Expected;
  } cases[] = {
      {"magic", [](PayloadHeader& h) { h.Magic ^= 1; }, kCorruptMagic},
      {"leading zero matches", [](PayloadHeader& h) { h.EngineVersion = "27.0.05"; }, kCorruptNone},
      {"further number", [](PayloadHeader& h) { h.EngineVersion = "27.0.5.1"; }, kHeaderVersionMismatch},
      {"letter", [](PayloadHeader& h) { h.EngineVersion = "27.0.5b"; }, kHeaderVersionMismatch},
      {"older", [](PayloadHeader& h) { h.EngineVersion = "26.9"; }, kHeaderVersionMismatch},
      {"zeros in every number match", [](PayloadHeader& h) { h.EngineVersion = "027.00.005"; }, kCorruptNone},
      {"shorter", [](PayloadHeader& h) { h.EngineVersion = "27.0"; }, kHeaderVersionMismatch},
      {"empty version", [](PayloadHeader& h) { h.EngineVersion = ""; }, kHeaderVersionMismatch},
      {"config size largest", [](PayloadHeader& h) { h.ConfigSize = 52428799; }, kCorruptNone},
      {"config size too large", [](PayloadHeader& h) { h.ConfigSize = 52428800; }, kCorruptConfigSize},
      {"config size 0", [](PayloadHeader& h) { h.ConfigSize = 0; }, kCorruptConfigSize},
      {"payload end negative", [](PayloadHeader& h) { h.PayloadEnd = -1; }, kCorruptPayloadEnd},
      {"entry count negative", [](PayloadHeader& h) { h.EntryCount = -1; h.EntrySizes.clear(); }, kCorruptEntryCount},
      {"archive size negative", [](PayloadHeader& h) { h.ArchiveSize = -1; }, kCorruptArchiveSize},
      {"entry size too large", [](PayloadHeader& h) { h.EntrySizes[0] = kEntrySizeLimit + 1; }, kCorruptEntrySize},
      {"entry size negative", [](PayloadHeader& h) { h.EntrySizes[1] = -1; }, kCorruptEntrySize},
      {"more entries than bytes", [](PayloadHeader& h) { h.EntryCount = 0x7FFFFFFF; }, kCorruptEntrySize},
      // A bad magic is found before a bad version.
      {"magic before version", [](PayloadHeader& h) { h.Magic = 0; h.EngineVersion = "1"; }, kCorruptMagic},
  };
  // Each row starts from a fresh good header, so changes do not add up from row to row.
  for (const Case& c : cases) {
    PayloadHeader h = GoodHeader();
    c.Change(h);
    PayloadHeader back;
    int32_t length = 0;
    EXPECT_EQ(Parse(WritePayloadHeader(h), back, length), c.Expected) << c.What;
  }
}

// Every length from 0 to one byte short of the whole is tried. Only success is ruled out, since
// the code depends on the field in which the cut falls.
TEST(PayloadHeader, TruncatedHeaderNeverPasses) {
  const lk::String bytes = WritePayloadHeader(GoodHeader());
  for (int32_t cut = 0; cut < bytes.Length(); ++cut) {
    PayloadHeader back;
    int32_t length = 0;
    EXPECT_NE(ReadPayloadHeader(bytes.Bytes(), cut, back, length), kCorruptNone) << cut;
  }
}

TEST(ConfigBlockDecode, UnscramblesAndDecompresses) {
  const lk::String plain("configuration bytes, configuration bytes, configuration.");
  std::vector<uint8_t> packed;
  ASSERT_TRUE(lk::compress::CompressBlock(plain.Data(), plain.Length(), 5, packed));
  lk::String stored(reinterpret_cast<const char*>(packed.data()), static_cast<int32_t>(packed.size()));
  // The key is the checksum of the plain bytes and so must be taken before packing. Scrambling
  // comes after compression, and decoding has to undo the two in reverse order.
  const uint32_t key = lk::Checksum(plain);
  lk::Scramble(stored, key);
  lk::String block;
  ASSERT_EQ(DecodeConfigBlock(stored.Bytes(), stored.Length(), key, block), kCorruptNone);
  EXPECT_TRUE(block == plain);
  // One wrong bit in the key, or one missing byte at the end, gives the same code: the caller
  // learns that decoding failed but not at which step.
  EXPECT_EQ(DecodeConfigBlock(stored.Bytes(), stored.Length(), key ^ 0x100, block), kCorruptConfigDecode);
  EXPECT_EQ(DecodeConfigBlock(stored.Bytes(), stored.Length() - 1, key, block), kCorruptConfigDecode);
}

// A small PE image: headers, four sections of 512 bytes, optional trailing
// bytes behind the last one.
struct PeImage {
  lk::String Bytes;
  static constexpr int32_t kPe = 128;
  // The section table follows the signature and file header, 24 bytes together, and the 224-byte
  // optional header: 128 + 24 + 224 = 376. Each slot takes 40 bytes, so the fourth begins at 496.
  static constexpr int32_t kTable = kPe + 24 + 224;

  explicit PeImage(std::vector<const char*> names, int32_t trailing = 0) {
    // Four names without trailing bytes make 512 + 4 * 512 = 2560 bytes. The fill matters because
    // every field not set below is expected to be zero.
    Bytes.SetLength(512 + 512 * static_cast<int32_t>(names.size()) + trailing);
    Bytes.Fill(0);
    Bytes.SetWord16At(0, 0x5A4D);
    Bytes.SetWord16At(60, kPe);
    Bytes.SetDword32At(kPe, 0x4550);
    Bytes.SetWord16At(kPe + 6, static_cast<uint16_t>(names.size()));
    Bytes.SetWord16At(kPe + 20, 224);
    Bytes.SetDword32At(kPe + 32, 4 * 512);   // size of initialised data
    Bytes.SetDword32At(kPe + 80, 0x6000);    // size of image
    for (size_t i = 0; i < names.size(); ++i) {
      const int32_t slot = kTable + 40 * static_cast<int32_t>(i);
      // As many bytes are replaced as are put in, so the image keeps its length. The names used
      // are shorter than the eight bytes of the field, and the zeros left behind them end the
      // name.
      Bytes.Replace(slot, std::strlen(names[i]), names[i], static_cast<int32_t>(std::strlen(names[i])));
      Bytes.SetDword32At(slot + 8, 512);                              // virtual size
      Bytes.SetDword32At(slot + 12, 0x1000 * static_cast<int32_t>(i + 1));  // virtual address
      Bytes.SetDword32At(slot + 16, 512);                             // raw size
      Bytes.SetDword32At(slot + 20, 512 * static_cast<int32_t>(i + 1));    // raw offset
      Bytes.SetAt(512 * static_cast<int32_t>(i + 1), static_cast<uint8_t>('A' + i));
    }
    for (int32_t i = 0; i < trailing; ++i) Bytes.SetAt(Bytes.Length() - trailing + i, 'T');
  }
  // The source is made anew for each call, so it sees the bytes as a test has just changed them.
  int Locate(PayloadSection& s) {
    MemoryByteSource source(Bytes.Bytes(), Bytes.Length());
    return LocatePayloadSection(source, s);
  }
};

// Letter case counts and a longer name that merely begins with ".setup" is not taken. An image of
// three sections is refused for its count even though it has a ".setup".
TEST(PayloadSection, FoundOnlyByItsExactName) {
  struct Case {
    std::vector<const char*> Names;
    int Expected;
    int32_t Index;
  } cases[] = {
      {{".text", ".rdata", ".data", ".setup"}, kCorruptNone, 3},
      {{".text", ".setup", ".data", ".rsrc"}, kCorruptNone, 1},
      {{".text", ".rdata", ".data", ".SETUP"}, kNoPayloadSection, 0},
      {{".text", ".rdata", ".data", ".setupx"}, kNoPayloadSection, 0},
      {{".text", ".data", ".setup"}, kCorruptSectionCount, 0},
  };
  for (const Case& c : cases) {
    PeImage image(c.Names);
    PayloadSection s;
    // An ASSERT, because the fields of the section are read below only when locating it succeeded.
    ASSERT_EQ(image.Locate(s), c.Expected) << c.Names.back();
    if (c.Expected == kCorruptNone) {
      EXPECT_EQ(s.SectionIndex, c.Index);
      // Index 3 gives offset 512 * 4 = 2048 and address 0x4000; the first 512 bytes of the file
      // belong to the headers.
      EXPECT_EQ(s.RawOffset, 512u * (c.Index + 1));
      EXPECT_EQ(s.VirtualAddress, 0x1000u * (c.Index + 1));
    }
  }
}

// The raw offsets are changed in the fourth slot, that of ".setup", at 376 + 120 + 20 = 516. An
// offset of zero has its own code, apart from one beyond the 2560 bytes of the image, such as 1 <<
// 20.
TEST(PayloadSection, DamagedHeadersRaiseTheirCodes) {
  struct Case {
    const char* What;
    void (*Break)(lk::String&);
    int Expected;
  } cases[] = {
      {"PE offset 63", [](lk::String& b) { b.SetWord16At(60, 63); }, kCorruptPeOffset},
      {"PE offset 4097", [](lk::String& b) { b.SetWord16At(60, 4097); }, kCorruptPeOffset},
      {"100 sections", [](lk::String& b) { b.SetWord16At(PeImage::kPe + 6, 100); }, kCorruptSectionCount},
      {"raw offset 0", [](lk::String& b) { b.SetDword32At(PeImage::kTable + 3 * 40 + 20, 0); }, kCorruptSectionOffsetZero},
      {"raw offset past the end", [](lk::String& b) { b.SetDword32At(PeImage::kTable + 3 * 40 + 20, 1 << 20); }, kCorruptSectionSeek},
  };
  for (const Case& c : cases) {
    PeImage image({".text", ".rdata", ".data", ".setup"});
    c.Break(image.Bytes);
    PayloadSection s;
    EXPECT_EQ(image.Locate(s), c.Expected) << c.What;
  }
  // Two bytes end long before the PE offset at 60, which is reported like an offset out of range.
  lk::String tiny("MZ", 2);
  MemoryByteSource source(tiny.Bytes(), tiny.Length());
  PayloadSection s;
  EXPECT_EQ(LocatePayloadSection(source, s), kCorruptPeOffset);
}

// With the payload last nothing has to move: the image is cut from 2560 to 2048 bytes. The header
// must follow, with one section fewer and 512 bytes less in both the initialised data and the
// image size.
TEST(UninstallerImage, DropsTheLastSection) {
  PeImage image({".text", ".rdata", ".data", ".setup"});
  PayloadSection s;
  ASSERT_EQ(image.Locate(s), kCorruptNone);
  MemoryByteSource source(image.Bytes.Bytes(), image.Bytes.Length());
  lk::String out;
  int64_t size = 0;
  ASSERT_EQ(BuildUninstallerImage(source, s, false, 0, true, out, size), kCorruptNone);
  EXPECT_EQ(size, 2048);
  EXPECT_EQ(out.Length(), 2048);
  EXPECT_EQ(out.Word16At(PeImage::kPe + 6), 3);
  EXPECT_EQ(out.Dword32At(PeImage::kPe + 32), 3 * 512);
  EXPECT_EQ(out.Dword32At(PeImage::kPe + 80), 0x6000 - 512);
  EXPECT_EQ(out.At(PeImage::kTable + 3 * 40), 0);  // the payload's slot is cleared
}

// The image has 2560 + 100 bytes and loses 512 from its middle. All that lies behind the payload,
// the trailing bytes included, moves down by that amount, and the raw offsets in the table must
// move with it.
TEST(UninstallerImage, MovesTheSectionsBehindThePayload) {
  PeImage image({".text", ".setup", ".data", ".rsrc"}, 100);
  PayloadSection s;
  ASSERT_EQ(image.Locate(s), kCorruptNone);
  MemoryByteSource source(image.Bytes.Bytes(), image.Bytes.Length());
  lk::String out;
  int64_t size = 0;
  ASSERT_EQ(BuildUninstallerImage(source, s, false, 0, true, out, size), kCorruptNone);
  EXPECT_EQ(size, image.Bytes.Length() - 512);
  // ".data" and ".rsrc" moved down one slot and point at their moved data.
  EXPECT_EQ(std::string(out.c_str() + PeImage::kTable + 40), ".data");
  // The data of ".data" began at 1536, the third section's place, and now begins at 1536 - 512 =
  // 1024. Its first byte, 'C', proves that the bytes moved and not just the table entry.
  EXPECT_EQ(out.Dword32At(PeImage::kTable + 40 + 20), 1024);
  EXPECT_EQ(out.At(1024), 'C');
  EXPECT_EQ(std::string(out.c_str() + PeImage::kTable + 80), ".rsrc");
  EXPECT_EQ(out.Dword32At(PeImage::kTable + 80 + 20), 1536);
  EXPECT_EQ(out.At(1536), 'D');
  EXPECT_EQ(out.At(out.Length() - 1), 'T');
}

TEST(UninstallerImage, ImageChecksumStartsBehindTheChecksumField) {
  PeImage image({".text", ".rdata", ".data", ".setup"});
  PayloadSection s;
  ASSERT_EQ(image.Locate(s), kCorruptNone);
  // The 2048 bytes in front of ".setup". The sum therefore leaves out the payload itself, and it
  // begins at 128 + 92 = 220, just behind the four bytes of the PE checksum.
  const lk::String head(image.Bytes.Data(), 2048);
  const uint32_t sum = lk::ChecksumRange(head, PeImage::kPe + 92, lk::kToEnd);
  MemoryByteSource source(image.Bytes.Bytes(), image.Bytes.Length());
  lk::String out;
  int64_t size = 0;
  // The third argument turns the comparison with the sum on, and the fifth asks for the image to
  // be built. With the fifth false the output stays empty and the size is that of the source.
  EXPECT_EQ(BuildUninstallerImage(source, s, true, sum, false, out, size), kCorruptNone);
  EXPECT_EQ(size, image.Bytes.Length());
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(BuildUninstallerImage(source, s, true, sum + 1, false, out, size), kCorruptImageChecksum);
  // The same wrong sum passes once the comparison is turned off.
  EXPECT_EQ(BuildUninstallerImage(source, s, false, sum + 1, false, out, size), kCorruptNone);
  // The PE checksum field itself is not covered.
  image.Bytes.SetDword32At(PeImage::kPe + 88, 12345);
  // The section found earlier still holds, since the changed bytes 216 to 219 lie outside the
  // section table.
  MemoryByteSource changed(image.Bytes.Bytes(), image.Bytes.Length());
  EXPECT_EQ(BuildUninstallerImage(changed, s, true, sum, false, out, size), kCorruptNone);
}

TEST(ArchiveBytes, AmountAndChecksum) {
  const lk::String archive("archive bytes");
  PayloadHeader h;
  h.ArchiveSize = archive.Length();
  h.ArchiveChecksum = lk::Checksum(archive);
  EXPECT_EQ(CheckArchiveBytes(archive.Bytes(), archive.Length(), h), kCorruptNone);
  // A missing byte is reported as a wrong amount, not as a wrong checksum, so a short read can be
  // told from damaged bytes.
  EXPECT_EQ(CheckArchiveBytes(archive.Bytes(), archive.Length() - 1, h), kCorruptArchiveAmount);
  h.ArchiveChecksum ^= 1;
  EXPECT_EQ(CheckArchiveBytes(archive.Bytes(), archive.Length(), h), kCorruptArchiveChecksum);
}

}  // namespace
}  // namespace sea
