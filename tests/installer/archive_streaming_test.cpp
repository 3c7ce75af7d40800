// Entries read from the archive stream field by field and piece by piece:
// the data comes back intact across block borders, a compressed archive
// holds about one decoded block at a time, a raw one about kRawAhead bytes,
// every archive byte is read once from the source, skipped entries are
// passed over, and damage keeps its codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <tuple>
#include <string>
#include <vector>

#include "core/Checksum.h"
#include "core/compress/BlockEncoder.h"
#include "installer/ArchiveRecord.h"
#include "installer/ArchiveStream.h"
#include "installer/BlockPrefetch.h"
#include "installer/EntryData.h"
#include "installer/PayloadFormat.h"

namespace sea {
namespace {

TEST(RunningChecksum, EqualsTheWholeChecksumForEverySplit) {
  // Bytes above 0x7F count as signed values in the tail, so they are mixed in.
  std::string bytes;
  for (int i = 0; i < 23; ++i) bytes.push_back(static_cast<char>(i * 37 + 0x80));
  for (size_t length = 0; length <= bytes.size(); ++length) {
    const uint32_t whole = lk::Checksum(bytes.data(), static_cast<int32_t>(length));
    for (size_t piece = 1; piece <= 6; ++piece) {
      RunningChecksum sum;
      for (size_t at = 0; at < length; at += piece)
        sum.Add(bytes.data() + at, static_cast<int32_t>(std::min(piece, length - at)));
      EXPECT_EQ(sum.Value(), whole) << "length " << length << ", pieces of " << piece;
    }
  }
}

void AppendU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

std::string Data(size_t size, uint32_t seed) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    data[i] = static_cast<char>(seed >> 16);
  }
  return data;
}

struct TestEntry {
  std::string Name;
  std::string Data;
};

std::string Record(const TestEntry& e) {
  ArchiveEntry entry;
  entry.Name = lk::String(e.Name.data(), static_cast<int32_t>(e.Name.size()));
  entry.Data = reinterpret_cast<const uint8_t*>(e.Data.data());
  entry.DataSize = static_cast<int32_t>(e.Data.size());
  lk::String out;
  EXPECT_TRUE(WriteArchiveEntry(entry, out));
  return std::string(out.Data(), static_cast<size_t>(out.Length()));
}

// The archive of the entries in blocks of at most blockSize decoded bytes,
// each border moved in front of a length field it would split.
std::string Archive(const std::vector<TestEntry>& entries, size_t blockSize, bool compress) {
  std::string stream;
  std::vector<size_t> starts;
  for (const TestEntry& e : entries) {
    starts.push_back(stream.size());
    const std::string r = Record(e);
    AppendU32(stream, static_cast<uint32_t>(r.size()));
    stream += r;
  }
  std::string archive;
  for (size_t at = 0; at < stream.size();) {
    size_t end = std::min(stream.size(), at + blockSize);
    for (size_t s : starts)
      if (s > at && s < end && s + 4 > end) end = s;
    std::string stored = stream.substr(at, end - at);
    if (compress) {
      std::vector<uint8_t> out;
      EXPECT_TRUE(lk::compress::CompressBlock(stored.data(), static_cast<int32_t>(stored.size()), 5, out));
      stored.assign(out.begin(), out.end());
    }
    AppendU32(archive, static_cast<uint32_t>(stored.size()));
    AppendU32(archive, lk::Checksum(stored.data(), static_cast<int32_t>(stored.size())));
    archive += stored;
    at = end;
  }
  return archive;
}

struct Walk {
  int Code = kCorruptNone;
  std::vector<std::string> Data;  // empty for skipped entries
  std::vector<bool> Streamed;
  int64_t MostDecoded = 0;        // the most decoded bytes held while pieces were read
  int64_t BytesRead = 0;          // archive bytes read from the source
};

// The archive behind a few bytes of something else, as in the installer's
// file; counts what is read (the decoders read from their threads) and can
// fail from a given offset on.
class ArchiveFile : public ByteSource {
 public:
  static constexpr int64_t kStart = 7;
  explicit ArchiveFile(const std::string& archive) : bytes_(std::string(kStart, 'x') + archive) {}
  int64_t Length() override { return static_cast<int64_t>(bytes_.size()); }
  bool ReadAt(int64_t offset, void* buffer, int32_t n) override {
    if (offset < kStart || n < 0 || offset + n > Length() || offset + n > failFrom_) return false;
    std::copy_n(bytes_.data() + offset, n, static_cast<char*>(buffer));
    read_ += n;
    return true;
  }
  int64_t Read() const { return read_; }
  void FailFrom(int64_t archiveOffset) { failFrom_ = archiveOffset < INT64_MAX - kStart ? kStart + archiveOffset : INT64_MAX; }

 private:
  std::string bytes_;
  std::atomic<int64_t> read_{0};
  int64_t failFrom_ = INT64_MAX;
};

// Reads every entry the way the installer does; entries whose bit is set in
// `skip` are passed over without reading their data.
Walk WalkFile(ArchiveFile& file, int32_t amount, const std::vector<size_t>& sizes, bool compressed, uint32_t skip) {
  ArchiveStream stream;
  stream.Begin(file, ArchiveFile::kStart, amount, compressed, true);
  Walk walk;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if ((walk.Code = stream.OpenRecord())) return walk;
    ArchiveEntry entry;
    if ((walk.Code = ReadArchiveEntryHeader(stream, static_cast<int32_t>(sizes[i]), entry))) return walk;
    RecordData data(stream, entry.DataSize);
    if ((walk.Code = data.Prepare())) return walk;
    walk.Streamed.push_back(data.Streamed());
    std::string got;
    if (!(skip & (1u << i))) {
      for (;;) {
        const uint8_t* piece = nullptr;
        int32_t length = 0;
        if ((walk.Code = data.Next(piece, length))) return walk;
        if (length == 0) break;
        walk.MostDecoded = std::max(walk.MostDecoded, stream.RecordQueued());
        got.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(length));
      }
      if ((walk.Code = data.End())) return walk;
    }
    walk.Data.push_back(got);
    if ((walk.Code = data.Finish())) return walk;
  }
  walk.Code = stream.Finish();
  return walk;
}

size_t BlockCount(const std::string& archive) {
  size_t count = 0;
  for (size_t at = 0; at + 8 <= archive.size(); ++count) {
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= uint32_t{static_cast<uint8_t>(archive[at + i])} << (8 * i);
    at += 8 + stored;
  }
  return count;
}

Walk WalkArchive(const std::string& archive, const std::vector<size_t>& sizes, bool compressed, uint32_t skip = 0,
                 int64_t failFrom = INT64_MAX) {
  ArchiveFile file(archive);
  file.FailFrom(failFrom);
  Walk walk = WalkFile(file, static_cast<int32_t>(archive.size()), sizes, compressed, skip);
  walk.BytesRead = file.Read();
  return walk;
}

TEST(ArchiveStreaming, LargeEntriesComeBackIntactInBoundedMemory) {
  const std::vector<TestEntry> entries = {{"small.txt", "tiny"},
                                          {"big.bin", Data(200000, 7)},
                                          {std::string(3000, 'n'), Data(50, 9)},  // a name across a border
                                          {"empty", ""}};
  const std::vector<size_t> sizes = {4, 200000, 50, 0};
  constexpr size_t kBlock = 16384;
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "raw");
    const std::string archive = Archive(entries, kBlock, compress);
    const Walk walk = WalkArchive(archive, sizes, compress);
    ASSERT_EQ(walk.Code, kCorruptNone);
    ASSERT_EQ(walk.Data.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_TRUE(walk.Data[i] == entries[i].Data) << i;
    // Every stored block is read once; the decoders ahead read a block's
    // headers (16 bytes) again when they look at it.
    EXPECT_GE(walk.BytesRead, static_cast<int64_t>(archive.size()));
    EXPECT_LE(walk.BytesRead, static_cast<int64_t>(archive.size() + 32 * BlockCount(archive)));
    if (compress) {
      // The big entry is streamed, and never more than one block is decoded.
      EXPECT_TRUE(walk.Streamed[1]);
      EXPECT_FALSE(walk.Streamed[0]);
      EXPECT_LE(walk.MostDecoded, static_cast<int64_t>(kBlock));
    } else {
      // A record below kRawAhead is read whole before use: its blocks'
      // and its data's checksums are checked first, and it can be
      // delivered again.
      for (bool streamed : walk.Streamed) EXPECT_FALSE(streamed);
    }
  }
}

TEST(ArchiveStreaming, LargeRawRecordIsStreamedWithinTheReadAhead) {
  constexpr size_t kBlock = 1 << 20;
  const size_t size = static_cast<size_t>(ArchiveStream::kRawAhead) + 3 * kBlock;
  const std::vector<TestEntry> entries = {{"big.bin", Data(size, 5)}, {"after", "end"}};
  const std::string archive = Archive(entries, kBlock, false);
  const Walk walk = WalkArchive(archive, {size, 3}, false);
  ASSERT_EQ(walk.Code, kCorruptNone);
  EXPECT_TRUE(walk.Data[0] == entries[0].Data);
  EXPECT_TRUE(walk.Streamed[0]);
  EXPECT_FALSE(walk.Streamed[1]);
  EXPECT_LE(walk.MostDecoded, ArchiveStream::kRawAhead + static_cast<int64_t>(kBlock));
  EXPECT_EQ(walk.BytesRead, static_cast<int64_t>(archive.size()));
}

TEST(ArchiveStreaming, FailedReadOfTheSourceStopsTheWalk) {
  // A read that fails anywhere (a block header, a raw block, a stored
  // block of the reader or of the decoders ahead) ends the walk with 35.
  const std::vector<TestEntry> entries = {{"a", Data(40000, 1)}, {"b", Data(40000, 2)}};
  for (bool compress : {false, true}) {
    const std::string archive = Archive(entries, 8192, compress);
    for (int64_t at : {int64_t{0}, int64_t{4}, int64_t{20}, static_cast<int64_t>(archive.size() / 2),
                       static_cast<int64_t>(archive.size()) - 1}) {
      const Walk walk = WalkArchive(archive, {40000, 40000}, compress, 0, at);
      EXPECT_EQ(walk.Code, kCorruptImageRead) << compress << " at " << at;
    }
  }
}

TEST(ArchiveStreaming, SkippedEntriesArePassedOverAndChecked) {
  const std::vector<TestEntry> entries = {{"a", Data(70000, 1)}, {"b", Data(30000, 2)}, {"c", "last"}};
  const std::vector<size_t> sizes = {70000, 30000, 4};
  for (bool compress : {false, true}) {
    std::string archive = Archive(entries, 8192, compress);
    const Walk walk = WalkArchive(archive, sizes, compress, 0x3);
    ASSERT_EQ(walk.Code, kCorruptNone) << compress;
    EXPECT_TRUE(walk.Data[2] == "last") << compress;
  }
}

TEST(ArchiveStreaming, DamagedDataKeepsItsCode) {
  // A data checksum that differs is found before use when the data is
  // decoded already, after the last piece when it is streamed, and while
  // passing over a skipped entry; block damage in the middle of the data
  // stops the pieces with the block's code.
  const size_t size = 60000;
  TestEntry entry{"big.bin", Data(size, 3)};
  const std::string good = Record(entry);
  std::string badSum = good;
  badSum.back() = static_cast<char>(badSum.back() ^ 1);
  auto archiveOf = [](const std::string& record, bool compress) {
    std::string stream;
    AppendU32(stream, static_cast<uint32_t>(record.size()));
    stream += record;
    std::string archive;
    for (size_t at = 0; at < stream.size(); at += 8192) {
      std::string stored = stream.substr(at, 8192);
      if (compress) {
        std::vector<uint8_t> out;
        EXPECT_TRUE(lk::compress::CompressBlock(stored.data(), static_cast<int32_t>(stored.size()), 5, out));
        stored.assign(out.begin(), out.end());
      }
      AppendU32(archive, static_cast<uint32_t>(stored.size()));
      AppendU32(archive, lk::Checksum(stored.data(), static_cast<int32_t>(stored.size())));
      archive += stored;
    }
    return archive;
  };
  std::string cut = archiveOf(good, true);
  cut.resize(cut.size() / 2);
  std::string badBlock = archiveOf(good, true);
  badBlock[badBlock.size() - 3] ^= 0x55;  // the last block's data: its checksum differs
  struct Case {
    const char* What;
    std::string Archive;
    bool Compressed;
    uint32_t Skip;
    int Expected;
  } cases[] = {
      {"raw, checked before use", archiveOf(badSum, false), false, 0, kCorruptEntryChecksum},
      {"compressed, streamed", archiveOf(badSum, true), true, 0, kCorruptEntryChecksum},
      {"compressed, skipped", archiveOf(badSum, true), true, 1, kCorruptEntryChecksum},
      {"archive cut short", cut, true, 0, kCorruptBlockTooLarge},
      {"bad block in the data", badBlock, true, 0, kCorruptBlockChecksum},
      {"bad block in skipped data", badBlock, true, 1, kCorruptBlockChecksum},
  };
  for (const Case& c : cases) {
    std::string archive = c.Archive;
    EXPECT_EQ(WalkArchive(archive, {size}, c.Compressed, c.Skip).Code, c.Expected) << c.What;
  }
}

TEST(ArchiveStreaming, BlocksThatDecodeToNothingAreSteppedOver) {
  // A compressed block may hold zero decoded bytes; one inside a record's
  // data is passed over.
  const TestEntry entry{"e.bin", Data(40000, 5)};
  std::string stream;
  const std::string record = Record(entry);
  AppendU32(stream, static_cast<uint32_t>(record.size()));
  stream += record;
  std::string archive;
  for (const std::string& part : {stream.substr(0, 100), std::string(), stream.substr(100)}) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(lk::compress::CompressBlock(part.data(), static_cast<int32_t>(part.size()), 5, out));
    AppendU32(archive, static_cast<uint32_t>(out.size()));
    AppendU32(archive, lk::Checksum(out.data(), static_cast<int32_t>(out.size())));
    archive.append(out.begin(), out.end());
  }
  const Walk walk = WalkArchive(archive, {entry.Data.size()}, true);
  ASSERT_EQ(walk.Code, kCorruptNone);
  EXPECT_TRUE(walk.Streamed[0]);
  EXPECT_TRUE(walk.Data[0] == entry.Data);
}

TEST(ArchiveStreaming, HeaderFieldsMatchTheRecordReader) {
  // Every cut of a record yields the same code from the stream as from the
  // record in memory, as long as the archive holds the cut record whole.
  ArchiveEntry e;
  e.Name = "sub\\file.msi";
  e.Type = kEntryMsiPackage;
  e.Flags = kEntryDesktopShortcut;
  e.Text1 = "1.0";
  e.Text2 = "icon";
  e.UiLevel = 3;
  const lk::String data("payload", 7);
  e.Data = data.Bytes();
  e.DataSize = data.Length();
  lk::String record;
  ASSERT_TRUE(WriteArchiveEntry(e, record));
  for (int32_t cut = 0; cut <= record.Length(); ++cut) {
    for (int32_t size : {7, -1, kEntrySizeLimit + 1}) {
      ArchiveEntry fromMemory;
      int expected = ReadArchiveEntry(record.Bytes(), cut, size, fromMemory);
      std::string stream;
      AppendU32(stream, static_cast<uint32_t>(cut));
      stream.append(record.Data(), static_cast<size_t>(cut));
      std::string archive;
      AppendU32(archive, static_cast<uint32_t>(stream.size()));
      AppendU32(archive, lk::Checksum(stream.data(), static_cast<int32_t>(stream.size())));
      archive += stream;
      ArchiveStream s;
      s.Begin(reinterpret_cast<const uint8_t*>(archive.data()), static_cast<int32_t>(archive.size()), false, true);
      ASSERT_EQ(s.OpenRecord(), kCorruptNone);
      ArchiveEntry fromStream;
      int got = ReadArchiveEntryHeader(s, size, fromStream);
      if (got == kCorruptNone) {
        RecordData d(s, fromStream.DataSize);
        got = d.Prepare();
        if (got == kCorruptNone) got = d.Finish();
        if (got == kCorruptNone) {
          EXPECT_TRUE(fromStream.Text2 == "icon" && fromStream.UiLevel == 3u);
        }
      }
      EXPECT_EQ(got, expected) << "cut " << cut << ", size " << size;
    }
  }
}

}  // namespace
}  // namespace sea

namespace sea {
namespace {

// Stands in for giving pages back: the bytes are overwritten, so a reader
// that looked at them again would find them changed.
std::atomic<int64_t> gGivenBack{0};
void PoisonUsedBytes(uint8_t* bytes, int32_t length) {
  std::fill_n(bytes, length, uint8_t{0xA5});
  gGivenBack += length;
}

TEST(ArchiveStreaming, UsedBytesAreGivenBackOnlyBehindTheReader) {
  // Blocks of 3 MiB with entries larger and smaller than a piece: large
  // entries are streamed in pieces of at most kMaxPiece, and what lies
  // behind the reader is handed over while the rest of the block is read.
  std::string text;
  while (text.size() < (5u << 20)) text += "line " + std::to_string(text.size() % 9973) + " of a long text\r\n";
  const std::vector<TestEntry> entries = {{"a.txt", text.substr(0, 2600000)}, {"b.bin", Data(1500000, 3)},
                                          {"c.txt", "small"},                 {"d.txt", text.substr(7, 4000000)},
                                          {"e.bin", Data(70000, 4)}};
  std::vector<size_t> sizes;
  for (const TestEntry& e : entries) sizes.push_back(e.Data.size());
  ArchiveStream::SetUsedBytesHook(&PoisonUsedBytes);
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "raw");
    gGivenBack = 0;
    const std::string archive = Archive(entries, 3u << 20, compress);
    const Walk walk = WalkArchive(archive, sizes, compress);
    ASSERT_EQ(walk.Code, kCorruptNone);
    ASSERT_EQ(walk.Data.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_TRUE(walk.Data[i] == entries[i].Data) << i;
    EXPECT_GT(gGivenBack.load(), int64_t{4} << 20);
  }
  ArchiveStream::SetUsedBytesHook(nullptr);
}

TEST(ArchiveStreaming, BlocksDecodedAheadKeepTheirOrderAndTheirCodes) {
  // Range-coded blocks of text, decoded ahead on worker threads: the
  // entries come back in order, and damage in a later block stops the walk
  // with that block's code only when the reader reaches it.
  std::vector<TestEntry> entries;
  std::vector<size_t> sizes;
  for (int i = 0; i < 12; ++i) {
    std::string text;
    while (text.size() < 9000u + i * 500u) text += "line " + std::to_string(text.size() * (i + 3)) + " of a text\r\n";
    entries.push_back({"file" + std::to_string(i) + ".txt", text});
    sizes.push_back(text.size());
  }
  std::string stream;
  for (const TestEntry& e : entries) {
    const std::string r = Record(e);
    AppendU32(stream, static_cast<uint32_t>(r.size()));
    stream += r;
  }
  // One block per record, so each entry's data is one whole block.
  std::vector<size_t> blockStarts;
  std::string archive;
  for (size_t at = 0; at < stream.size();) {
    const size_t length = 4 + (uint32_t{uint8_t(stream[at])} | uint32_t{uint8_t(stream[at + 1])} << 8 |
                               uint32_t{uint8_t(stream[at + 2])} << 16);
    std::vector<uint8_t> out;
    EXPECT_TRUE(lk::compress::CompressBlock(stream.data() + at, static_cast<int32_t>(length),
                                            lk::compress::kLevelMax, out));
    blockStarts.push_back(archive.size());
    AppendU32(archive, static_cast<uint32_t>(out.size()));
    AppendU32(archive, lk::Checksum(out.data(), static_cast<int32_t>(out.size())));
    archive.append(out.begin(), out.end());
    at += length;
  }
  ASSERT_EQ(blockStarts.size(), entries.size());
  const Walk walk = WalkArchive(archive, sizes, true);
  ASSERT_EQ(walk.Code, kCorruptNone);
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_TRUE(walk.Data[i] == entries[i].Data) << i;

  // The ninth block's stream damaged, its checksum made to match: a decode
  // failure; only its checksum damaged: a checksum failure.
  std::string undecodable = archive;
  const size_t ninth = blockStarts[8];
  undecodable[ninth + 8 + 20] ^= 0x5A;
  const uint32_t stored = uint8_t(archive[ninth]) | uint8_t(archive[ninth + 1]) << 8 | uint8_t(archive[ninth + 2]) << 16;
  const uint32_t sum = lk::Checksum(undecodable.data() + ninth + 8, static_cast<int32_t>(stored));
  for (int b = 0; b < 4; ++b) undecodable[ninth + 4 + b] = static_cast<char>(sum >> (8 * b));
  std::string badSum = archive;
  badSum[ninth + 4] ^= 1;
  for (const auto& [what, damaged, code] :
       {std::tuple{"undecodable", undecodable, kCorruptBlockDecode},
        std::tuple{"checksum", badSum, kCorruptBlockChecksum}}) {
    const Walk bad = WalkArchive(damaged, sizes, true);
    EXPECT_EQ(bad.Code, code) << what;
    ASSERT_GE(bad.Data.size(), 8u) << what;
    for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(bad.Data[i] == entries[i].Data) << what << " " << i;
  }
}

TEST(ArchiveStreaming, StoredBytesReadInPiecesDecodeAsWhenReadWhole) {
  // A bit-stream block of text and random bytes whose stored bytes span
  // thousands of windows: intact it decodes to the same bytes, and damage in
  // its last window (a flipped byte with the checksum left or made to
  // match, a cut end, a read that fails) gives the code of the block read
  // whole. One output string serves every case, so each decode after the
  // first goes into the buffer of the one before, damaged ones included.
  std::string data = Data(150000, 9);
  while (data.size() < 400000) data += "line " + std::to_string(data.size() % 7919) + " of a text\r\n";
  std::vector<uint8_t> compressed;
  ASSERT_TRUE(lk::compress::CompressBlock(data.data(), static_cast<int32_t>(data.size()), lk::compress::kLevelDefault,
                                          compressed));
  const std::string intact(compressed.begin(), compressed.end());
  ASSERT_GT(intact.size(), 100000u);
  const auto flipNearEnd = [](std::string& b) { b[b.size() - 5] ^= 0x21; };
  const auto cutEnd = [](std::string& b) { b.resize(b.size() - 3); };
  const auto none = [](std::string&) {};
  struct Case {
    const char* what;
    void (*damage)(std::string&);
    bool sumMatches;  // the stored checksum is that of the damaged bytes
    bool failRead;    // the source fails 10 bytes before the block's end
  };
  const Case cases[] = {
      {"intact", none, true, false},          {"flipped, checksum of the intact block", flipNearEnd, false, false},
      {"flipped, checksum matches", flipNearEnd, true, false}, {"cut, checksum matches", cutEnd, true, false},
      {"read fails", none, true, true},        {"intact again", none, true, false},
  };
  lk::String out;
  for (const int32_t windowSize : {64, 1000}) {
    for (const bool verify : {true, false}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", window " + std::to_string(windowSize) + (verify ? ", verified" : ""));
        std::string block = intact;
        c.damage(block);
        const int32_t stored = static_cast<int32_t>(block.size());
        const uint32_t checksum = lk::Checksum((c.sumMatches ? block : intact).data(), stored);
        lk::String whole;
        const int expected = c.failRead ? kCorruptImageRead
                                        : DecodeStoredBlock(reinterpret_cast<const uint8_t*>(block.data()), stored,
                                                            checksum, verify, whole);
        ArchiveFile file(block);
        if (c.failRead) file.FailFrom(stored - 10);
        lk::String window;
        const int code =
            DecodeStoredBlockInPieces(file, ArchiveFile::kStart, stored, checksum, verify, window, windowSize, out);
        EXPECT_EQ(code, expected);
        if (code == kCorruptNone && expected == kCorruptNone) {
          EXPECT_TRUE(out == whole);
          EXPECT_EQ(file.Read(), stored + 8);  // every byte once, and the header looked at first
        }
      }
    }
  }
  EXPECT_TRUE(out == lk::String(data.data(), static_cast<int32_t>(data.size())));
}

}  // namespace
}  // namespace sea
