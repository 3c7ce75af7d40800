/*
 * Exercises the three byte sources: MemoryStream, a String buffer with one position for reading
 * and writing; BitReader, which walks a byte array bit by bit; and ChunkQueue, which hands out
 * appended blocks in order. Many cases check a failure together with the state it leaves, because
 * the classes differ there: a short MemoryStream read moves to the end, while a failed ChunkQueue
 * read gives its bytes back. Multi-byte numbers are little-endian throughout.
 */
#include "core/Stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ChunkQueue.h"

namespace lk {
namespace {

// Passes the length on, so zero bytes inside the text survive. Literals that contain zeros need an
// explicit length for std::string as well.
String Bytes(const std::string& s) { return String(s.data(), static_cast<int32_t>(s.size())); }

// ---- MemoryStream reading ----

TEST(MemoryStreamTest, ShortReadCopiesZeroFillsAndMovesToTheEnd) {
  MemoryStream stream(Bytes("0123456789"));
  ASSERT_TRUE(stream.SeekAbsolute(6));
  char buffer[10];
  // A filler other than zero makes the zero fill of the missing bytes visible.
  std::memset(buffer, '#', sizeof buffer);
  // Only 10 - 6 = 4 bytes are left. The call fails, yet it delivers those four, clears the other
  // six and leaves the position at 10.
  EXPECT_FALSE(stream.ReadExact(buffer, 10));
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(std::string(buffer + 4, 6), std::string(6, '\0'));
  EXPECT_EQ(stream.Position(), 10);
  EXPECT_FALSE(stream.HasData());
}

TEST(MemoryStreamTest, ReadArgumentsAreChecked) {
  MemoryStream stream(Bytes("abc"));
  char buffer[4] = {};
  // Reading nothing succeeds, whereas a negative count or a null target is refused before the
  // position moves.
  EXPECT_TRUE(stream.ReadExact(buffer, 0));
  EXPECT_FALSE(stream.ReadExact(buffer, -1));
  EXPECT_FALSE(stream.ReadExact(nullptr, 2));
  EXPECT_EQ(stream.Position(), 0);
  // ReadUpTo clips to what is left, so three bytes come out as 2, then 1, then 0.
  EXPECT_EQ(stream.ReadUpTo(buffer, 2), 2);
  EXPECT_EQ(stream.ReadUpTo(buffer, 5), 1);
  EXPECT_EQ(stream.ReadUpTo(buffer, 5), 0);
  EXPECT_EQ(stream.ReadUpTo(nullptr, 5), 0);
}

TEST(MemoryStreamTest, PeeksAndNeighbourBytes) {
  MemoryStream stream(Bytes("\x01\x02\x03"));
  uint8_t b = 0;
  uint16_t w = 0;
  // With too few bytes before the position, the look back gives 0 and does not fail.
  EXPECT_EQ(stream.PreviousByte(), 0);
  EXPECT_EQ(stream.PreviousWord16(), 0);
  EXPECT_TRUE(stream.PeekWord16(w));
  EXPECT_EQ(w, 0x0201);
  ASSERT_TRUE(stream.SeekRelative(2));
  EXPECT_TRUE(stream.PeekByte(b));
  EXPECT_EQ(b, 3);
  EXPECT_FALSE(stream.PeekWord16(w));  // one byte left
  EXPECT_EQ(stream.CurrentByte(), 3);
  EXPECT_EQ(stream.PreviousByte(), 2);
  EXPECT_EQ(stream.PreviousWord16(), 0x0201);
  EXPECT_EQ(stream.Position(), 2);  // peeks do not move
  ASSERT_TRUE(stream.SeekAbsolute(3));
  EXPECT_FALSE(stream.PeekByte(b));
  // At the end this gives 0, which a real zero byte would give too; only the result of PeekByte
  // tells the two apart.
  EXPECT_EQ(stream.CurrentByte(), 0);
}

TEST(MemoryStreamTest, SeeksStayWithinTheBuffer) {
  MemoryStream stream(Bytes("abcd"));
  // Each step starts where the one before it stopped, so the order of the rows matters. Position
  // 4, just behind the last byte, is valid. The last step would pass the int32_t range if it were
  // simply added to position 3, and it must be refused without moving.
  struct {
    bool relative;
    int32_t value;
    bool ok;
    int32_t position;
  } steps[] = {
      {false, 4, true, 4},  {false, 5, false, 4}, {false, -1, false, 4}, {true, -4, true, 0},
      {true, -1, false, 0}, {true, 3, true, 3},   {true, 0x7FFFFFFF, false, 3},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.relative << " " << s.value);
    EXPECT_EQ(s.relative ? stream.SeekRelative(s.value) : stream.SeekAbsolute(s.value), s.ok);
    EXPECT_EQ(stream.Position(), s.position);
  }
}

// ---- reading helpers ----

TEST(StreamHelpersTest, LengthPrefixedStrings) {
  // The four length bytes come first. Each failure empties the output, but the position differs:
  // minus one stops behind the length field, while a length beyond the data or a cut length field
  // moves to the end. The literals are split before "abc" because a hex escape would otherwise
  // take those letters as digits.
  struct {
    const char* name;
    std::string bytes;
    bool ok;
    std::string expected;
    int32_t position;
  } cases[] = {
      {"three bytes", std::string("\x03\0\0\0abcX", 8), true, "abc", 7},
      {"zero length", std::string("\0\0\0\0abc", 7), true, "", 4},
      {"minus one", std::string("\xFF\xFF\xFF\xFF" "abc", 7), false, "", 4},
      {"length beyond the data", std::string("\x09\0\0\0abc", 7), false, "", 7},
      {"huge length", std::string("\xFF\xFF\xFF\x7F" "abc", 7), false, "", 7},
      {"no length field", std::string("\x01\0", 2), false, "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(Bytes(c.bytes));
    String out("previous");
    EXPECT_EQ(stream.ReadLengthPrefixed(out), c.ok);
    EXPECT_EQ(out, Bytes(c.expected));
    EXPECT_EQ(stream.Position(), c.position);
  }
}

TEST(StreamHelpersTest, ZeroTerminatedAndDelimitedReads) {
  {
    MemoryStream stream(Bytes(std::string("ab\0cd", 5)));
    String out;
    EXPECT_TRUE(stream.ReadZeroTerminated(out));
    EXPECT_EQ(out, "ab");
    EXPECT_TRUE(stream.ReadZeroTerminated(out));  // the end before a zero still succeeds
    EXPECT_EQ(out, "cd");
    EXPECT_FALSE(stream.ReadZeroTerminated(out));  // not even one byte
    EXPECT_TRUE(out.IsEmpty());
  }
  {
    MemoryStream stream(Bytes("key=value"));
    String out;
    // The delimiter is consumed but not stored, so the next read starts at "value".
    EXPECT_TRUE(stream.ReadUntil('=', out));
    EXPECT_EQ(out, "key");
    // The block is cut to the text and its two terminator bytes, with no growth slack left over.
    EXPECT_EQ(out.Allocated(), out.Length() + 2);
    // Without a delimiter the call fails but still hands over the rest, so the last field of a
    // list is not lost.
    EXPECT_FALSE(stream.ReadUntil('=', out));
    EXPECT_EQ(out, "value");
  }
}

TEST(StreamHelpersTest, ExpectPeekAndReadAt) {
  MemoryStream stream(Bytes("\x10\x20\x30"));
  // A mismatch consumes nothing, so a caller can test for one value after another at the same
  // place.
  EXPECT_FALSE(stream.ExpectByte(0x11));
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_TRUE(stream.ExpectByte(0x10));
  // The bytes 20 30 form the word 0x3020, so the swapped value must not match.
  EXPECT_FALSE(stream.ExpectWord16(0x2030));
  EXPECT_EQ(stream.Position(), 1);
  EXPECT_TRUE(stream.ExpectWord16(0x3020));
  // Expecting 0 at the end has to fail, although CurrentByte gives 0 there.
  EXPECT_FALSE(stream.ExpectByte(0));  // at the end
  EXPECT_EQ(stream.Position(), 3);

  ASSERT_TRUE(stream.SeekAbsolute(1));
  uint8_t two[2];
  EXPECT_TRUE(stream.PeekBytes(two, 2));
  EXPECT_EQ(two[1], 0x30);
  EXPECT_FALSE(stream.PeekBytes(two, 3));
  EXPECT_EQ(stream.Position(), 1);

  uint8_t b = 0;
  // ReadAt takes an absolute offset and restores the position, also when the offset lies behind
  // the data.
  EXPECT_TRUE(stream.ReadAt(2, &b, 1));
  EXPECT_EQ(b, 0x30);
  EXPECT_EQ(stream.Position(), 1);
  EXPECT_FALSE(stream.ReadAt(4, &b, 1));
  EXPECT_EQ(stream.Position(), 1);
}

TEST(StreamHelpersTest, AppendFromStreamCutsBackOnFailure) {
  MemoryStream stream(Bytes("abcdef"));
  String text("x");
  EXPECT_TRUE(stream.AppendFromStream(text, 0));
  EXPECT_TRUE(stream.AppendFromStream(text, 4));
  EXPECT_EQ(text, "xabcd");
  // Two bytes are left and three are wanted, so the text goes back to its former length and holds
  // no partial data.
  EXPECT_FALSE(stream.AppendFromStream(text, 3));
  EXPECT_EQ(text, "xabcd");
  String empty;
  // The position is set afresh, so this case does not depend on where the failed append left it.
  ASSERT_TRUE(stream.SeekAbsolute(4));
  EXPECT_FALSE(stream.AppendFromStream(empty, 3));
  EXPECT_TRUE(empty.IsEmpty());
  // A string that was empty before must end without a block, not with an empty one.
  EXPECT_EQ(empty.Data(), nullptr);
}

// ---- MemoryStream writing ----

TEST(MemoryStreamTest, WritesGrowTheBufferToTheLargestPosition) {
  MemoryStream stream;
  EXPECT_TRUE(stream.Write("abc", 0));
  EXPECT_FALSE(stream.Write("abc", -1));
  EXPECT_FALSE(stream.Write(nullptr, 1));
  EXPECT_TRUE(stream.WriteText("hello"));
  EXPECT_GE(stream.Buffer().Allocated(), 5 + 4096);  // write slack
  ASSERT_TRUE(stream.SeekAbsolute(1));
  EXPECT_TRUE(stream.Write("EL", 2));
  EXPECT_EQ(stream.Buffer(), "hELlo");  // overwriting keeps the length
  // The write at 1 left the position at 3. Six more bytes reach 9, so two old bytes are
  // overwritten and the length grows from 5 to 9.
  EXPECT_TRUE(stream.Fill('!', 6));
  EXPECT_FALSE(stream.Fill('!', 0));
  EXPECT_EQ(stream.Buffer(), "hEL!!!!!!");
  EXPECT_EQ(stream.Buffer().CheckIntegrity(), 0);
}

TEST(MemoryStreamTest, FillWritesInPieces) {
  MemoryStream stream;
  EXPECT_TRUE(stream.Fill(7, 5000));
  EXPECT_EQ(stream.Length(), 5000);
  // Counting the value checks the content of every piece, which the length alone would not show.
  EXPECT_EQ(stream.Buffer().CountByte(7), 5000);
}

TEST(MemoryStreamTest, FormattedAndStringWrites) {
  MemoryStream stream;
  EXPECT_TRUE(stream.WriteFormatted("%d-%s", 42, "x"));
  EXPECT_TRUE(stream.WriteString(String("!")));
  EXPECT_EQ(stream.Buffer(), "42-x!");
}

TEST(MemoryStreamTest, WriteFromItsOwnBufferSurvivesGrowth) {
  MemoryStream stream;
  std::string big(6000, 'q');
  // The 'A' marks the start of the block. It must turn up again at 6000, which shows that the
  // source was still read correctly although growth can move the buffer.
  big[0] = 'A';
  ASSERT_TRUE(stream.Write(big.data(), 6000));
  // Writing the buffer's own bytes behind themselves forces a reallocation.
  ASSERT_TRUE(stream.Write(stream.Buffer().Data(), 6000));
  EXPECT_EQ(stream.Length(), 12000);
  EXPECT_EQ(stream.Buffer().At(6000), 'A');
}

TEST(MemoryStreamTest, ReserveAndCopyWithin) {
  MemoryStream stream;
  // Reserve adds zeroed bytes at the position, moves past them and returns their address for
  // filling in place. Fill them before the next write, which may move the buffer.
  uint8_t* at = stream.Reserve(4);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at[3], 0);
  std::memcpy(at, "wxyz", 4);
  EXPECT_EQ(stream.Position(), 4);
  EXPECT_EQ(stream.Reserve(0), nullptr);
  // The rows build on each other. Copying 4 bytes from 0 makes "wxyzwxyz", and 6 bytes from 2 add
  // "yzwxyz", for 14 bytes in all. After that 10 + 5 and 0 + 15 both reach past 14 and are
  // refused.
  struct {
    int32_t source, n;
    bool ok;
  } copies[] = {{0, 4, true}, {2, 6, true}, {-1, 1, false}, {0, 0, false}, {10, 5, false}, {0, 15, false}};
  for (const auto& c : copies) {
    SCOPED_TRACE(testing::Message() << c.source << "," << c.n);
    EXPECT_EQ(stream.CopyWithin(c.source, c.n), c.ok);
  }
  EXPECT_EQ(stream.Buffer(), "wxyzwxyzyzwxyz");
  // Taking the buffer hands over the content and leaves the stream empty at position 0, ready for
  // new writes.
  String taken = stream.TakeBuffer();
  EXPECT_EQ(taken, "wxyzwxyzyzwxyz");
  EXPECT_EQ(stream.Length(), 0);
  EXPECT_EQ(stream.Position(), 0);
}

// ---- BitReader ----

TEST(BitReaderTest, BitsComeLeastSignificantFirst) {
  const uint8_t data[2] = {0xB4, 0x01};  // 1011 0100, 0000 0001
  BitReader bits(data, 2);
  // Eight bits of 0xB4 from the lowest up, then the lowest bit of 0x01. That makes 9 of 16, so a
  // request for 8 must fail and one for 7 succeeds.
  const int expected[] = {0, 0, 1, 0, 1, 1, 0, 1, 1};
  for (int e : expected) EXPECT_EQ(bits.ReadBit(), e);
  uint8_t out[2] = {0xFF, 0xFF};
  EXPECT_FALSE(bits.ReadBits(out, 8));  // 7 bits left
  EXPECT_FALSE(bits.ReadBits(out, 0));
  EXPECT_TRUE(bits.ReadBits(out, 7));
  EXPECT_EQ(out[0], 0);
  // The 0 returned at the end looks like a real 0 bit; check BitsLeft or BitPosition where that
  // matters.
  EXPECT_EQ(bits.ReadBit(), 0);  // at the end: 0, no move
  EXPECT_EQ(bits.BitPosition(), 16);
}

TEST(BitReaderTest, ReadBitsCopiesAcrossBytes) {
  const uint8_t data[3] = {0xF0, 0x0F, 0xAA};
  BitReader bits(data, 3);
  bits.ReadBit();
  bits.ReadBit();
  bits.ReadBit();
  bits.ReadBit();
  uint8_t out[2] = {};
  // After four bits are skipped, the 12 read are the upper half of 0xF0 and all of 0x0F: eight
  // 1-bits, then four 0-bits. The output starts at bit 0 of its first byte, whatever the source
  // offset was.
  EXPECT_TRUE(bits.ReadBits(out, 12));
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0x00);
  EXPECT_EQ(bits.BitsLeft(), 8);
}

TEST(BitReaderTest, Numbers) {
  // A number is a run of 1-bits closed by a 0-bit, then its value bits, lowest first. Their count
  // is base plus step for each 1-bit: 0x5D has a run of one, so 2 + 2 = 4 bits follow and give 7.
  // A base or step out of range is refused at position 0, but bits missing later leave the
  // position behind what was read.
  struct {
    const char* name;
    std::vector<uint8_t> data;
    int base, step;
    bool ok;
    uint32_t value;
    int64_t position;
  } cases[] = {
      {"no 1-bits", {0x06}, 2, 2, true, 3, 3},              // 0 | 11
      {"one 1-bit", {0x5D}, 2, 2, true, 7, 6},  // bits 1, 0 | 1, 1, 1, 0
      {"one bit left", {0x00}, 2, 2, false, 0, 7},
      {"base too large", {0x00, 0x00}, 65, 1, false, 0, 0},
      {"step zero", {0x00, 0x00}, 2, 0, false, 0, 0},
      {"step seventeen", {0x00, 0x00}, 2, 17, false, 0, 0},
      {"value bits missing", {0x00}, 12, 2, false, 0, 1},
      {"run ended by the data", {0xFF}, 1, 1, false, 0, 8},
      // Eleven 1-bits ask for 34 value bits; 32 are read (bits 12 to 43),
      // so bit 44 is left alone.
      {"value capped at 32 bits",
       {0xFF, 0x07, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00},
       12, 2, true, 0x90000000u, 44},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BitReader bits(c.data.data(), static_cast<int32_t>(c.data.size()));
    // This row starts with a single bit left. It is picked by its name, so renaming the row means
    // changing this test too.
    if (std::string(c.name) == "one bit left") {
      for (int i = 0; i < 7; ++i) bits.ReadBit();
    }
    uint32_t value = 0;
    EXPECT_EQ(bits.ReadNumber(c.base, c.step, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(bits.BitPosition(), c.position);
  }
}

// ---- ChunkQueue ----

TEST(ChunkQueueTest, ValuesMustLieInTheFirstChunk) {
  ChunkQueue queue;
  queue.Append("abc", 3);
  queue.Append("defgh", 5);
  queue.Append("zz", 0);
  EXPECT_EQ(queue.Queued(), 8);
  // Eight bytes are queued, but the four must lie together in the first chunk. The same -1 is
  // given for an empty queue.
  EXPECT_EQ(queue.PeekInt32(), -1);  // 3 bytes in the first chunk
  char buffer[8] = {};
  // Read is all or nothing: asking for 9 of 8 bytes takes none, while a read of 6 may cross
  // chunks.
  EXPECT_FALSE(queue.Read(buffer, 9));
  EXPECT_EQ(queue.Queued(), 8);
  EXPECT_TRUE(queue.Read(buffer, 6));
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
  EXPECT_EQ(queue.Queued(), 2);
  EXPECT_FALSE(queue.AtEnd());
  EXPECT_TRUE(queue.Read(buffer, 2));
  EXPECT_TRUE(queue.AtEnd());
  EXPECT_EQ(queue.PeekInt32(), -1);
}

TEST(ChunkQueueTest, PeekDoesNotConsume) {
  ChunkQueue queue;
  queue.Append("\x01\x02\x03\x04\x05", 5);
  EXPECT_EQ(queue.PeekInt32(), 0x04030201);
  EXPECT_EQ(queue.PeekInt32(), 0x04030201);
  char b[2];
  EXPECT_TRUE(queue.Read(b, 1));
  // One byte consumed leaves exactly four in the chunk, 02 to 05. After the next one only three
  // are left and the peek gives -1.
  EXPECT_EQ(queue.PeekInt32(), 0x05040302);
  EXPECT_TRUE(queue.Read(b, 1));
  EXPECT_EQ(queue.PeekInt32(), -1);
}

TEST(ChunkQueueTest, LengthPrefixedRecords) {
  // The length field has to lie within one chunk, though the content may cross several. After a
  // failure the queue holds as many bytes as before, so left then equals the total appended.
  struct {
    const char* name;
    std::vector<std::string> chunks;
    bool ok;
    std::string expected;
    int64_t left;
  } cases[] = {
      {"within one chunk", {std::string("\x02\0\0\0xyQ", 7)}, true, "xy", 1},
      {"content across chunks", {std::string("\x05\0\0\0ab", 6), "c", "deF"}, true, "abcde", 1},
      {"zero length", {std::string("\0\0\0\0", 4), "Q"}, true, "", 1},
      {"minus one", {"\xFF\xFF\xFF\xFF" "abc"}, false, "", 7},
      {"length split over chunks", {std::string("\x01\0", 2), std::string("\0\0z", 3)}, false, "", 5},
      {"content missing", {std::string("\x09\0\0\0abc", 7)}, false, "", 7},
      {"huge length", {"\xFF\xFF\xFF\x7F" "abc"}, false, "", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChunkQueue queue;
    // Each string becomes a chunk of its own, which is what places the chunk borders in the rows
    // above.
    for (const std::string& chunk : c.chunks) queue.Append(chunk.data(), static_cast<int32_t>(chunk.size()));
    String out("previous");
    EXPECT_EQ(queue.ReadLengthPrefixed(out), c.ok);
    EXPECT_EQ(out, Bytes(c.expected));
    EXPECT_EQ(queue.Queued(), c.left);  // a failure gives the length bytes back
  }
}

TEST(ChunkQueueTest, MovedChunksAreQueued) {
  ChunkQueue queue;
  // The length fills the first chunk completely, so the content starts in the second. The empty
  // String at the end must not keep the queue from reaching its end.
  queue.Append(String("\x03\0\0\0", 4));
  queue.Append(String("abc"));
  queue.Append(String());
  String out;
  EXPECT_TRUE(queue.ReadLengthPrefixed(out));
  EXPECT_EQ(out, "abc");
  EXPECT_TRUE(queue.AtEnd());
}

}  // namespace
}  // namespace lk
