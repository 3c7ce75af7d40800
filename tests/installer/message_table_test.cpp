/*
 * Exercises the table of messages in several languages and the text functions around it. Load
 * takes the texts message by message with one entry per language, SetMessage writes single texts,
 * and Message returns the text of the current language with CR LF line ends and its macros filled
 * in from the macro source. A filled text is stored, so the macro values have to be right by the
 * time of the first lookup. Line ends, macros and number formats are also tested without a table.
 */
#include "installer/MessageTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sea {
namespace {

std::string Str(const lk::String& s) { return std::string(s.c_str(), s.Length()); }

// Counts the units up to the terminating zero, because the String constructor takes a length in
// 16-bit units.
lk::String Wide(const char16_t* text) {
  int32_t units = 0;
  while (text[units] != 0) ++units;
  return lk::String(reinterpret_cast<const uint16_t*>(text), units);
}

// Fixed macro values; counts how often each value is asked for.
class FixedMacros : public MessageMacroSource {
 public:
  lk::String product = "Tool";
  // Holds a macro itself, which shows whether an inserted value is searched again.
  lk::String description = "A <product> helper";
  lk::String os = "Windows 7";
  // Mutable because ProductName is const but has to count.
  mutable int productCalls = 0;

  lk::String ProductName() const override {
    ++productCalls;
    return product;
  }
  lk::String Description() const override { return description; }
  lk::String OsName() const override { return os; }
};

// CR LF and LF CR are one line end, while two equal characters are two. Pairs are taken from the
// left: in CR LF CR the first two belong together and the last stands alone, which gives two line
// ends.
TEST(MessageLineEnds, NormalisesEveryKindOfLineEnd) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\nb", "a\r\nb"},       {"a\rb", "a\r\nb"},         {"a\r\nb", "a\r\nb"},   {"a\n\rb", "a\r\nb"},
      {"a\n\nb", "a\r\n\r\nb"}, {"a\r\rb", "a\r\n\r\nb"},   {"a\r\n\rb", "a\r\n\r\nb"},
      {"\n", "\r\n"},           {"no line end", "no line end"}, {"", ""},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(output, Str(NormaliseLineEnds(input))) << input;
}

// The last exact match wins, so English at 0 and 2 gives 2. Without a match the first language is
// used.
TEST(MessageDefaultLanguage, PrefersTheLastEnglish) {
  struct Case {
    std::vector<lk::String> names;
    int32_t expected;
  };
  const Case cases[] = {
      {{"Deutsch"}, 0},
      {{"Deutsch", "English", "Français"}, 1},
      {{"English", "Deutsch", "English"}, 2},
      {{"english", "Deutsch"}, 0},  // the name must match exactly
      {{"Deutsch", "Français"}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, MessageTable::DefaultLanguage(c.names));
}

class MessageTableTest : public testing::Test {
 protected:
  // With two languages, message m in language l is entry m * 2 + l: the English text of message 1
  // is entry 3, C CR D. English is also the default language, so the tests start with language 1.
  void SetUp() override {
    // Two languages, messages in configuration order (message-major).
    table.Load({"Deutsch", "English"}, 3, {"Titel", "Title", "A\nB", "C\rD", "Hallo <product>", "Hello <product> <product>"});
    // The table asks this object for values during lookup, which is what productCalls counts.
    table.SetMacroSource(&macros);
  }
  MessageTable table;
  FixedMacros macros;
};

TEST_F(MessageTableTest, LooksUpInTheCurrentLanguage) {
  EXPECT_EQ(1, table.CurrentLanguage());
  EXPECT_EQ("Title", Str(table.Message(0)));
  EXPECT_EQ("C\r\nD", Str(table.Message(1)));
  table.SetCurrentLanguage(0);
  EXPECT_EQ("Titel", Str(table.Message(0)));
  EXPECT_EQ("A\r\nB", Str(table.Message(1)));
}

TEST_F(MessageTableTest, OutOfRangeIsEmpty) {
  // 3 is the first number past the loaded messages. The largest 32-bit value would overflow if it
  // were multiplied by the number of languages before the range check.
  for (int32_t number : {-1, 3, kMaxMessages, 0x7FFFFFFF}) EXPECT_TRUE(table.Message(number).IsEmpty()) << number;
  MessageTable unloaded;
  EXPECT_FALSE(unloaded.IsLoaded());
  EXPECT_TRUE(unloaded.Message(0).IsEmpty());
  EXPECT_TRUE(unloaded.LanguageName(0).IsEmpty());
}

// A number past either end moves to the nearest language, here 1 for 7 and 0 for -3.
TEST_F(MessageTableTest, LanguageSelectionIsClipped) {
  table.SetCurrentLanguage(7);
  EXPECT_EQ(1, table.CurrentLanguage());
  table.SetCurrentLanguage(-3);
  EXPECT_EQ(0, table.CurrentLanguage());
}

TEST_F(MessageTableTest, ReplacesEveryMacroInPlace) {
  EXPECT_EQ("Hello Tool Tool", Str(table.Message(2)));
  // The stored text itself was replaced: a later name change is not seen.
  macros.product = "Other";
  EXPECT_EQ("Hello Tool Tool", Str(table.Message(2)));
}

// Message 0 has no macro and asks for nothing. Message 2 contains <product> twice, yet the value
// is fetched once for both.
TEST_F(MessageTableTest, ValuesAreAskedOnlyWhenTheMacroOccurs) {
  table.Message(0);
  EXPECT_EQ(0, macros.productCalls);
  table.Message(2);
  EXPECT_EQ(1, macros.productCalls);
}

TEST_F(MessageTableTest, SetMessageGrowsAndNormalises) {
  // Writing message 5 extends the table from three messages to six; the skipped numbers 3 and 4
  // exist but are empty.
  EXPECT_TRUE(table.SetMessage(5, "x\ny"));
  EXPECT_EQ(6, table.MessageCount());
  EXPECT_EQ("x\r\ny", Str(table.Message(5)));
  EXPECT_TRUE(table.Message(4).IsEmpty());
  EXPECT_EQ("Hello Tool Tool", Str(table.Message(2)));  // existing rows keep their place
  // The other language must have survived the growth as well.
  table.SetCurrentLanguage(0);
  EXPECT_EQ("Hallo Tool", Str(table.Message(2)));
  // Message numbers run from 0 to kMaxMessages - 1, so this one is just too high. In the next call
  // the language is refused, since only 0 and 1 exist.
  EXPECT_FALSE(table.SetMessage(kMaxMessages, "too far"));
  EXPECT_FALSE(table.SetMessage(1, 2, "no such language"));
}

TEST(MessageTableLimits, LastMessageOfAFullTableIsAddressable) {
  MessageTable table;
  // All texts but the last are empty, so a lookup that is off by one returns an empty string.
  std::vector<lk::String> texts(kMaxMessages);
  texts.back() = "last";
  table.Load({"Only"}, kMaxMessages, texts);
  EXPECT_EQ("last", Str(table.Message(kMaxMessages - 1)));
  EXPECT_TRUE(table.Message(kMaxMessages).IsEmpty());
}

// SetMessage must work on a table that was never loaded and has no language names, and the text
// must be readable straight away.
TEST(MessageTableLimits, UninstallerTableWithoutLanguages) {
  MessageTable table;
  EXPECT_TRUE(table.SetMessage(99, "Close it"));
  EXPECT_EQ("Close it", Str(table.Message(99)));
}

// Each macro gets one pass. The product value P <os> is completed because the pass for <os> comes
// later, whereas a <product> brought in by the description arrives after its pass and stays.
TEST(MessageMacros, AppliedInOrderProductDescriptionOs) {
  FixedMacros macros;
  macros.product = "P <os>";
  const std::pair<const char*, const char*> cases[] = {
      {"<product>", "P Windows 7"},
      {"<description>", "A <product> helper"},  // later values are not revisited by earlier macros
      {"<os>/<os>", "Windows 7/Windows 7"},
      {"<Product>", "<Product>"},  // macros are case sensitive
      {"<product", "<product"},
  };
  for (const auto& [input, output] : cases) {
    lk::String text(input);
    ReplaceMessageMacros(text, macros);
    EXPECT_EQ(output, Str(text)) << input;
  }
}

// The macro values are 8-bit texts and have to be widened before they go into the UTF-16 message.
TEST(MessageMacros, WideFormInUtf16Texts) {
  FixedMacros macros;
  lk::String text = Wide(u"Welcome to <product> on <os>.");
  ReplaceMessageMacrosWide(text, macros);
  EXPECT_EQ(Str(Wide(u"Welcome to Tool on Windows 7.")), Str(text));
}

// The nine bytes contain the UTF-16 form of <os> starting at byte 1. An odd offset is in the
// middle of a unit, so the text must stay unchanged. The length is given explicitly because the
// literal contains zero bytes.
TEST(MessageMacros, WideMatchStaysOnUnitBoundaries) {
  FixedMacros macros;
  // "<os>" in 8-bit form inside a UTF-16 text is not a UTF-16 macro, and a
  // match shifted by one byte must not be taken.
  lk::String text("x<\0o\0s\0>\0", 9);
  const lk::String before = text;
  ReplaceMessageMacrosWide(text, macros);
  EXPECT_EQ(Str(before), Str(text));
}

// The value is a text and replaces a conversion of any listed type as it is, so %5d adds no
// padding. %% becomes a single percent sign, while an unknown conversion such as %q and a percent
// sign at the end stay as written.
TEST(MessageFormat, FillsEveryConversionWithTheOneValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"This product needs %d-bit Windows.", "This product needs 64-bit Windows."},
      {"Needs %s", "Needs 64"},
      {"%lu%%", "64%"},
      {"%5d!", "64!"},
      {"needs %s; install %s first", "needs 64; install 64 first"},
      {"no conversion", "no conversion"},
      {"trailing %", "trailing %"},
      {"%q", "%q"},
      {"", ""},
  };
  for (const auto& [format, output] : cases) EXPECT_EQ(output, Str(FormatMessageText(format, "64"))) << format;
}

// ANSI and marked UTF-8 texts combine in marked form, whichever side is
// marked; the native build reads ANSI as Latin-1, so "\xE9" is U+00E9.
struct MixCase {
  const char* Text;
  const char* Value;
  const char* Expected;
};

// The marker applies to the whole text, so it moves to the front and the ANSI side is recoded: the
// byte E9 combined with a marked value becomes C3 A9.
const MixCase kMixCases[] = {
    {"Welcome to <product>.", "|Caf\xC3\xA9", "|Welcome to Caf\xC3\xA9."},
    {"|Willkommen bei <product> \xC3\xBC", "Tool", "|Willkommen bei Tool \xC3\xBC"},
    {"|\xC3\xBC <product>", "|Caf\xC3\xA9", "|\xC3\xBC Caf\xC3\xA9"},
    {"Caf\xE9 <product>", "|\xC3\xBC", "|Caf\xC3\xA9 \xC3\xBC"},
    {"Caf\xE9 <product>", "Tool", "Caf\xE9 Tool"},  // two ANSI texts stay ANSI
    {"no macro", "|Caf\xC3\xA9", "no macro"},      // nothing goes in, nothing changes
};

TEST(MessageMacros, MarkedAndAnsiTextsCombineInMarkedForm) {
  for (const MixCase& c : kMixCases) {
    FixedMacros macros;
    macros.product = c.Value;
    lk::String text(c.Text);
    ReplaceMessageMacros(text, macros);
    EXPECT_EQ(c.Expected, Str(text)) << c.Text;
  }
}

TEST(MessageFormat, MarkedAndAnsiTextsCombineInMarkedForm) {
  // As with macros, a marked value leaves a text without a conversion unmarked, because nothing of
  // it is inserted.
  const MixCase cases[] = {
      {"%s needs Windows.", "|Caf\xC3\xA9", "|Caf\xC3\xA9 needs Windows."},
      {"|\xC3\xBC %s", "|Caf\xC3\xA9", "|\xC3\xBC Caf\xC3\xA9"},
      {"|\xC3\xBC %d", "64", "|\xC3\xBC 64"},
      {"no conversion", "|x", "no conversion"},
  };
  for (const MixCase& c : cases) EXPECT_EQ(c.Expected, Str(FormatMessageText(c.Text, c.Value))) << c.Text;
}

}  // namespace
}  // namespace sea
