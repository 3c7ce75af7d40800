/*
 * Checks the conversions between wide strings, UTF-8 and marked text, where a leading '|' says
 * that the bytes after it are UTF-8 and text without it is ANSI. Two helpers turn wide strings
 * into unit vectors and back, so that a test can state exact UTF-16 units and a failure prints
 * them. The first tests cover plain UTF-8, well formed and malformed; the later ones build on that
 * for the choice of form and for conversion in both directions.
 */
#include "core/MarkedText.h"

#include <gtest/gtest.h>

#include <vector>

namespace lk {
namespace {

std::vector<uint16_t> Units(const String& wide) {
  return std::vector<uint16_t>(wide.Wide(), wide.Wide() + wide.WideLength());
}

String WideOf(std::initializer_list<uint16_t> units) {
  String out;
  for (uint16_t u : units) out.AppendWideUnit(u);
  return out;
}

TEST(Utf8, RoundTripsEveryEncodingLength) {
  struct Row {
    const char* utf8;
    std::vector<uint16_t> units;
  };
  // The rows take one to four bytes a character. The four-byte one needs a surrogate pair: 0x1F600
  // less 0x10000 is 0xF600, whose upper ten bits 0x3D give 0xD83D and lower ten 0x200 give 0xDE00.
  const Row rows[] = {
      {"A", {0x41}},
      {"\xC3\xA9", {0xE9}},
      {"\xD0\x96", {0x416}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
      {"a\xE6\x97\xA5z", {0x61, 0x65E5, 0x7A}},
  };
  for (const Row& row : rows) {
    String wide = Utf8ToWide(row.utf8);
    EXPECT_EQ(Units(wide), row.units) << row.utf8;
    EXPECT_STREQ(WideToUtf8(wide.Wide(), wide.WideLength()).c_str(), row.utf8) << row.utf8;
  }
}

TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
  struct Row {
    const char* utf8;
    std::vector<uint16_t> units;
  };
  const Row rows[] = {
      {"\xC3", {0xFFFD}},                    // truncated at the end
      {"\xC3" "A", {0xFFFD, 0x41}},          // continuation missing
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},        // overlong lead byte
      {"\xE0\x80\xAF", {0xFFFD}},            // overlong three-byte form
      {"\xED\xA0\x80", {0xFFFD}},            // encoded surrogate
      {"\xFF", {0xFFFD}},
  };
  for (const Row& row : rows) EXPECT_EQ(Units(Utf8ToWide(row.utf8)), row.units);
  // A high surrogate without its partner becomes U+FFFD, and the unit after it must survive.
  String lone = WideOf({0xD800, 0x41});
  EXPECT_STREQ(WideToUtf8(lone.Wide(), lone.WideLength()).c_str(), "\xEF\xBF\xBD" "A");
}

TEST(MarkedText, WideToMarkedChoosesTheNarrowestForm) {
  // The native code page stand-in is Latin-1: U+00E9 fits, U+0416 does not.
  EXPECT_STREQ(WideToMarked(WideOf({'C', ':', '\\', 'a'})).c_str(), "C:\\a");
  EXPECT_STREQ(WideToMarked(WideOf({'x', 0xE9})).c_str(), "x\xE9");
  EXPECT_STREQ(WideToMarked(WideOf({'x', 0x416})).c_str(), "|x\xD0\x96");
  EXPECT_TRUE(WideToMarked(String()).IsEmpty());
}

TEST(MarkedText, MarkedToWideReadsUtf8AfterTheMarkerAndAnsiOtherwise) {
  EXPECT_EQ(Units(MarkedToWide("|x\xD0\x96")), (std::vector<uint16_t>{'x', 0x416}));
  EXPECT_EQ(Units(MarkedToWide("x\xE9")), (std::vector<uint16_t>{'x', 0xE9}));
  // Without the marker the same bytes are two ANSI characters.
  EXPECT_EQ(Units(MarkedToWide("\xD0\x96")), (std::vector<uint16_t>{0xD0, 0x96}));
  String wide = WideOf({'C', ':', '\\', 0x65E5, 0x672C});
  EXPECT_EQ(Units(MarkedToWide(WideToMarked(wide))), Units(wide));
}

TEST(MarkedText, ToMarkedUtf8ConvertsAnsiOnce) {
  EXPECT_STREQ(ToMarkedUtf8("a\xE9").c_str(), "|a\xC3\xA9");
  // Text that already has the marker comes back unchanged; converting its bytes again would encode
  // each of them twice.
  EXPECT_STREQ(ToMarkedUtf8("|a\xC3\xA9").c_str(), "|a\xC3\xA9");
  EXPECT_TRUE(ToMarkedUtf8(String()).IsEmpty());
  EXPECT_STREQ(MarkedToUtf8("|\xD0\x96").c_str(), "\xD0\x96");
  EXPECT_STREQ(MarkedToUtf8("\xE9").c_str(), "\xC3\xA9");
}

}  // namespace
}  // namespace lk
