/*
 * Checks the number parsers and the small text-cutting helpers against tables of inputs and exact
 * results. The cursor parsers start at a given index and move it past what they used, so the tests
 * compare the cursor as well as the value; ParseDouble reports the bytes it consumed instead. The
 * cutting helpers write to strings passed in, and the tests reuse those strings between calls to
 * show that a failed call leaves them alone.
 */
#include "core/NumberParse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace lk {
namespace {

// Built from the stored length, not up to the first zero byte: the decoded "00-ff" starts with a
// zero, and a C string comparison would see it as empty.
std::string Content(const String& s) { return std::string(s.c_str(), static_cast<size_t>(s.Length())); }

TEST(NumberParse, IntegerAtCursor) {
  const struct {
    const char* text;
    int32_t cursor;
    int32_t value;
    int32_t cursorAfter;
  } cases[] = {
      {"-12x", 0, -12, 3},
      {"+7", 0, 7, 2},
      {"a42b", 1, 42, 3},
      {"x", 0, 0, 0},
      {"-", 0, 0, 0},
      {"99999999999", 0, INT32_MAX, 11},
      {"-99999999999", 0, INT32_MIN, 12},
      {"2147483647", 0, INT32_MAX, 10},
      {"abc", 3, kNoInteger, 3},
      {"abc", -1, kNoInteger, -1},
      {"", 0, kNoInteger, 0},
  };
  for (const auto& c : cases) {
    int32_t cursor = c.cursor;
    EXPECT_EQ(ParseInteger(c.text, cursor), c.value) << c.text;
    EXPECT_EQ(cursor, c.cursorAfter) << c.text;
  }
}

TEST(NumberParse, Unsigned64AndHex) {
  int32_t cursor = 0;
  EXPECT_EQ(ParseUnsigned64("123abc", cursor), 123u);
  EXPECT_EQ(cursor, 3);
  cursor = 0;
  EXPECT_EQ(ParseUnsigned64("18446744073709551614", cursor), UINT64_MAX - 1);
  cursor = 0;
  // This is 2 to the power 64, one more than fits. Overflow gives kNoUnsigned64 here, unlike
  // ParseInteger, which stops at its limit.
  EXPECT_EQ(ParseUnsigned64("18446744073709551616", cursor), kNoUnsigned64);
  cursor = 0;
  EXPECT_EQ(ParseUnsigned64("-5", cursor), 0u);  // digits only
  EXPECT_EQ(cursor, 0);
  cursor = 9;
  EXPECT_EQ(ParseUnsigned64("1", cursor), kNoUnsigned64);

  cursor = 0;
  EXPECT_EQ(ParseHex("1aF!", cursor), 0x1AFu);
  EXPECT_EQ(cursor, 3);
  cursor = 4;
  // A cursor at the end gives plain 0 for hex, so the value alone does not tell a caller this from
  // a parsed zero.
  EXPECT_EQ(ParseHex("1aF!", cursor), 0u);
}

TEST(NumberParse, FloatingValues) {
  const struct {
    const char* text;
    double value;
    int32_t consumed;
  } cases[] = {
      {"0.1", 0.1, 3},       {"3.14159", 3.14159, 7}, {"-.5", -0.5, 3},  {"1e3", 1000.0, 3},
      {"2.5E-2x", 0.025, 6}, {"5.", 5.0, 2},         {"1e", 1.0, 1},    {"1e+", 1.0, 1},
      {"+", 0.0, 0},         {".", 0.0, 0},           {"abc", 0.0, 0},   {"1e999999999", HUGE_VAL, 11},
  };
  // An exponent counts only with a digit behind it: "1e+" consumes just the "1" and leaves the
  // rest to the caller.
  for (const auto& c : cases) {
    int32_t consumed = -1;
    EXPECT_EQ(ParseDouble(c.text, static_cast<int32_t>(std::strlen(c.text)), &consumed), c.value) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
  }
  // Long runs of leading zeros or of digits beyond the kept ones still count
  // in full against the exponent.
  const struct {
    std::string text;
    double value;
  } longRuns[] = {
      {"0." + std::string(400, '0') + "5e401", 5.0},
      {"0." + std::string(1000, '0') + "25e1001", 2.5},
      {std::string(500, '9') + "e-500", 1.0},
      {"1" + std::string(600, '0') + "e-600", 1.0},
      {"0." + std::string(1000, '0') + "1", 0.0},
      {std::string(500, '9'), HUGE_VAL},
      // A normal value written with more than 308 places behind the point.
      {"1234567890123456789012e-320", 1.234567890123456789012e-299},
  };
  for (const auto& c : longRuns) {
    int32_t consumed = -1;
    EXPECT_DOUBLE_EQ(ParseDouble(c.text.c_str(), static_cast<int32_t>(c.text.size()), &consumed), c.value)
        << c.text.size() << " bytes";
    EXPECT_EQ(consumed, static_cast<int32_t>(c.text.size()));
  }
  EXPECT_EQ(NumberAnywhere("size: -2.5e3 KB"), -2500.0);
  EXPECT_EQ(NumberAnywhere("none"), 0.0);
  // The search begins at index 1, behind the first number, and so finds the 2.
  EXPECT_EQ(NumberAnywhere("1 and 2", 1), 2.0);
  EXPECT_EQ(IntegerAnywhere("v 42."), 42);
  EXPECT_EQ(IntegerAnywhere("none"), 0);
}

TEST(NumberParse, HexDecode) {
  const struct {
    const char* text;
    const char* separators;
    int32_t result;
    std::string after;
  } cases[] = {
      {"0A 1b", " ", 2, std::string("\x0A\x1B", 2)},
      {"00-ff", "-", 2, std::string("\x00\xFF", 2)},
      {"0A1", " ", -1, "0A1"},
      {"0G", " ", -2, "0G"},
      {"0A 1b", "", -1, "0A 1b"},
      {"", " ", 0, ""},
  };
  for (const auto& c : cases) {
    String text(c.text);
    EXPECT_EQ(HexDecode(text, c.separators), c.result) << c.text;
    EXPECT_EQ(Content(text), c.after) << c.text;
  }
}

TEST(NumberParse, ExtractionHelpers) {
  const String hello("hello");
  EXPECT_EQ(Content(Substring(hello, 1, 3)), "ell");
  // A start before the text does not use up the count: two bytes are still returned.
  EXPECT_EQ(Content(Substring(hello, -5, 2)), "he");
  EXPECT_EQ(Content(Substring(hello, 3)), "lo");
  EXPECT_EQ(Content(Substring(hello, 9, 1)), "");
  EXPECT_EQ(Content(Substring(hello, 2, 0)), "");

  String text("name=value"), tail("old");
  EXPECT_FALSE(CutTailAt(text, "#", tail));
  EXPECT_EQ(Content(tail), "old");
  EXPECT_TRUE(CutTailAt(text, "=", tail));
  EXPECT_EQ(Content(text), "name");
  EXPECT_EQ(Content(tail), "=value");

  String before, after;
  EXPECT_TRUE(SplitAtLastByte("a/b/c", '/', before, after));
  EXPECT_EQ(Content(before), "a/b");
  EXPECT_EQ(Content(after), "c");
  // Without the separator both outputs keep what the previous call wrote.
  EXPECT_FALSE(SplitAtLastByte("abc", '/', before, after));
  EXPECT_EQ(Content(before), "a/b");
  String path("dir/file");
  // Both parts must be taken from the input before the first output is written, since that write
  // replaces the input.
  EXPECT_TRUE(SplitAtLastByte(path, '/', path, after));  // output aliasing the input
  EXPECT_EQ(Content(path), "dir");
  EXPECT_EQ(Content(after), "file");
}

TEST(NumberParse, TakeQuoted) {
  // The text is x"ab""c"y with the opening quote at index 1. The doubled quote stands for one
  // quote in the content, and the whole quoted part is cut out, leaving xy.
  String text("x\"ab\"\"c\"y"), content;
  EXPECT_TRUE(TakeQuoted(text, 1, '"', content));
  EXPECT_EQ(Content(content), "ab\"c");
  EXPECT_EQ(Content(text), "xy");

  String unclosed("\"abc"), untouched("keep");
  EXPECT_FALSE(TakeQuoted(unclosed, 0, '"', untouched));
  EXPECT_EQ(Content(unclosed), "\"abc");
  EXPECT_EQ(Content(untouched), "keep");
  // Index 1 holds a letter, not the quote, and index 7 lies beyond the four bytes; both are
  // refused like the missing end quote.
  EXPECT_FALSE(TakeQuoted(unclosed, 1, '"', untouched));
  EXPECT_FALSE(TakeQuoted(unclosed, 7, '"', untouched));

  // An empty quoted part is a success with empty content, not a failure.
  String empty("''"), got;
  EXPECT_TRUE(TakeQuoted(empty, 0, '\'', got));
  EXPECT_EQ(Content(got), "");
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
}  // namespace lk
