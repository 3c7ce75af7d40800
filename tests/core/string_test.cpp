/*
 * Tests the String class, which holds bytes or UTF-16 units in one heap block with a length and an
 * allocated size. Two rules run through the tests: an empty string has no block, and a block has
 * two zero bytes behind the text, which CheckIntegrity verifies after many edits. Other groups
 * cover sources inside the string's own block, quote-aware searches, and results too long to
 * store. The fatal error tests replace the process exit with a longjmp and therefore share global
 * state that they must put back.
 */
#include "core/String.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <string>

#include "core/Fatal.h"

namespace lk {

// Reads and overwrites the two length fields directly, so a test can put a String into a damaged
// state. The block is not touched, so fitting values must be restored before the destructor runs.
// The class stays outside the unnamed namespace, where a header can name it.
class StringTestAccess {
 public:
  static int32_t Allocated(const String& s) { return s.allocated_; }
  static void Damage(String& s, int32_t used, int32_t allocated) {
    s.used_ = used;
    s.allocated_ = allocated;
  }
};

namespace {

// Data() is null for an empty string, and std::string must not be built from a null pointer, hence
// the "" in its place.
std::string Content(const String& s) { return std::string(s.Data() ? s.Data() : "", static_cast<size_t>(s.Length())); }

TEST(String, EmptyStringHasValidTextAndNoBlock) {
  String s;
  EXPECT_EQ(s.Length(), 0);
  ASSERT_NE(s.c_str(), nullptr);
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_EQ(s.Data(), nullptr);
  // Appending nothing reports false and must not create a block.
  EXPECT_FALSE(s.Append("", 0));
  EXPECT_EQ(s.Data(), nullptr);
  EXPECT_EQ(s.CheckIntegrity(), 0);
}

TEST(String, SetLengthSlackGrowthAndShrink) {
  String s;
  s.SetLength(5);
  // Two zero bytes follow the text, so it is also terminated when read as UTF-16.
  EXPECT_EQ(s.Data()[5], 0);
  EXPECT_EQ(s.Data()[6], 0);
  EXPECT_EQ(s.CheckIntegrity(), 0);
  // The allocation is the length plus SlackA: 1000 + 40 = 1040.
  s.SetLength(1000);
  EXPECT_EQ(s.Allocated(), 1040);
  s.SetLength(20);  // 20 is not below 1040 - 1024
  EXPECT_EQ(s.Allocated(), 1040);
  s.SetLength(10);  // shrinks to 10 + slack 2
  EXPECT_EQ(s.Allocated(), 12);
  s.SetLength(0);
  EXPECT_EQ(s.Data(), nullptr);
  EXPECT_EQ(s.Allocated(), 0);
}

TEST(String, SlackTables) {
  // The rows stand on both sides of each step. SlackA changes at 64 and 16384, SlackB at 128, 4096
  // and 16384.
  struct Case { int32_t n, a, b; } cases[] = {
      {0, 2, 14}, {63, 2, 14}, {64, 40, 14}, {127, 40, 14}, {128, 40, 48},
      {4095, 40, 48}, {4096, 40, 96}, {16383, 40, 96}, {16384, 1024, 2048}};
  for (const Case& c : cases) {
    EXPECT_EQ(SlackA(c.n), c.a) << c.n;
    EXPECT_EQ(SlackB(c.n), c.b) << c.n;
  }
}

TEST(String, ReplaceBoundsAndEdits) {
  String s("abc");
  EXPECT_TRUE(s.Replace(3, 0, "x", 1));  // at the end: appends
  EXPECT_EQ(Content(s), "abcx");
  EXPECT_FALSE(s.Replace(5, 0, "y", 1));  // past the end
  EXPECT_EQ(Content(s), "abcx");
  // A call that would change nothing reports false, just like one with a bad position.
  EXPECT_FALSE(s.Replace(1, 0, nullptr, 0));  // removing nothing
  EXPECT_FALSE(s.Replace(-1, 1, "y", 1));
  EXPECT_TRUE(s.Replace(1, 2, "ZZZZ", 4));  // longer source
  EXPECT_EQ(Content(s), "aZZZZx");
  EXPECT_TRUE(s.Replace(1, 4, "q", 1));  // shorter source
  EXPECT_EQ(Content(s), "aqx");
  EXPECT_TRUE(s.Replace(1, 1, "r", 1));  // same length in place
  EXPECT_EQ(Content(s), "arx");
  EXPECT_TRUE(s.Replace(1, kToEnd, nullptr, 0));  // count clipped to the end
  EXPECT_EQ(Content(s), "a");
  EXPECT_EQ(s.CheckIntegrity(), 0);
}

TEST(String, SelfAssignmentAndOwnMiddle) {
  String s("hello world");
  // The address is kept to show that assigning a string its own whole text leaves the block in
  // place.
  const char* block = s.Data();
  s.Assign(s.Data(), s.Length());
  EXPECT_EQ(s.Data(), block);
  EXPECT_EQ(Content(s), "hello world");
  s = s;
  EXPECT_EQ(Content(s), "hello world");
  // The source lies inside the block being overwritten, so the bytes must be moved, not freed
  // first.
  s.Assign(s.Data() + 6, 5);
  EXPECT_EQ(Content(s), "world");
  String t("abcdef");
  // Opening the gap shifts the source bytes. The text put in must be "cde" as it stood before the
  // call.
  t.Replace(0, 0, t.Data() + 2, 3);  // insert own bytes
  EXPECT_EQ(Content(t), "cdeabcdef");
  t.Append(t);
  EXPECT_EQ(Content(t), "cdeabcdefcdeabcdef");
}

TEST(String, BinaryContentAndAccessors) {
  const char bytes[] = {'a', 0, 'b', 0};
  String s(bytes, 4);
  EXPECT_EQ(s.Length(), 4);
  EXPECT_EQ(s.Word16At(0), 'a');
  // A word at 3 would need byte 4, which is past the length. Reads out of range give fixed values:
  // 0xFFFF for a word, -1 for a double word, 0 for a byte.
  EXPECT_EQ(s.Word16At(3), 0xFFFF);
  EXPECT_EQ(s.Dword32At(1), -1);
  EXPECT_EQ(s.At(9), 0);
  EXPECT_FALSE(s.SetAt(4, 1));
  EXPECT_TRUE(s.SetDword32At(0, 0x04030201));
  EXPECT_EQ(s.At(3), 4);
  // The content now begins with 01 02, which is no byte order mark, and the result for that is 1,
  // not 0.
  EXPECT_EQ(s.ByteOrderMark(), 1);
  EXPECT_EQ(String("\xFF\xFE").ByteOrderMark(), 3);
  EXPECT_EQ(String("\xFE\xFF").ByteOrderMark(), 2);
}

TEST(String, TrimRemoveAndCase) {
  String s("  \t\"quoted\" \r\n");
  s.TrimAndUnquote();
  EXPECT_EQ(Content(s), "quoted");
  String p("prefix-body-suffix");
  // The second argument makes the comparison ignore case; without it the same prefix is not found.
  EXPECT_TRUE(p.RemovePrefix("PREFIX-", true));
  EXPECT_FALSE(p.RemovePrefix("PREFIX-"));
  EXPECT_TRUE(p.RemoveSuffix("-suffix"));
  EXPECT_EQ(Content(p), "body");
  // The count is clipped to the four bytes there are, and the emptied string gives up its block.
  EXPECT_EQ(p.RemoveFirst(10), 4);
  EXPECT_EQ(p.Data(), nullptr);
  String c("Hello, World");
  EXPECT_EQ(c.ToUpper(), 8);
  EXPECT_EQ(Content(c), "HELLO, WORLD");
  EXPECT_EQ(c.ReplaceByte('l', '_', true), 3);
  EXPECT_TRUE(String("abc").EqualsIgnoreCase("ABC"));
  EXPECT_LT(String("ab").Compare("abc"), 0);
  EXPECT_GT(String("abd").Compare("abc"), 0);
  // The capital of U+00FF lies outside Latin-1, at U+0178. U+00F7 is the division sign and has no
  // capital, although it stands among the small letters.
  EXPECT_EQ(ToUpperWide(0xFF), 0x178);
  EXPECT_EQ(ToUpperWide(0xF7), 0xF7);
}

TEST(String, FindHelpers) {
  String s("a \"b;c\" ;d\r\ne");
  EXPECT_EQ(s.FindByte(';'), 4);
  // Flag 0x10 skips quoted text, so the semicolon at 4 is passed over. With 0x2000 a miss gives
  // the length in place of -1.
  EXPECT_EQ(s.FindByte(';', 0, 0x10), 8);
  EXPECT_EQ(s.FindByte('z', 0, 0x2000), s.Length());
  // The result is the start of the next line, 12, while flag 0x40 asks for the line end itself, at
  // 10. CR LF and LF CR both count as one line end.
  EXPECT_EQ(s.FindLineEnd(0), 12);
  EXPECT_EQ(s.FindLineEnd(0, 0x40), 10);
  EXPECT_EQ(String("x\n\ry").FindLineEnd(0), 3);
  EXPECT_EQ(String("xy").FindLineEnd(0, 0x80), 2);
  EXPECT_EQ(String("ab12").FindNumberStart(), 2);
  EXPECT_EQ(String("a\r\n\r\n").CountTrailingLineEnds(), 4);
}

TEST(String, FormatAndNumbers) {
  EXPECT_EQ(Content(String(int32_t{-42})), "-42");
  EXPECT_EQ(Content(String(int64_t{1} << 40)), "1099511627776");
  EXPECT_EQ(Content(String::Formatted("%s=%d", "x", 5)), "x=5");
  // The argument list ends at the null pointer, so leaving it out would make the call read past
  // the arguments.
  EXPECT_EQ(Content(String::Concat("a", "b", "c", nullptr)), "abc");
  String l;
  l.AppendLine("one");
  l.AppendList("t", "w", "o", nullptr);
  EXPECT_EQ(Content(l), "one\r\ntwo");
  EXPECT_EQ(Content(String("ab").Widened()), std::string("a\0b\0", 4));
  // Arguments may come from the string being formatted.
  String self("abc");
  self.Format("%s-%s", self.c_str(), self.c_str());
  EXPECT_EQ(Content(self), "abc-abc");
  self.AppendFormat("+%s", self.c_str());
  EXPECT_EQ(Content(self), "abc-abc+abc-abc");
  self.Format("%s", "");
  EXPECT_EQ(self.Data(), nullptr);
  String grow("0123456789");
  // Two arguments point into the string that grows. Both must be read as they were before the
  // append, even if the block moves.
  grow.AppendList(grow.c_str(), "|", grow.c_str() + 5, nullptr);
  EXPECT_EQ(Content(grow), "01234567890123456789|56789");
}

TEST(String, AdoptAndRelease) {
  // The block has no room for terminators, so Adopt has to provide it; the integrity check below
  // would notice if it did not.
  void* raw = std::malloc(3);
  std::memcpy(raw, "xyz", 3);
  String s;
  s.Adopt(raw, 3);
  EXPECT_EQ(Content(s), "xyz");
  EXPECT_EQ(s.CheckIntegrity(), 0);
  char* back = s.Release();
  EXPECT_STREQ(back, "xyz");
  // Release passes ownership to the caller, who frees the block with std::free.
  std::free(back);
  EXPECT_EQ(s.Length(), 0);
  // The test does not free this block itself: handing it over with length 0 leaves that to Adopt.
  s.Adopt(std::malloc(4), 0);
  EXPECT_EQ(s.Data(), nullptr);
}

// UTF-16 text of an ASCII literal (one unit a character).
String WideOf(const char* text) { return String(text).Widened(); }

TEST(String, WideEditingTakesUnitIndices) {
  String s;
  const uint16_t abc[] = {'a', 'b', 'c', 0};
  // With kToEnd the length is found by the zero unit at the end of the array.
  EXPECT_TRUE(s.AssignWide(abc, kToEnd));
  EXPECT_EQ(s.WideLength(), 3);
  const uint16_t xy[] = {'X', 'Y'};
  // Indices and counts are in units, not bytes: "abc" becomes "aXYbc", five units, so index 5
  // below is the end and the '!' is appended.
  EXPECT_TRUE(s.InsertWide(1, xy, 2));
  EXPECT_TRUE(s == WideOf("aXYbc"));
  EXPECT_TRUE(s.InsertWideUnit(5, '!'));
  EXPECT_TRUE(s.RemoveWideRange(1, 2));
  EXPECT_TRUE(s == WideOf("abc!"));
  EXPECT_TRUE(s.RemoveLastWideUnitIf('!'));
  EXPECT_FALSE(s.RemoveLastWideUnitIf('!'));
  EXPECT_TRUE(s.AppendWideUnitIfAbsent('\\'));
  EXPECT_FALSE(s.AppendWideUnitIfAbsent('\\'));
  EXPECT_TRUE(s == WideOf("abc\\"));
  EXPECT_TRUE(s.RemoveWideRange(1, kToEnd));
  EXPECT_TRUE(s == WideOf("a"));
  EXPECT_FALSE(s.InsertWideUnit(2, 'z'));  // past the end
  EXPECT_EQ(s.CheckIntegrity(), 0);
}

TEST(String, WideSearchAndComparison) {
  const uint16_t text[] = {'"', 'b', '"', 'B', 0xE9, 'x', 0};
  // The units are a quote, b, a quote, B, U+00E9 and x, at indices 0 to 5. The b at 1 is quoted
  // and the B at 3 is not, which lets the rows separate the two flags.
  const String s(text, kToEnd);
  struct Case {
    uint16_t unit;
    uint32_t flags;
    int32_t expected;
  } cases[] = {
      {'b', 0, 1},
      {'b', 0x10, -1},     // the quoted one is skipped, the other differs in case
      {'b', 0x11, 3},      // ignoring case finds the unquoted one
      {0xC9, 0x1, 4},      // wide upper-casing covers Latin-1 letters
      {'z', 0x2000, 6},    // not found: the unit count
      {'"', 0x10, 0},      // a quote itself is found, not skipped
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.FindWideUnit(c.unit, 0, c.flags), c.expected) << c.unit << " flags " << c.flags;
  const uint16_t set[] = {'x', 0xE9, 0};
  EXPECT_EQ(s.FindFirstOfWide(set), 4);
  EXPECT_EQ(s.FindFirstOfWide(set, 5), 5);
  EXPECT_FALSE(s.IsAsciiWide());
  EXPECT_TRUE(WideOf("plain").IsAsciiWide());

  struct Order {
    const char* a;
    const char* b;
    bool ignoreCase;
    int sign;
  } orders[] = {
      {"abc", "abd", false, -1}, {"ab", "abc", false, -1}, {"abc", "ab", false, 1},
      {"ABC", "abc", false, -1}, {"ABC", "abc", true, 0},  {"", "", false, 0},
  };
  for (const Order& o : orders) {
    const int r = WideOf(o.a).CompareWide(WideOf(o.b), o.ignoreCase);
    // Only the sign of the comparison is fixed, so it is reduced to -1, 0 or 1.
    EXPECT_EQ((r > 0) - (r < 0), o.sign) << o.a << " vs " << o.b;
  }
  const uint16_t yDiaeresis[] = {0xFF}, capital[] = {0x178};
  EXPECT_EQ(String(yDiaeresis, 1).CompareWide(String(capital, 1), true), 0);
}

TEST(String, ByteEditsAtTheEnds) {
  // The result tells whether the edit changed the string. Enclose has no such result to test, so
  // its lambdas return true themselves. A lone quote is not a pair and stays, since one byte
  // cannot be both ends.
  struct Case {
    const char* name;
    const char* before;
    bool (*edit)(String&);
    const char* after;
    bool result;
  } cases[] = {
      {"prefix absent", "abc", [](String& s) { return s.PrefixByteIfAbsent('\\'); }, "\\abc", true},
      {"prefix present", "\\abc", [](String& s) { return s.PrefixByteIfAbsent('\\'); }, "\\abc", false},
      {"first byte", "xab", [](String& s) { return s.RemoveFirstByte('x'); }, "ab", true},
      {"first byte differs", "ab", [](String& s) { return s.RemoveFirstByte('x'); }, "ab", false},
      {"last byte", "abx", [](String& s) { return s.RemoveLastByte('x'); }, "ab", true},
      {"enclosing pair", "\"a\"", [](String& s) { return s.RemoveEnclosingByte('"'); }, "a", true},
      {"one end only", "\"a", [](String& s) { return s.RemoveEnclosingByte('"'); }, "\"a", false},
      {"lone quote", "\"", [](String& s) { return s.RemoveEnclosingByte('"'); }, "\"", false},
      {"suffix ignoring case", "File.TXT", [](String& s) { return s.RemoveSuffix(".txt", true); }, "File", true},
      {"empty suffix", "abc", [](String& s) { return s.RemoveSuffix(""); }, "abc", false},
      {"enclose", "a b", [](String& s) { s.Enclose('"'); return true; }, "\"a b\"", true},
      {"enclose empty", "", [](String& s) { s.Enclose('"'); return true; }, "\"\"", true},
  };
  for (const Case& c : cases) {
    String s(c.before);
    EXPECT_EQ(c.edit(s), c.result) << c.name;
    EXPECT_EQ(Content(s), c.after) << c.name;
    EXPECT_EQ(s.CheckIntegrity(), 0) << c.name;
  }
}

TEST(String, TrimCountsAndCallerSets) {
  // The count covers both ends: " \t a b \r\n" loses three bytes in front and three behind.
  // TrimAndUnquote also removes the quotes and the spaces inside them, which makes 3 + 3 = 6
  // around the q.
  struct Case {
    const char* before;
    int32_t (*trim)(String&);
    const char* after;
    int32_t removed;
  } cases[] = {
      {" \t a b \r\n", [](String& s) { return s.Trim(); }, "a b", 6},
      {" \t a b \r\n", [](String& s) { return s.TrimLeading(); }, "a b \r\n", 3},
      {" \t a b \r\n", [](String& s) { return s.TrimTrailing(); }, " \t a b", 3},
      {"--a--", [](String& s) { return s.Trim("-"); }, "a", 4},
      {"\v a", [](String& s) { return s.Trim(); }, "\v a", 0},  // VT is not white space
      {"   ", [](String& s) { return s.Trim(); }, "", 3},
      {" \" q \" ", [](String& s) { return s.TrimAndUnquote(); }, "q", 6},
  };
  for (const Case& c : cases) {
    String s(c.before);
    EXPECT_EQ(c.trim(s), c.removed) << c.before;
    EXPECT_EQ(Content(s), c.after) << c.before;
  }
  String blank("   ");
  blank.Trim();
  EXPECT_EQ(blank.Data(), nullptr);  // an empty result has no block
}

TEST(String, ReverseAndSetSearches) {
  // The semicolon at 3 lies between the quotes at 1 and 4, and the one at 6 lies outside, so the
  // quote flag changes which one is found.
  const String s("a\"b;\"c;d");
  EXPECT_EQ(s.FindByteReverse(';'), 6);
  EXPECT_EQ(s.FindByteReverse(';', 5), 3);
  EXPECT_EQ(s.FindByteReverse(';', 5, 0x10), -1);  // the one left of 5 is quoted
  EXPECT_EQ(s.FindByteReverse('A', kToEnd, 0x1), 0);
  // A start of -1 means that nothing lies to the left, unlike kToEnd, which starts at the last
  // byte.
  EXPECT_EQ(s.FindByteReverse('a', -1), -1);
  EXPECT_EQ(String().FindByteReverse('a'), -1);
  EXPECT_EQ(s.FindFirstOf(";c"), 3);
  EXPECT_EQ(s.FindFirstOf(";c", 4), 5);
  EXPECT_EQ(s.FindFirstNotOf("a\""), 2);
  EXPECT_EQ(String("aaa").FindFirstNotOf("a"), -1);
  EXPECT_EQ(s.CountByte(';'), 2);
  EXPECT_TRUE(s.BeginsWith("A\"", true));
  EXPECT_FALSE(s.BeginsWith("A\""));
  EXPECT_TRUE(s.EndsWith(";D", true));
  // A suffix longer than the string must be refused before any byte is compared.
  EXPECT_FALSE(String("ab").EndsWith("xab"));
  EXPECT_EQ(String("a\"\r\n\"\nb").FindLineEnd(0, 0x10), 6);  // the quoted line end is skipped
}

TEST(String, LengthVariantsAndExtend) {
  String s("abc");
  // Extend returns the address of the new bytes, which the caller fills; the terminators behind
  // them are already in place.
  char* tail = s.Extend(2);
  ASSERT_NE(tail, nullptr);
  tail[0] = 'd';
  tail[1] = 'e';
  EXPECT_EQ(Content(s), "abcde");
  EXPECT_EQ(s.CheckIntegrity(), 0);
  s.SetLengthExact(4);
  // The exact form leaves room for the text and its two terminators only: 4 + 2 = 6.
  EXPECT_EQ(s.Allocated(), 6);
  EXPECT_EQ(Content(s), "abcd");
  // The allocation is the length asked for plus the given slack, 100 + 48.
  s.GrowForInsertion(100, 48);
  EXPECT_EQ(s.Allocated(), 148);
  s.GrowForInsertion(10, 48);  // shorter: only the terminator moves
  EXPECT_EQ(s.Allocated(), 148);
  EXPECT_EQ(s.Length(), 10);
  EXPECT_EQ(s.CheckIntegrity(), 0);
  s.TruncateAt(2);
  EXPECT_EQ(Content(s), "ab");
  s.TruncateAt(7);  // past the end: nothing to cut
  EXPECT_EQ(Content(s), "ab");
  s.Fill('z');
  EXPECT_EQ(Content(s), "zz");
  // A negative count removes nothing, and one that is too large is clipped to the length.
  EXPECT_EQ(s.RemoveLast(-1), 0);
  EXPECT_EQ(s.RemoveLast(9), 2);
  EXPECT_EQ(s.Data(), nullptr);
}

std::jmp_buf g_fatalJump;
// Stands in for the process exit. Control returns to the setjmp with the value 1, and the test
// goes on behind its if.
void JumpOut(int) { std::longjmp(g_fatalJump, 1); }
std::string g_lastFatal;
void RecordFatal(const char* text) { g_lastFatal = text; }

TEST(String, IntegrityCodesAndDamagedText) {
  // These strings have no block. Codes 1 and 2 report a negative used or allocated length, and 3
  // and 4 a positive one without a block.
  struct Case { int32_t used, allocated; int code; } cases[] = {
      {-1, 0, 1}, {0, -1, 2}, {3, 0, 3}, {0, 4, 4}};
  for (const Case& c : cases) {
    String s;
    StringTestAccess::Damage(s, c.used, c.allocated);
    EXPECT_EQ(s.CheckIntegrity(), c.code);
    // Back to the empty state, so that the destructor finds consistent fields.
    StringTestAccess::Damage(s, 0, 0);
  }
  String s("abcd");
  // Four bytes of text need 4 + 2 = 6 bytes with their terminators, so an allocation of 5 is too
  // small.
  StringTestAccess::Damage(s, 4, 5);
  EXPECT_EQ(s.CheckIntegrity(), 5);
  // The sizes fit now, but a used length of 2 expects zeros where 'c' and 'd' stand. The allocated
  // size is taken from an equal string, so that only the used length is wrong.
  StringTestAccess::Damage(s, 2, StringTestAccess::Allocated(String("abcd")));
  EXPECT_EQ(s.CheckIntegrity(), 6);
  SetFatalExitForTesting(JumpOut);
  SetFatalDisplay(RecordFatal);
  if (setjmp(g_fatalJump) == 0) s.Verify();
  // The guard and both hooks are reset before this function ends, because a later fatal error must
  // not jump into a frame that is gone.
  ResetFatalGuardForTesting();
  SetFatalDisplay(nullptr);
  SetFatalExitForTesting(nullptr);
  // A length and size that fit the text go back in before the destructor runs.
  StringTestAccess::Damage(s, 4, 6);
  EXPECT_EQ(g_lastFatal, "Damaged String (6):\r\nused length=2\r\nallocated length=" +
                             std::to_string(StringTestAccess::Allocated(String("abcd"))));
}

TEST(String, ResultsBeyondTheLongestStringFailUnchanged) {
  // The lengths are never read: the call fails on the arithmetic first.
  const char small[] = "xy";
  // Each result is just over the limit. Replacing one of three bytes by kMaxStringLength - 1
  // others, for example, gives 2 + kMaxStringLength - 1, one too many.
  String s("abc");
  const char* block = s.Data();
  EXPECT_FALSE(s.Append(small, kMaxStringLength));
  EXPECT_FALSE(s.Insert(1, small, kMaxStringLength - 1));
  EXPECT_FALSE(s.Replace(0, 1, small, kMaxStringLength - 1));
  EXPECT_FALSE(s.Replace(3, 0, small, 0x7FFFFFF0));
  EXPECT_EQ(s.TrySetLength(kMaxStringLength + 1), nullptr);
  EXPECT_FALSE(s.Assign(small, kMaxStringLength + 1));
  String empty;
  EXPECT_FALSE(empty.Assign(small, kMaxStringLength + 1));
  EXPECT_EQ(empty.Data(), nullptr);
  EXPECT_EQ(Content(s), "abc");
  // The same address shows that the refused calls did not replace the block.
  EXPECT_EQ(s.Data(), block);
  EXPECT_EQ(s.CheckIntegrity(), 0);
  // Replacing all of it by a result of the same length is still allowed.
  EXPECT_TRUE(s.Replace(0, 3, small, 2));
  EXPECT_EQ(Content(s), "xy");
}

// The fatal text of one out-of-range CheckedAt. A frame of its own, so that
// the longjmp back clobbers no loop state of the caller.
std::string CheckedAtFatal(String& s, int32_t pos) {
  // Cleared first, so that the text of an earlier error cannot pass for this one.
  g_lastFatal.clear();
  SetFatalExitForTesting(JumpOut);
  SetFatalDisplay(RecordFatal);
  if (setjmp(g_fatalJump) == 0) s.CheckedAt(pos);
  ResetFatalGuardForTesting();
  SetFatalDisplay(nullptr);
  SetFatalExitForTesting(nullptr);
  return g_lastFatal;
}

TEST(String, CheckedPointerOutOfRangeIsAnInternalError) {
  String s("ab");
  EXPECT_EQ(*s.CheckedAt(1), 'b');
  // Position 2 equals the length and is already out of range, although a terminator byte lies
  // there. Searching backwards from 0 tests only the start of the message, so the line number
  // behind it may change.
  for (int32_t pos : {-1, 2})
    EXPECT_EQ(CheckedAtFatal(s, pos).rfind("Internal Fatal Error\r\nModule: lk_core\r\nLine: ", 0), 0u) << pos;
}

}  // namespace
}  // namespace lk
