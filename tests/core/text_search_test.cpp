/*
 * Exercises searching, replacing, splitting, character removal and line-end conversion on strings,
 * mostly through tables whose rows pair an input and flags with the exact outcome. Each table row
 * builds its own String, so rows do not depend on their order. Positions count from 0, and -1
 * means that nothing was found. The operations that edit a String in place are checked in their
 * tables by resulting text, by return value and by CheckIntegrity() returning 0. Two small helpers
 * convert between String and std::string by length, so that zero bytes inside a text take part in
 * the comparison.
 */
#include "core/TextSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lk {
namespace {

// Copies Length() bytes instead of stopping at the first zero byte, so "a\0b" compares as three
// bytes.
std::string Content(const String& s) { return std::string(s.c_str(), static_cast<size_t>(s.Length())); }

// Hands the length over explicitly, which carries embedded zero bytes into the String; the size
// has to fit an int32_t.
String Bytes(const std::string& s) { return String(s.data(), static_cast<int32_t>(s.size())); }

// One search. `expected` is the position of the match, or with kFindReturnEnd the position just
// after it; -1 stands for no match in both modes.
struct FindCase {
  const char* haystack;
  const char* needle;
  int32_t start;
  uint32_t flags;
  int32_t expected;
};

// A backward search takes the nearest match at or before `start`: in "abcabc" a start of 2 finds
// the copy at 0, and kToEnd the one at 3. A negative start differs by direction: forward it counts
// as 0, backward it finds nothing. Text between quotes is passed over with kFindSkipQuotes, so in
// ab"cd"cd the hit moves from 3 to 6.
TEST(TextSearchFind, FlagTable) {
  // Whole-word matching rejects a hit with a word character beside it, and "_" is one: "concat
  // cat" gives 7, "concat_cat" nothing. In a pattern the pieces around "*" must follow in order,
  // on one line unless kFindPatternAcrossLines is set. With whole words, a rejected last piece
  // does not end the attempt: in "a bx b" the b at 2 is followed by x, so the match runs on to the
  // b at 5 and ends at 6.
  const FindCase cases[] = {
      {"concat cat", "cat", 0, 0, 3},
      {"concat cat", "cat", 0, kFindWholeWord, 7},
      {"concat cat", "cat", 0, kFindWholeWord | kFindReturnEnd, 10},
      {"concat_cat", "cat", 0, kFindWholeWord, -1},
      {"xabc", "a?c", 0, kFindWildcard, 1},
      {"xabc", "a?c", 0, 0, -1},
      {"Hello World", "WORLD", 0, kFindIgnoreCase, 6},
      {"Hello World", "WORLD", 0, 0, -1},
      {"ab\"cd\"cd", "cd", 0, kFindSkipQuotes, 6},
      {"ab\"cd\"cd", "cd", 0, 0, 3},
      {"\"cd", "cd", 0, kFindSkipQuotes, -1},  // unclosed quote runs to the end
      {"abcabc", "abc", kToEnd, kFindBackward, 3},
      {"abcabc", "abc", 2, kFindBackward, 0},
      {"abcab", "ab", kToEnd, kFindBackward, 3},
      {"abcabc", "c", 4, kFindBackward, 2},
      {"abc", "a", -1, kFindBackward, -1},
      {"cd\"cd\"x", "cd", kToEnd, kFindBackward | kFindSkipQuotes, 0},
      {"hello, world", ",; ", 0, kFindAnyOf, 5},
      {"hello, world", ",; ", 0, kFindAnyOf | kFindReturnEnd, 6},
      {"abcXyz", "x", 0, kFindAnyOf | kFindIgnoreCase, 3},
      {"a;b;c", ";", kToEnd, kFindAnyOf | kFindBackward, 3},
      {"the quick brown fox", "quick*fox", 0, kFindPattern, 4},
      {"the quick brown fox", "quick*fox", 0, kFindPattern | kFindReturnEnd, 19},
      {"the quick brown fox", "fox*quick", 0, kFindPattern, -1},
      {"a b\nc d", "b*d", 0, kFindPattern, -1},
      {"a b\nc d", "b*d", 0, kFindPattern | kFindPatternAcrossLines, 2},
      {"abc", "*b", 0, kFindPattern, -1},  // empty piece
      {"abc", "a*", 0, kFindPattern, -1},
      {"xa*b", "a**b", 0, kFindPattern, 1},  // "**" is a literal star
      {"xa b a bc", "a*b", 0, kFindPattern | kFindWholeWord, -1},
      {"xa b a b", "a*b", 0, kFindPattern | kFindWholeWord, 5},
      {"a bx b", "a*b", 0, kFindPattern | kFindWholeWord | kFindReturnEnd, 6},
      // The "?" piece must move onto the line break for "c" to be reachable.
      {"ax\nc", "a*?*c", 0, kFindPattern | kFindWildcard, 0},
      {"abc abc", "a*c", 0, kFindPattern | kFindBackward, -1},
      {"AB xaB", "a*b", 1, kFindPattern | kFindIgnoreCase, 4},
      {"\xE9" "cat", "cat", 0, kFindWholeWord, 1},
      {"\xE9" "cat", "cat", 0, kFindWholeWord | kFindHighIsWord, -1},
      {"abc", "", 0, 0, -1},
      {"", "a", 0, 0, -1},
      {"abc", "abcd", 0, 0, -1},
      {"abc", "c", 5, 0, -1},
      {"abc", "a", -3, 0, 0},
  };
  for (const FindCase& c : cases) {
    String haystack(c.haystack);
    EXPECT_EQ(haystack.Find(c.needle, c.start, c.flags), c.expected)
        << '"' << c.haystack << "\" / \"" << c.needle << "\" start " << c.start << " flags 0x" << std::hex << c.flags;
  }
}

TEST(TextSearchFind, LengthsAndZeroBytes) {
  // The explicit 5 is needed because a std::string built from the literal alone would stop after
  // "a".
  const String haystack = Bytes(std::string("a\0b\0c", 5));
  // The zero at 1 is followed by b, so the two-byte needle first fits at 3.
  EXPECT_EQ(haystack.Find("\0c", 2, 0, 0), 3);
  // A length of -1 or kToEnd has the text measured up to its terminating zero; other lengths are
  // taken as given.
  EXPECT_EQ(Find("abcdef", -1, "def", kToEnd, 0, 0), 3);
  EXPECT_EQ(Find("abcdef", 4, "def", kToEnd, 0, 0), -1);  // haystack cut at 4
  EXPECT_EQ(Find("abcdef", -1, "dxx", 1, 0, 0), 3);      // needle cut at 1
  // A null haystack or needle gives -1 even when a nonzero length comes with it.
  EXPECT_EQ(Find(nullptr, 3, "a", 1, 0, 0), -1);
  EXPECT_EQ(haystack.Find(static_cast<const void*>(nullptr), 1, 0, 0), -1);
}

TEST(TextSearchFind, WideUnits) {
  // Positions here count 16-bit units: "cat" as a word starts at 7, "caf" at 11, and the accented
  // letter is the last unit, at 14.
  const std::u16string text = u"Concat cat caf\u00e9";
  const auto* hay = reinterpret_cast<const uint16_t*>(text.c_str());
  auto needle = [](const char16_t* n) { return reinterpret_cast<const uint16_t*>(n); };
  EXPECT_EQ(FindWide(hay, -1, needle(u"cat"), kToEnd, 0, kFindWholeWord), 7);
  EXPECT_EQ(FindWide(hay, -1, needle(u"cat"), kToEnd, 0, kFindWholeWord | kFindReturnEnd), 10);
  // Ignoring case also has to pair the accented capital with its small letter, which are outside
  // ASCII.
  EXPECT_EQ(FindWide(hay, -1, needle(u"CAF\u00c9"), kToEnd, 0, kFindIgnoreCase), 11);
  EXPECT_EQ(FindWide(hay, -1, needle(u"CAF\u00c9"), kToEnd, 0, 0), -1);
  EXPECT_EQ(FindWide(hay, -1, needle(u"c?t"), kToEnd, kToEnd, kFindWildcard | kFindBackward), 7);
  EXPECT_EQ(FindWide(hay, -1, needle(u"con*caf"), kToEnd, 0, kFindPattern | kFindIgnoreCase), 0);

  String wide;
  wide.AppendWide(hay, static_cast<int32_t>(text.size()));
  // The overload that takes a String also answers in 16-bit units, hence 14 and not a byte offset.
  EXPECT_EQ(FindWide(wide, needle(u"\u00e9"), kToEnd, 0, kFindAnyOf), 14);
}

// One replacement run. `expectedResult` is the number of replacements, but with kReplaceFirstOnly
// it is the position of the replaced hit, or -1 when nothing was replaced.
struct ReplaceCase {
  const char* text;
  const char* search;
  const char* replacement;
  uint32_t flags;
  int32_t start;
  int32_t maxCount;
  int32_t skipCount;
  const char* expectedText;
  int32_t expectedResult;
};

TEST(TextSearchReplaceAll, Table) {
  // With wildcards, each "?" in the replacement receives the character its counterpart in the
  // search text matched: "a?b*c?d" on "a1b--c2d" picks up 1 and 2, so "?-?" becomes "1-2".
  // skipCount leaves the first hits alone and does not count them: skipping one in "a-b-c" changes
  // only the second. Direction decides how overlapping hits are shared out: "aa" in "aaa" gives
  // "ba" forward and "ab" backward.
  const ReplaceCase cases[] = {
      {"abc", "a?c", "x?z", kFindWildcard, 0, kToEnd, 0, "xbz", 1},
      {"a-b-c", "-", "+", 0, 0, kToEnd, 0, "a+b+c", 2},
      {"a-b-c", "-", "--", 0, 0, kToEnd, 0, "a--b--c", 2},
      {"a-b-c", "-", "--", 0, 0, 1, 0, "a--b-c", 1},
      {"a-b-c", "-", "--", 0, 0, kToEnd, 1, "a-b--c", 1},
      {"a-b-c", "-", "--", 0, 2, kToEnd, 0, "a-b--c", 1},
      {"xx-yy-zz", "-", "::", kReplaceFirstOnly, 0, kToEnd, 0, "xx::yy-zz", 2},
      {"xx-yy-zz", "-", "::", kReplaceFirstOnly, 0, 0, 0, "xx-yy-zz", -1},
      {"xxyy", "-", "::", kReplaceFirstOnly, 0, kToEnd, 0, "xxyy", -1},
      {"a-b-c", "-", "+", kFindBackward, kToEnd, 1, 0, "a-b+c", 1},
      {"a-b-c", "-", "==", kFindBackward, kToEnd, kToEnd, 0, "a==b==c", 2},
      // A replacement that contains the search text is not searched again.
      {"aaa", "a", "aa", 0, 0, kToEnd, 0, "aaaaaa", 3},
      {"aaa", "a", "aa", kFindBackward, kToEnd, kToEnd, 0, "aaaaaa", 3},
      {"aaa", "aa", "b", kFindBackward, kToEnd, kToEnd, 0, "ab", 1},
      {"aaa", "aa", "b", 0, 0, kToEnd, 0, "ba", 1},
      {"a,b,,c", ",", "", 0, 0, kToEnd, 0, "abc", 3},
      {",,", ",", "", 0, 0, kToEnd, 0, "", 2},
      {"cat concat cat", "cat", "dog", kFindWholeWord, 0, kToEnd, 0, "dog concat dog", 2},
      {"say hello big world now", "hello*world", "X", kFindPattern, 0, kToEnd, 0, "say X now", 1},
      {"a1b--c2d", "a?b*c?d", "?-?", kFindPattern | kFindWildcard, 0, kToEnd, 0, "1-2", 1},
      {"abc abc", "a*c", "x", kFindPattern | kFindBackward, kToEnd, kToEnd, 0, "abc abc", 0},
      {"abc", "", "x", 0, 0, kToEnd, 0, "abc", 0},
      {"AbC abc", "ABC", "x", kFindIgnoreCase, 0, kToEnd, 0, "x x", 2},
      {"\"a\" a", "a", "b", kFindSkipQuotes, 0, kToEnd, 0, "\"a\" b", 1},
      {"a;b,c", ",;", "|", kFindAnyOf, 0, kToEnd, 0, "a|b|c", 2},
      // In a byte set "?" is literal, so the replacement's "?" stays too.
      {"ab?", "?b", "[?]", kFindAnyOf | kFindWildcard, 0, kToEnd, 0, "a[?][?]", 2},
  };
  for (const ReplaceCase& c : cases) {
    String text(c.text);
    const int32_t result = ReplaceAll(text, c.search, c.replacement, c.flags, c.start, c.maxCount, c.skipCount);
    EXPECT_EQ(Content(text), c.expectedText) << c.text << " / " << c.search;
    EXPECT_EQ(result, c.expectedResult) << c.text << " / " << c.search;
    // The rows make the text grow, shrink and become empty, so the String's internal state is
    // checked after each kind of edit.
    EXPECT_EQ(text.CheckIntegrity(), 0);
  }
}

TEST(TextSearchReplaceAll, FilterVetoesWithoutCounting) {
  // Vetoes the hit at 1. Since maxCount is 1 and the hit at 3 is still replaced, a vetoed hit does
  // not use up the limit.
  auto notAtOne = [](const String&, int32_t pos, int32_t, void*) { return pos != 1; };
  String text("a-b-c-d");
  EXPECT_EQ(ReplaceAll(text, "-", "+", 0, 0, 1, 0, notAtOne), 1);
  EXPECT_EQ(Content(text), "a-b+c-d");

  int calls = 0;
  // Captures nothing and reaches its counter through the context pointer passed as the last
  // argument of ReplaceAll.
  auto counting = [](const String& s, int32_t pos, int32_t length, void* context) {
    ++*static_cast<int*>(context);
    // Each replacement is one byte longer than its hit, so this holds for the second hit only if
    // the string and the position handed to the filter belong together.
    return s.At(pos) == '-' && length == 1;
  };
  String other("x-y-z");
  EXPECT_EQ(ReplaceAll(other, "-", "==", 0, 0, kToEnd, 0, counting, &calls), 2);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Content(other), "x==y==z");
}

TEST(TextSearchReplaceAll, FirstOnlyBackwardReportsPositionInResult) {
  String text("a-b-c");
  // The last "-" is at 3 and nothing before it changes, so 3 is also where "<->" begins in the
  // result.
  EXPECT_EQ(ReplaceAll(text, "-", "<->", kReplaceFirstOnly | kFindBackward, kToEnd), 3);
  EXPECT_EQ(Content(text), "a-b<->c");
}

using Fields = std::vector<std::string>;

// One split. `separators` is a set of single characters, not one string, and `text` is a
// std::string so that rows can contain zero bytes.
struct SplitCase {
  std::string text;
  const char* separators;
  uint32_t flags;
  Fields expected;
};

TEST(TextSearchSplit, FlagTable) {
  // Quotes protect separators only with kSplitQuotes, and stay in the field unless kSplitUnquote
  // removes them; doubled quotes inside need kSplitUndoubleQuotes as well. Trimming also applies
  // inside removed quotes, so a quoted " a " ends as "a". CR LF and LF CR each count as one line
  // end. With kSplitKeepEmpty a trailing separator adds an empty last field, yet an empty text
  // still gives no fields.
  const SplitCase cases[] = {
      {"a,,b,", ",", 0, {"a", "b"}},
      {"a,,b,", ",", kSplitKeepEmpty, {"a", "", "b", ""}},
      {"\"a,b\",c", ",", kSplitQuotes, {"\"a,b\"", "c"}},
      {"\"a,b\",c", ",", kSplitQuotes | kSplitUnquote, {"a,b", "c"}},
      {"\"a,b\",c", ",", 0, {"\"a", "b\"", "c"}},
      {"\"say \"\"hi\"\"\",x", ",", kSplitQuotes | kSplitUnquote | kSplitUndoubleQuotes, {"say \"hi\"", "x"}},
      {"\"say \"\"hi\"\"\",x", ",", kSplitQuotes | kSplitUnquote, {"say \"\"hi\"\"", "x"}},
      {" a , b ", ",", kSplitTrim, {"a", "b"}},
      {" \" a \" ,b", ",", kSplitTrim | kSplitUnquote, {"a", "b"}},
      {" , ", ",", kSplitTrim | kSplitKeepEmpty, {"", ""}},
      {"a\r\nb\nc\n\rd\re", "", kSplitAtLineEnd, {"a", "b", "c", "d", "e"}},
      {"a\n\nb", "", kSplitAtLineEnd, {"a", "b"}},
      {"a\n\nb", "", kSplitAtLineEnd | kSplitKeepEmpty, {"a", "", "b"}},
      {"a\n", "", kSplitAtLineEnd | kSplitKeepEmpty, {"a", ""}},
      {"a\r\nb", "", kSplitAtLineEnd | kSplitKeepSeparator, {"a\r\n", "b"}},
      {"a,b", ",", kSplitKeepSeparator, {"a,", "b"}},
      {" a ,b", ",", kSplitKeepSeparator | kSplitTrim, {"a,", "b"}},
      {std::string("a\0b", 3), ",", kSplitAtZero, {"a", "b"}},
      {std::string("a\0b", 3), ",", 0, {std::string("a\0b", 3)}},
      {"a,,b,c", ",", kSplitDoubledSeparator, {"a,,b", "c"}},
      {"a\\,b,c", ",", kSplitBackslash, {"a\\,b", "c"}},
      {"a\\,b,c", ",", 0, {"a\\", "b", "c"}},
      {"\"a\\\"b,c\",d", ",", kSplitQuotes | kSplitBackslash, {"\"a\\\"b,c\"", "d"}},
      // The separator test comes before the quote test.
      {"a\"b,c\"d", ",\"", kSplitQuotes, {"a", "b", "c", "d"}},
      // The backslash test comes before the line-end test.
      {"a\\\nb", "", kSplitAtLineEnd | kSplitBackslash, {"a\\\nb"}},
      {"\"abc,d", ",", kSplitQuotes, {"\"abc,d"}},
      {"", ",", kSplitKeepEmpty, {}},
      {"abc", "", 0, {"abc"}},
  };
  for (const SplitCase& c : cases) {
    std::vector<String> fields;
    // Split has to append: this element must survive at index 0, so the comparison starts at 1 and
    // the returned count covers the new fields only.
    fields.emplace_back("existing");
    const int32_t count = Split(Bytes(c.text), fields, c.separators, c.flags);
    Fields got;
    for (size_t i = 1; i < fields.size(); ++i) got.push_back(Content(fields[i]));
    EXPECT_EQ(got, c.expected) << "text \"" << c.text << "\" flags 0x" << std::hex << c.flags;
    EXPECT_EQ(count, static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(Content(fields[0]), "existing");
  }
}

TEST(TextSearchSplit, IntoLibraryVector) {
  Vector<String> fields;
  fields.Add(String("existing"));
  EXPECT_EQ(Split("a;b;;c", fields, ";", kSplitKeepEmpty), 4);
  // Stops the test when the count is wrong, so the indexes 3 and 4 below are not read past the
  // end.
  ASSERT_EQ(fields.Count(), 5);
  EXPECT_EQ(Content(fields[3]), "");
  EXPECT_EQ(Content(fields[4]), "c");
}

// One removal: `set` lists single characters, and `expectedCount` is the number of characters
// taken out.
struct RemoveCase {
  std::string text;
  const char* set;
  int32_t start;
  uint32_t flags;
  const char* expectedText;
  int32_t expectedCount;
};

TEST(TextSearchRemoveChars, FlagTable) {
  // `start` is inclusive in both directions: from 1 backward, "--x" loses both dashes, while from
  // 2 backward "a-b-c" loses only the dash at 1. kRemoveStopAtKept ends at the first character
  // that stays, which strips blanks from one end only. kRemoveNotInSet turns the set around, so
  // "a1b2c3" keeps its digits. An empty set or a start beyond the text removes nothing.
  const RemoveCase cases[] = {
      {"a-b-c", "-", 0, 0, "abc", 2},
      {"a-b-c", "-", 2, 0, "a-bc", 1},
      {"a-b-c", "-", 0, kRemoveFirstOnly, "ab-c", 1},
      {"a-b-c", "-", kToEnd, kRemoveBackward | kRemoveFirstOnly, "a-bc", 1},
      {"a-b-c", "-", 2, kRemoveBackward, "ab-c", 1},
      {"  abc  ", " ", 0, kRemoveStopAtKept, "abc  ", 2},
      {"  abc  ", " ", kToEnd, kRemoveBackward | kRemoveStopAtKept, "  abc", 2},
      {"aXbxc", "x", 0, kRemoveIgnoreCase, "abc", 2},
      {"aXbxc", "x", 0, 0, "aXbc", 1},
      {"a1b2c3", "0123456789", 0, kRemoveNotInSet, "123", 3},
      {"a\"-\"-b", "-", 0, kRemoveSkipQuotes, "a\"-\"b", 1},
      {"-\"-\"-", "-", kToEnd, kRemoveBackward | kRemoveSkipQuotes, "\"-\"", 2},
      {"--x", "-", 1, kRemoveBackward, "x", 2},
      {"abc", "", 0, 0, "abc", 0},
      {"abc", "a", 5, 0, "abc", 0},
      {"aaa", "a", 0, 0, "", 3},
      {"", "a", 0, 0, "", 0},
  };
  for (const RemoveCase& c : cases) {
    String text = Bytes(c.text);
    EXPECT_EQ(RemoveChars(text, c.set, c.start, c.flags), c.expectedCount) << c.text;
    EXPECT_EQ(Content(text), c.expectedText) << c.text << " flags 0x" << std::hex << c.flags;
    EXPECT_EQ(text.CheckIntegrity(), 0);
  }
}

TEST(TextSearchNormalizeLineEnds, Table) {
  // `changes` counts the line ends that were rewritten, not bytes: LF, CR and LF CR count one
  // each, and a CR LF already in place counts none.
  const struct {
    const char* text;
    const char* expected;
    int32_t changes;
  } cases[] = {
      {"a\nb\rc\n\rd", "a\r\nb\r\nc\r\nd", 3},
      {"a\r\nb", "a\r\nb", 0},
      {"\n\r\n", "\r\n\r\n", 1},  // the CR belongs to the CR LF after it
      {"\r", "\r\n", 1},
      {"\n\n", "\r\n\r\n", 2},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    String text(c.text);
    EXPECT_EQ(NormalizeLineEnds(text), c.changes) << c.text;
    EXPECT_EQ(Content(text), c.expected);
    // Conversion can double the length, as with two LF becoming four bytes, so the String is
    // checked after growing.
    EXPECT_EQ(text.CheckIntegrity(), 0);
  }
}

}  // namespace
}  // namespace lk
