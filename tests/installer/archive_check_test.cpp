/*
 * Exercises the check that walks a whole archive before its entries are written, together with the
 * digest record and the windowed archive sums. Build turns a few entries into a raw archive plus
 * the sizes and digests to expect, and Check runs the walk over it, so a test can damage one part
 * and leave the rest consistent. Two tests compress the blocks of such an archive, run the check
 * and then read the same bytes through ArchiveStream. Their order matters: blocks the check
 * decoded are held in state shared through BlockPrefetch until the walk takes them.
 */
#include "installer/ArchiveCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Checksum.h"
#include "core/Crc32c.h"
#include "core/compress/BlockEncoder.h"
#include "installer/ArchiveRecord.h"
#include "installer/ArchiveStream.h"
#include "installer/BlockPrefetch.h"
#include "installer/PayloadDigest.h"
#include "installer/PayloadFormat.h"

namespace sea {
namespace {

// The members with defaults come last, so a plain file can be written as just a name and its data.
struct Entry {
  std::string name;
  std::string data;
  uint32_t type = kEntryPlainFile;
  std::string destination;
};

// Puts the lowest byte first whatever the host's byte order: 0x11223344 becomes 44 33 22 11.
void AppendWord(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// A raw archive of one block per record, with the entry sizes and digests.
struct Built {
  // For each entry a size word, a checksum word and the block.
  std::string archive;
  // Sizes of the entries' data alone, without record header or block framing; the check takes one
  // per expected record.
  std::vector<int32_t> sizes;
  // CRC-32C of each entry's data, in the order of the sizes.
  std::vector<uint32_t> digests;
};

// Checksums are computed from whatever data is passed in, so altered data handed to Build yields
// an archive whose checksums all agree. Damage that a checksum should notice has to be made in the
// finished archive instead.
Built Build(const std::vector<Entry>& entries) {
  Built built;
  for (const Entry& e : entries) {
    ArchiveEntry entry;
    entry.Name = lk::String(e.name.data(), static_cast<int32_t>(e.name.size()));
    entry.Type = e.type;
    entry.Destination = lk::String(e.destination.c_str());
    // Only points into the caller's entry, which outlives the record written below.
    entry.Data = reinterpret_cast<const uint8_t*>(e.data.data());
    entry.DataSize = static_cast<int32_t>(e.data.size());
    lk::String record;
    // An ASSERT cannot be used here, because it returns without a value and this function returns
    // one.
    EXPECT_TRUE(WriteArchiveEntry(entry, record));
    std::string block;
    // The record's length is part of the block, so the size and checksum words below cover it too.
    // A record of 100 bytes makes a block of 104 and takes 112 bytes in the archive.
    AppendWord(block, static_cast<uint32_t>(record.Length()));
    block.append(record.c_str(), record.Length());
    AppendWord(built.archive, static_cast<uint32_t>(block.size()));
    AppendWord(built.archive, lk::Checksum(block.data(), static_cast<int32_t>(block.size())));
    built.archive += block;
    built.sizes.push_back(entry.DataSize);
    built.digests.push_back(lk::Crc32c(e.data.data(), static_cast<int64_t>(e.data.size())));
  }
  return built;
}

// Checks an uncompressed archive with the block checksums switched on. Null for the digests leaves
// the digest comparison out, which lets a test show what the checksums alone can see.
int Check(const Built& b, const std::vector<uint32_t>* digests) {
  return CheckArchiveBeforeInstall(reinterpret_cast<const uint8_t*>(b.archive.data()),
                                   static_cast<int32_t>(b.archive.size()), false, true, b.sizes, digests);
}

// The last of three entries carries the case; the two in front are sound,
// so a walk that checks as it writes would have written them already.
TEST(ArchiveCheckTest, RefusesTheLastEntryBeforeAnyIsWritten) {
  struct Case {
    Entry last;
    int code;
  };
  // A destination ending in a backslash is a folder and may climb, as "..\shared\" does, while a
  // stored name or a new file name with a parent step is refused. Device names and stray colons
  // are refused in folders as well. The typed rows show that type 2 passes with a folder but not
  // with an empty destination, and that type 13 is refused with a new name.
  const Case cases[] = {
      {{"bin\\tool.exe", "x"}, kCorruptNone},
      {{"b/0@+", "x"}, kCorruptNone},
      {{"readme.txt", "x", kEntryPlainFile, "readme2.txt"}, kCorruptNone},
      {{"a.dll", "x", kEntryPlainFile, "..\\shared\\"}, kCorruptNone},
      {{"a.dll", "x", kEntryPlainFile, "%InstallDir%\\bin\\"}, kCorruptNone},
      {{"typed.bin", "x", 2, "sub\\"}, kCorruptNone},
      {{"..\\..\\escape1.txt", "x"}, kCorruptStoredName},
      {{"\\windows\\escape2.txt", "x"}, kCorruptStoredName},
      {{"..\\..\\..\\..\\windows\\system32\\planted.dll", "x"}, kCorruptStoredName},
      {{"notes:2024.txt", "x"}, kCorruptStoredName},
      {{"COM1.txt", "x"}, kCorruptStoredName},
      {{"NUL.txt", "x"}, kCorruptStoredName},
      {{"C:\\x.txt", "x"}, kCorruptStoredName},
      {{"ok.txt", "x", kEntryPlainFile, "../up.txt"}, kCorruptStoredName},   // a new name with a parent
      {{"ok.txt", "x", kEntryPlainFile, "CON"}, kCorruptStoredName},
      {{"ok.txt", "x", kEntryPlainFile, "C:\\Apps\\NUL\\"}, kCorruptStoredName},
      {{"ok.txt", "x", kEntryPlainFile, "C:\\Apps\\a:b\\"}, kCorruptStoredName},
      {{"typed.bin", "x", 2, ""}, kCorruptEntryType},
      {{"typed.bin", "x", 13, "renamed.bin"}, kCorruptEntryType},
  };
  for (const Case& c : cases) {
    const Built b = Build({{"one.txt", "first"}, {"two.txt", "second"}, c.last});
    EXPECT_EQ(c.code, Check(b, nullptr)) << c.last.name << " / " << c.last.destination;
    // The digests match the data here, so supplying them must not change which code is reported.
    EXPECT_EQ(c.code, Check(b, &b.digests)) << c.last.name << " / " << c.last.destination;
  }
}

TEST(ArchiveCheckTest, DamageFoundByChecksumsAndDigests) {
  // Four pieces of 4096 bytes: one of "a", one of zeros, one of "b", one of zeros. The zero bytes
  // framing the letters make the edges of both lettered pieces alike.
  const std::string pieces = std::string(4, '\0') + std::string(4088, 'a') + std::string(4, '\0') +
                             std::string(4096, '\0') + std::string(4, '\0') + std::string(4088, 'b') +
                             std::string(4, '\0') + std::string(4096, '\0');
  const Built good = Build({{"one.txt", "first"}, {"pieces.bin", pieces}});
  EXPECT_EQ(kCorruptNone, Check(good, &good.digests));

  // Two 4 KB pieces swapped, the additive checksums fixed up: only the
  // digest sees it.
  std::string swapped = pieces;
  // Both replacements copy from the untouched original and keep the length, so the second still
  // finds its piece at 8192. Moving whole words leaves an additive sum as it was.
  swapped.replace(0, 4096, pieces, 8192, 4096);
  swapped.replace(8192, 4096, pieces, 0, 4096);
  const Built swap = Build({{"one.txt", "first"}, {"pieces.bin", swapped}});
  Built mixed = swap;
  // The swapped archive is judged by the digests of the original data, as if the pieces had
  // changed places after the digests were taken.
  mixed.digests = good.digests;
  EXPECT_EQ(kCorruptNone, Check(mixed, nullptr));
  EXPECT_EQ(kCorruptEntryDigest, Check(mixed, &mixed.digests));

  // A flipped data byte of the last entry: its checksum differs.
  Built flipped = good;
  flipped.archive[flipped.archive.size() - 6] ^= 1;
  EXPECT_EQ(kCorruptBlockChecksum, Check(flipped, nullptr));
  // With the fourth argument false the block checksums are not compared, so the same flipped bit
  // gets as far as the entry's own checksum.
  EXPECT_EQ(kCorruptEntryChecksum,
            CheckArchiveBeforeInstall(reinterpret_cast<const uint8_t*>(flipped.archive.data()),
                                      static_cast<int32_t>(flipped.archive.size()), false, false, flipped.sizes,
                                      nullptr));

  // A wrong size of the first entry is found in the first record.
  Built sized = good;
  sized.sizes[0] += 8;
  EXPECT_NE(kCorruptNone, Check(sized, nullptr));
  // One digest too few.
  Built short_digests = good;
  short_digests.digests.pop_back();
  EXPECT_EQ(kCorruptEntryDigest, Check(short_digests, &short_digests.digests));
  // Records left over, or fewer than announced.
  Built extra = good;
  // The number of sizes sets how many records are expected, so with one size removed the second
  // record remains unread.
  extra.sizes.pop_back();
  EXPECT_EQ(kCorruptArchiveLeft, Check(extra, nullptr));
}

TEST(PayloadDigestTest, RecordRoundTripAndDamage) {
  PayloadDigest digest;
  digest.HeaderDigest = 0x11223344;
  digest.ArchiveDigest = 0x55667788;
  digest.EntryDigests = {1, 2, 3};
  const lk::String record = WritePayloadDigest(digest);
  ASSERT_EQ(36, record.Length());
  PayloadDigest read;
  bool present = false;
  EXPECT_EQ(kCorruptNone, ReadPayloadDigest(record.Bytes(), record.Length(), 3, read, present));
  EXPECT_TRUE(present);
  EXPECT_EQ(digest.HeaderDigest, read.HeaderDigest);
  EXPECT_EQ(digest.ArchiveDigest, read.ArchiveDigest);
  EXPECT_EQ(digest.EntryDigests, read.EntryDigests);
  // Padding behind an older payload: no record, nothing wrong.
  const uint8_t zeros[64] = {};
  // The present flag is still true from the read above, so this also proves that the reader clears
  // it. The 64 bytes are more than the 36 of a record, so it is the content and not the length
  // that rules a record out.
  EXPECT_EQ(kCorruptNone, ReadPayloadDigest(zeros, 64, 3, read, present));
  EXPECT_FALSE(present);
  EXPECT_EQ(kCorruptNone, ReadPayloadDigest(zeros, 0, 3, read, present));
  EXPECT_FALSE(present);
  // Cut short, another entry count, a changed word.
  EXPECT_EQ(kCorruptDigestRecord, ReadPayloadDigest(record.Bytes(), record.Length() - 1, 3, read, present));
  EXPECT_EQ(kCorruptDigestRecord, ReadPayloadDigest(record.Bytes(), record.Length(), 4, read, present));
  // Starts behind the first word and damages one bit in each of the other 32 bytes in turn. Such a
  // record must count as present but corrupt, not as missing, or damage would pass for an older
  // payload.
  for (int32_t at = 4; at < record.Length(); ++at) {
    lk::String damaged = record;
    damaged.Data()[at] ^= 0x40;
    EXPECT_EQ(kCorruptDigestRecord, ReadPayloadDigest(damaged.Bytes(), damaged.Length(), 3, read, present)) << at;
    EXPECT_TRUE(present);
  }
}

}  // namespace
}  // namespace sea

namespace sea {
namespace {

TEST(ArchiveCheckTest, CompressedBlocksDecodedOnceAreKeptForTheInstallationWalk) {
  // Three compressed blocks: the check keeps range-coded ones (as far as
  // the decoders' room goes), the walk after it takes them and frees what
  // is left.
  std::vector<Entry> entries;
  for (int i = 0; i < 3; ++i) {
    std::string text;
    while (text.size() < 20000) text += "entry " + std::to_string(i) + " line " + std::to_string(text.size()) + "\r\n";
    entries.push_back({"file" + std::to_string(i) + ".txt", text});
  }
  const Built raw = Build(entries);
  // The same records, each block compressed.
  auto compressed = [&raw](int level) {
    std::string archive;
    for (size_t at = 0; at < raw.archive.size();) {
      // Three bytes of the size word are enough, since these blocks of about 20 KB stay far below
      // 16 MB.
      const uint32_t stored = uint8_t(raw.archive[at]) | uint8_t(raw.archive[at + 1]) << 8 |
                              uint32_t{uint8_t(raw.archive[at + 2])} << 16;
      std::vector<uint8_t> packed;
      EXPECT_TRUE(lk::compress::CompressBlock(raw.archive.data() + at + 8, static_cast<int32_t>(stored), level, packed));
      AppendWord(archive, static_cast<uint32_t>(packed.size()));
      AppendWord(archive, lk::Checksum(packed.data(), static_cast<int32_t>(packed.size())));
      archive.append(packed.begin(), packed.end());
      // Steps over the two header words and the raw block. The sizes and digests from Build stay
      // valid, because they describe the entry data and not the stored blocks.
      at += 8 + stored;
    }
    return archive;
  };
  // Bit-stream blocks decode again faster than they are worth keeping.
  const std::string fast = compressed(lk::compress::kLevelDefault);
  ASSERT_EQ(CheckArchiveBeforeInstall(reinterpret_cast<const uint8_t*>(fast.data()), static_cast<int32_t>(fast.size()),
                                      true, true, raw.sizes, &raw.digests),
            kCorruptNone);
  EXPECT_EQ(BlockPrefetch::KeptCount(), 0);

  const std::string archive = compressed(lk::compress::kLevelMax);
  const auto* bytes = reinterpret_cast<const uint8_t*>(archive.data());
  const int32_t amount = static_cast<int32_t>(archive.size());
  ASSERT_EQ(CheckArchiveBeforeInstall(bytes, amount, true, true, raw.sizes, &raw.digests), kCorruptNone);
  const int kept = BlockPrefetch::KeptCount();
  // How many blocks are kept depends on the decoders' room, so only the bounds are fixed: at least
  // one, and no more than the three there are.
  EXPECT_GE(kept, 1);
  EXPECT_LE(kept, 3);

  ArchiveStream walk;
  walk.Begin(bytes, amount, true, true);
  for (const Entry& e : entries) {
    lk::String record;
    ASSERT_EQ(walk.Next(record), kCorruptNone);
    // The record holds the name and other fields besides the data, so the data is searched for
    // rather than compared.
    EXPECT_NE(std::string(record.c_str(), record.Length()).find(e.data), std::string::npos);
  }
  // Looked at before Finish, so taking the records alone must have used up the kept blocks.
  EXPECT_EQ(BlockPrefetch::KeptCount(), 0);
  EXPECT_EQ(walk.Finish(), kCorruptNone);

  // A failed check keeps nothing.
  std::string damaged = archive;
  // Hits the last block only. The two before it are sound and may already have been decoded, and
  // they must be dropped as well.
  damaged[damaged.size() - 3] ^= 0x10;
  EXPECT_NE(CheckArchiveBeforeInstall(reinterpret_cast<const uint8_t*>(damaged.data()), amount, true, true,
                                      raw.sizes, &raw.digests),
            kCorruptNone);
  EXPECT_EQ(BlockPrefetch::KeptCount(), 0);
}

TEST(ArchiveCheckTest, KeptBlocksAreNotGivenBackByTheCheck) {
  // Range-coded blocks larger than a piece: the check hands over nothing
  // of a block it keeps (the bytes are overwritten here, as pages given
  // back would be lost), so the walk after it finds them as decoded.
  std::vector<Entry> entries;
  for (int i = 0; i < 2; ++i) {
    std::string text;
    while (text.size() < 3000000) text += "kept " + std::to_string(i) + " row " + std::to_string(text.size() % 997) + "\r\n";
    entries.push_back({"big" + std::to_string(i) + ".txt", text});
  }
  const Built raw = Build(entries);
  std::string archive;
  for (size_t at = 0; at < raw.archive.size();) {
    // Three bytes reach 16777215, enough for these blocks of about 3000000 bytes.
    const uint32_t stored = uint8_t(raw.archive[at]) | uint8_t(raw.archive[at + 1]) << 8 |
                            uint32_t{uint8_t(raw.archive[at + 2])} << 16;
    std::vector<uint8_t> packed;
    EXPECT_TRUE(lk::compress::CompressBlock(raw.archive.data() + at + 8, static_cast<int32_t>(stored),
                                            lk::compress::kLevelMax, packed));
    AppendWord(archive, static_cast<uint32_t>(packed.size()));
    AppendWord(archive, lk::Checksum(packed.data(), static_cast<int32_t>(packed.size())));
    archive.append(packed.begin(), packed.end());
    at += 8 + stored;
  }
  // Static, so that the lambda can count without a capture. The separate assignment resets it when
  // the test runs again in the same process, where the initializer would not.
  static int64_t givenBack = 0;
  givenBack = 0;
  ArchiveStream::SetUsedBytesHook([](uint8_t* bytes, int32_t length) {
    std::fill_n(bytes, length, uint8_t{0xA5});
    givenBack += length;
  });
  const auto* bytes = reinterpret_cast<const uint8_t*>(archive.data());
  const int32_t amount = static_cast<int32_t>(archive.size());
  ASSERT_EQ(CheckArchiveBeforeInstall(bytes, amount, true, true, raw.sizes, &raw.digests), kCorruptNone);
  const int kept = BlockPrefetch::KeptCount();
  EXPECT_GE(kept, 1);
  // Zero shows that the check left the kept blocks alone; a single overwritten byte would also
  // spoil the digests compared below.
  EXPECT_EQ(givenBack, 0);
  ArchiveStream walk;
  walk.Begin(bytes, amount, true, true);
  for (size_t i = 0; i < entries.size(); ++i) {
    ASSERT_EQ(walk.OpenRecord(), kCorruptNone);
    ArchiveEntry entry;
    ASSERT_EQ(ReadArchiveEntryHeader(walk, raw.sizes[i], entry), kCorruptNone);
    // The data comes in pieces, and a length of zero marks its end. Finish has to follow before
    // the next record is opened.
    RecordData data(walk, entry.DataSize);
    ASSERT_EQ(data.Prepare(), kCorruptNone);
    uint32_t digest = 0;
    for (;;) {
      const uint8_t* piece = nullptr;
      int32_t length = 0;
      ASSERT_EQ(data.Next(piece, length), kCorruptNone);
      if (length == 0) break;
      // Passing the previous value on makes the result equal to one pass over the whole data,
      // wherever the pieces are cut.
      digest = lk::Crc32c(piece, length, digest);
    }
    EXPECT_EQ(digest, raw.digests[i]) << i;
    ASSERT_EQ(data.Finish(), kCorruptNone);
  }
  EXPECT_EQ(walk.Finish(), kCorruptNone);
  // The walk gave back the kept blocks it used.
  EXPECT_GT(givenBack, 0);
  // The hook is static and overwrites what it is given, so it must not stay set for later tests.
  ArchiveStream::SetUsedBytesHook(nullptr);
}

TEST(ArchiveSums, WindowedSumsEqualTheWholeArchiveChecks) {
  // Lengths around the window's size and not a multiple of four: the sums
  // carried over the windows must give the one-pass values.
  for (int64_t length : {int64_t{0}, int64_t{3}, int64_t{kSumWindow} - 1, int64_t{kSumWindow},
                         2 * int64_t{kSumWindow} + 3}) {
    // Five bytes in front put the archive at an odd offset, so a sum that ignored the offset would
    // come out wrong.
    std::string file(5 + static_cast<size_t>(length), '\0');
    // The product alone repeats every 256 bytes. The shifted term changes that every 512: byte 0
    // is 0 and byte 512 is 1, so misplaced data is more likely to show.
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 131 + (i >> 9));
    const uint8_t* archive = reinterpret_cast<const uint8_t*>(file.data()) + 5;
    PayloadHeader header;
    header.ArchiveSize = static_cast<int32_t>(length);
    header.ArchiveChecksum = lk::Checksum(archive, header.ArchiveSize);
    const uint32_t digest = lk::Crc32c(archive, length);
    const uint32_t wrong = digest ^ 1;
    MemoryByteSource source(reinterpret_cast<const uint8_t*>(file.data()), static_cast<int64_t>(file.size()));
    SCOPED_TRACE(length);
    ASSERT_EQ(CheckArchiveBytes(archive, length, header), kCorruptNone);
    EXPECT_EQ(CheckArchiveSums(source, 5, length, header, nullptr), kCorruptNone);
    EXPECT_EQ(CheckArchiveSums(source, 5, length, header, &digest), kCorruptNone);
    EXPECT_EQ(CheckArchiveSums(source, 5, length, header, &wrong), kCorruptArchiveDigest);
    // The file lacks that extra byte too, yet the code is the one for the amount: the length is
    // compared with the header before a failed read can be reported.
    EXPECT_EQ(CheckArchiveSums(source, 5, length + 1, header, nullptr), kCorruptArchiveAmount);
    // An empty archive has no byte that could lie past the end, so the cases below need a longer
    // one.
    if (length == 0) continue;
    EXPECT_EQ(CheckArchiveSums(source, 6, length, header, nullptr), kCorruptImageRead);  // runs past the end
    // Done last, because the calls above need the true checksum; the header is built anew for the
    // next length.
    header.ArchiveChecksum ^= 1;
    // The checksum's code comes first when both differ.
    EXPECT_EQ(CheckArchiveSums(source, 5, length, header, &wrong), kCorruptArchiveChecksum);
  }
}

}  // namespace
}  // namespace sea
