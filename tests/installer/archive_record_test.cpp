/*
 * Tests the archive format at two levels: the bytes of a single entry record, and the checksummed
 * blocks that carry a run of records. The record tests write a sample entry, read it back with the
 * data size passed in separately, then damage the bytes and compare the returned code. The block
 * tests build archives by hand: records are framed with their lengths and wrapped into blocks, raw
 * or compressed. They are read through ArchiveStream in the order Begin, one Next per entry,
 * Finish. That layer does not look inside a record, so plain words serve as contents.
 */
#include "installer/ArchiveRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/Checksum.h"
#include "core/compress/BlockEncoder.h"
#include "installer/ArchiveStream.h"
#include "installer/PayloadFormat.h"

namespace sea {
namespace {

// The entry only points at the bytes of `data`, so the caller's string must outlive it. The
// optional fields are filled in for every type, which lets a test see which of them the writer
// drops.
ArchiveEntry SampleEntry(uint32_t type, uint32_t flags, const lk::String& data) {
  ArchiveEntry e;
  e.Name = "sub\\file.dll";
  e.Type = type;
  e.Flags = flags;
  e.Attributes = 0x21;
  e.Stamp = {2023, 12, 31, 23, 59, 58};
  e.Text1 = "1.2.3.4";
  e.Text2 = "icon.ico";
  e.Text3 = "-args";
  e.Destination = "%InstallDir%\\bin\\";
  e.Text4 = "%InstallDir%";
  e.UiLevel = 5;
  e.Data = data.Bytes();
  e.DataSize = data.Length();
  return e;
}

lk::String Record(const ArchiveEntry& e) {
  lk::String out;
  EXPECT_TRUE(WriteArchiveEntry(e, out));
  return out;
}

TEST(ArchiveRecord, RoundTripByTypeAndFlags) {
  // The optional fields: the icon text only with flag bit 0 or 1, the UI
  // level only for MSI packages.
  struct Case {
    uint32_t Type;
    uint32_t Flags;
    bool IconStored;
    bool UiLevelStored;
  } cases[] = {
      {kEntryPlainFile, 0, false, false},
      {kEntryPlainFile, kEntryDesktopShortcut, true, false},
      {kEntryStartupProgram, kEntryStartMenuShortcut | kEntryPermanent, true, false},
      {kEntryMsiPackage, 0, false, true},
      {kEntryVersionedFile, 0x10, false, false},
  };
  // The explicit length keeps the embedded zero: a record's data is counted, not zero-terminated.
  const lk::String data("MZ\0\x90payload", 11);
  for (const Case& c : cases) {
    const lk::String record = Record(SampleEntry(c.Type, c.Flags, data));
    ArchiveEntry back;
    ASSERT_EQ(ReadArchiveEntry(record.Bytes(), record.Length(), data.Length(), back), kCorruptNone);
    EXPECT_TRUE(back.Name == "sub\\file.dll");
    EXPECT_EQ(back.Type, c.Type);
    // The flags come back whole even where they select no optional field, as 0x10 does in the last
    // case.
    EXPECT_EQ(back.Flags, c.Flags);
    EXPECT_EQ(back.Attributes, 0x21u);
    EXPECT_EQ(back.Stamp, (StampRecord{2023, 12, 31, 23, 59, 58}));
    EXPECT_TRUE(back.Text2 == (c.IconStored ? "icon.ico" : ""));
    // The sample always sets 5, so a 0 here shows that the level was not stored.
    EXPECT_EQ(back.UiLevel, c.UiLevelStored ? 5u : 0u);
    EXPECT_TRUE(back.Destination == "%InstallDir%\\bin\\");
    // Must stop the test on a mismatch, because the comparison below reads data.Length() bytes
    // from back.Data.
    ASSERT_EQ(back.DataSize, data.Length());
    EXPECT_EQ(std::memcmp(back.Data, data.Data(), data.Length()), 0);
    EXPECT_GE(back.Data, record.Bytes());  // data is not copied
  }
}

TEST(ArchiveRecord, DamagedRecordsRaiseTheirCodes) {
  const lk::String data("abcdef", 6);
  const lk::String good = Record(SampleEntry(kEntryPlainFile, 0, data));
  lk::String empty = good;
  empty.RemoveRange(0, 12);  // drop "sub\file.dll", keep its terminator
  lk::String badSum = good;
  badSum.SetAt(badSum.Length() - 1, static_cast<uint8_t>(badSum.At(badSum.Length() - 1) ^ 1));
  lk::String badData = good;
  // The last four bytes are the checksum, so this position is the final data byte: "abcdef"
  // becomes "abcdeX".
  badData.SetAt(badData.Length() - 5, 'X');
  struct Case {
    const char* What;
    lk::String Bytes;
    // The data size is an argument of the reader, not taken from the record, so an intact record
    // can still fail through this value alone.
    int32_t Size;
    int Expected;
  } cases[] = {
      {"good", good, 6, kCorruptNone},
      {"empty name", empty, 6, kCorruptEntryName},
      {"negative size", good, -1, kCorruptEntrySizeNegative},
      {"size above the limit", good, kEntrySizeLimit + 1, kCorruptEntrySizeTooLarge},
      {"size larger than the record", good, 7, kCorruptEntryTruncated},
      {"checksum field changed", badSum, 6, kCorruptEntryChecksum},
      {"data changed", badData, 6, kCorruptEntryChecksum},
      {"no name terminator", lk::String("abc", 3), 0, kCorruptEntryTruncated},
  };
  for (const Case& c : cases) {
    ArchiveEntry back;
    EXPECT_EQ(ReadArchiveEntry(c.Bytes.Bytes(), c.Bytes.Length(), c.Size, back), c.Expected) << c.What;
  }
  // Every proper prefix must be refused, from no bytes at all up to one byte short; the full
  // length is the "good" case above.
  for (int32_t cut = 0; cut < good.Length(); ++cut) {
    ArchiveEntry back;
    EXPECT_NE(ReadArchiveEntry(good.Bytes(), cut, 6, back), kCorruptNone) << cut;
  }
}

TEST(ArchiveRecord, WriterRefusesUnreadableRecords) {
  const lk::String data("x", 1);
  ArchiveEntry noName = SampleEntry(kEntryPlainFile, 0, data);
  noName.Name.Clear();
  ArchiveEntry zeroInText = SampleEntry(kEntryPlainFile, 0, data);
  // Texts end at a zero byte in the record, so this one could not be read back as the same three
  // bytes.
  zeroInText.Text3 = lk::String("a\0b", 3);
  lk::String out;
  EXPECT_FALSE(WriteArchiveEntry(noName, out));
  EXPECT_FALSE(WriteArchiveEntry(zeroInText, out));
  // A refused entry must leave nothing behind in the output.
  EXPECT_TRUE(out.IsEmpty());
}

// ---- the block layer ----

void AppendU32(lk::String& out, uint32_t v) {
  // Low byte first: 0x01020304 becomes 04 03 02 01.
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  out.Append(b, 4);
}

// Puts a four-byte length before each record; an empty record is just four zero bytes.
lk::String Framed(const std::vector<lk::String>& records) {
  lk::String stream;
  for (const lk::String& r : records) {
    AppendU32(stream, static_cast<uint32_t>(r.Length()));
    stream.Append(r);
  }
  return stream;
}

// One archive block around the given decoded bytes.
lk::String Block(const lk::String& decoded, bool compress) {
  lk::String stored = decoded;
  if (compress) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(lk::compress::CompressBlock(decoded.Data(), decoded.Length(), 5, out));
    stored.Assign(out.data(), static_cast<int32_t>(out.size()));
  }
  lk::String block;
  AppendU32(block, static_cast<uint32_t>(stored.Length()));
  // Taken over the stored bytes, after any compression, so a reader can check a block before
  // decoding it.
  AppendU32(block, lk::Checksum(stored));
  block.Append(stored);
  return block;
}

struct StreamResult {
  std::vector<lk::String> Records;
  int Code = kCorruptNone;
};

// Stops at the first failing code and keeps the records read so far. Finish runs only when all the
// requested entries were read, and reports anything left over.
StreamResult ReadAll(const lk::String& archive, int entries, bool compressed, bool verify) {
  ArchiveStream stream;
  stream.Begin(archive.Bytes(), archive.Length(), compressed, verify);
  StreamResult result;
  for (int i = 0; i < entries; ++i) {
    lk::String record;
    result.Code = stream.Next(record);
    if (result.Code != kCorruptNone) return result;
    result.Records.push_back(record);
  }
  result.Code = stream.Finish();
  return result;
}

TEST(ArchiveStream, RecordsComeBackAcrossBlocks) {
  const std::vector<lk::String> records = {"first record", lk::String(), "third, which spans the block border"};
  const lk::String stream = Framed(records);
  // Split inside the third record's contents: its length stays in block one.
  const int32_t split = stream.Length() - 10;
  for (bool compress : {false, true}) {
    lk::String archive = Block(lk::String(stream.Data(), split), compress);
    archive.Append(Block(lk::String(stream.Data() + split, stream.Length() - split), compress));
    const StreamResult r = ReadAll(archive, 3, compress, true);
    ASSERT_EQ(r.Code, kCorruptNone) << compress;
    ASSERT_EQ(r.Records.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(r.Records[i] == records[i]) << i;
  }
}

TEST(ArchiveStream, DamagedArchivesRaiseTheirCodes) {
  const lk::String decoded = Framed({"alpha", "beta"});
  const lk::String good = Block(decoded, false);
  lk::String badSum = good;
  // Byte 4 is the first byte of the checksum field, after the four-byte stored size.
  badSum.SetAt(4, static_cast<uint8_t>(badSum.At(4) ^ 0xFF));
  lk::String zeroBlock = good;
  AppendU32(zeroBlock, 0);
  AppendU32(zeroBlock, 0);
  lk::String tooLarge = good;
  // The header takes 8 bytes, so Length() - 7 claims one byte more than follows it: 18 instead of
  // 17.
  tooLarge.SetDword32At(0, good.Length() - 7);
  lk::String notCompressed = Block(decoded, false);
  struct Case {
    const char* What;
    lk::String Archive;
    int Entries;
    bool Compressed;
    bool Verify;
    int Expected;
  } cases[] = {
      {"good", good, 2, false, true, kCorruptNone},
      {"checksum differs", badSum, 2, false, true, kCorruptBlockChecksum},
      {"checksum differs, not verified", badSum, 2, false, false, kCorruptNone},
      {"extra zero-length block", zeroBlock, 2, false, true, kCorruptArchiveLeft},
      {"zero-length block needed", zeroBlock, 3, false, true, kCorruptBlockSize},
      {"block larger than the archive", tooLarge, 2, false, true, kCorruptBlockTooLarge},
      {"raw data taken as compressed", notCompressed, 2, true, true, kCorruptBlockDecode},
      {"fewer entries than records", good, 1, false, true, kCorruptDecodedLeft},
      {"more entries than records", good, 3, false, true, kCorruptBlockTooLarge},
  };
  // The same bytes can give different codes depending on the entry count: the extra empty block is
  // leftover archive after two entries but a bad block size when a third is asked for. With one
  // entry, "beta" stays behind in the decoded block.
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.Archive, c.Entries, c.Compressed, c.Verify).Code, c.Expected) << c.What;
}

}  // namespace
}  // namespace sea
