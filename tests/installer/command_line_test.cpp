/*
 * Checks command line parsing from the whole down to its parts. A table of 8-bit command lines
 * runs through ParseCommandLine as one parameterised test, each row stating the outcome, the
 * refusal text and the options that must differ from their defaults. Separate tests then cover
 * splitting into atoms, quote removal, the usage text and the program's file name. The last group
 * starts from UTF-16: it skips the program name and parses the rest, checking that characters
 * outside the 8-bit code page survive in the options and in the refusal text.
 */
#include "installer/CommandLine.h"

#include "core/MarkedText.h"

#include <gtest/gtest.h>

#include <string>

namespace sea {
namespace {

// What a parse is expected to leave behind. Fields left at their default
// must stay at the default after the parse.
struct Expected {
  // The defaults describe an accepted parse that set nothing, so a table row names only what
  // differs from that.
  bool accepted = true;
  std::string reason;
  bool automatic = false;
  bool uninstall = false;
  bool minimised = false;
  std::string installDir;
  std::string displayName;
  std::string uninstallName;
  std::string runAfter;
  std::string batch1;
  std::string batch2;
  std::string batch3;
};

// Holds bare pointers, so the texts must outlive the table: literals do, and built lines need a
// namespace-scope string behind them.
struct ParseCase {
  const char* name;
  const char* commandLine;
  Expected expected;
};

Expected Accepted() { return Expected{}; }
Expected Refused(const std::string& reason) {
  Expected e;
  e.accepted = false;
  e.reason = reason;
  return e;
}
// Takes the expectation by value and returns the changed copy, so calls nest:
// With(With(Accepted(), &Expected::automatic), &Expected::minimised) sets two flags. The type of
// the member pointer selects this overload or the text one.
Expected With(Expected e, bool Expected::*field) {
  e.*field = true;
  return e;
}
Expected With(Expected e, std::string Expected::*field, const char* value) {
  e.*field = value;
  return e;
}

// The first prefix is for an atom that does not begin with a slash or dash, the second for one
// that does but matches no option. Both strings must stay above kCases, which joins them while it
// is being initialised; within one source file such objects are initialised in order of
// declaration.
const std::string kUnexpected = "Unexpected command line parameter:\n";
const std::string kIllegal = "Illegal command line atom:\n";

// Nineteen valid atoms and then the given one, which therefore stands in twentieth place, just
// past the limit.
std::string TwentyAtoms(const char* last) {
  std::string line;
  for (int i = 0; i < 19; ++i) line += "/a ";
  return line + last;
}
// Kept as named constants because kCases stores their c_str() pointers. The bad atom shows that
// the twentieth is not even checked, the valid /min that it has no effect.
const std::string kTwentyWithBadLast = TwentyAtoms("bogus");
const std::string kTwentyWithMinLast = TwentyAtoms("/min");

// Some rows look alike but follow different rules. /a and /min must match exactly, while
// /uninstall:Tool still switches uninstall on and yields no name, since a name is taken only after
// "/u:". /d:, /n: and /u: accept a bare value; /r: and /b1: to /b3: need an opening quote. In the
// commands a backquote becomes a quote and ~~ a line break, paired from the left: a~~~b gives a,
// CRLF, ~b.
const ParseCase kCases[] = {
    {"Empty", "", Accepted()},
    {"OnlyWhiteSpace", " \t\r\n ", Accepted()},
    {"AutomaticSlash", "/a", With(Accepted(), &Expected::automatic)},
    {"AutomaticUpperCase", "/A", With(Accepted(), &Expected::automatic)},
    {"AutomaticDash", "-a", With(Accepted(), &Expected::automatic)},
    {"AutomaticIsExact", "/auto", Refused(kIllegal + "/auto")},
    {"LoneSlashIgnored", "/ /a", With(Accepted(), &Expected::automatic)},
    {"LoneDashIgnored", "-", Accepted()},
    {"NoSwitchCharacter", "setup", Refused(kUnexpected + "setup")},
    {"NoSwitchAfterValidAtom", "/a x", Refused(kUnexpected + "x")},
    {"QuotedAtomKeepsQuotes", "\"a b\"", Refused(kUnexpected + "\"a b\"")},
    {"UnknownOption", "/x", Refused(kIllegal + "/x")},
    {"UnknownOptionDash", "-zz", Refused(kIllegal + "-zz")},
    {"InstallDirQuotedWithSpace", "/d:\"C:\\My Apps\\Tool\"",
     With(Accepted(), &Expected::installDir, "C:\\My Apps\\Tool")},
    {"InstallDirUnquoted", "/D:C:\\Tools", With(Accepted(), &Expected::installDir, "C:\\Tools")},
    {"InstallDirOpenQuoteOnly", "/d:\"", Accepted()},
    {"InstallDirUnterminatedQuote", "/d:\"C:\\A B", With(Accepted(), &Expected::installDir, "C:\\A B")},
    {"InstallDirDoubledQuote", "/d:\"a\"\"b\"", With(Accepted(), &Expected::installDir, "a\"b")},
    {"InstallDirLaterWins", "/d:one /d:two", With(Accepted(), &Expected::installDir, "two")},
    {"DisplayName", "/n:\"My Product\"", With(Accepted(), &Expected::displayName, "My Product")},
    {"DisplayNameWithoutColonIsIllegal", "/n", Refused(kIllegal + "/n")},
    {"UninstallWithName", "/u:\"My Product\"",
     With(With(Accepted(), &Expected::uninstall), &Expected::uninstallName, "My Product")},
    {"UninstallUnquotedName", "/U:Tool", With(With(Accepted(), &Expected::uninstall), &Expected::uninstallName, "Tool")},
    {"UninstallWithoutColon", "/u", With(Accepted(), &Expected::uninstall)},
    {"UninstallEmptyName", "/u:", With(Accepted(), &Expected::uninstall)},
    {"UninstallWordIsPrefixMatch", "/uninstall:Tool", With(Accepted(), &Expected::uninstall)},
    {"RunAfterBackquotes", "/r:\"`C:\\A B\\x.exe` -q\"",
     With(Accepted(), &Expected::runAfter, "\"C:\\A B\\x.exe\" -q")},
    {"RunAfterNeedsQuote", "/r:prog", Refused(kIllegal + "/r:prog")},
    {"Batch1LinesAndQuotes", "/b1:\"echo `hi`~~del x\"",
     With(Accepted(), &Expected::batch1, "echo \"hi\"\r\ndel x")},
    {"Batch2", "/B2:\"a~~b~~c\"", With(Accepted(), &Expected::batch2, "a\r\nb\r\nc")},
    {"Batch3TripleTilde", "/b3:\"a~~~b\"", With(Accepted(), &Expected::batch3, "a\r\n~b")},
    {"BatchWithoutQuoteIsIllegal", "/b1:x", Refused(kIllegal + "/b1:x")},
    {"BatchFourIsIllegal", "/b4:\"x\"", Refused(kIllegal + "/b4:\"x\"")},
    {"Minimised", "/MIN", With(Accepted(), &Expected::minimised)},
    {"MinimisedLowerCase", "-min", With(Accepted(), &Expected::minimised)},
    {"MinimisedIsExact", "/minimal", Refused(kIllegal + "/minimal")},
    {"WhiteSpaceSeparators", "\t/a\r\n/min  ", With(With(Accepted(), &Expected::automatic), &Expected::minimised)},
    {"TwentiethAtomIgnored", kTwentyWithBadLast.c_str(), With(Accepted(), &Expected::automatic)},
    {"TwentiethValidAtomIgnored", kTwentyWithMinLast.c_str(), With(Accepted(), &Expected::automatic)},
    {"RefusalStopsBeforeLaterAtoms", "/x /a", Refused(kIllegal + "/x")},
};

class CommandLineParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, MatchesExpectation) {
  const ParseCase& c = GetParam();
  CommandLineOptions options;
  lk::String reason;
  const bool accepted = ParseCommandLine(c.commandLine, options, reason);
  const Expected& e = c.expected;
  // Stops here on the wrong outcome, since the later comparisons would only add noise; the
  // parser's reason is printed to explain it.
  ASSERT_EQ(e.accepted, accepted) << reason.c_str();
  // Runs for accepted lines too, whose reason must be empty. Building the string with its length
  // also compares anything after an embedded zero.
  EXPECT_EQ(e.reason, std::string(reason.c_str(), reason.Length()));
  // After a refusal only the reason counts; the options carry no expectation.
  if (!accepted) return;
  EXPECT_EQ(e.automatic, options.AutomaticMode);
  EXPECT_EQ(e.uninstall, options.UninstallMode);
  EXPECT_EQ(e.minimised, options.MinimisedStart);
  EXPECT_EQ(e.installDir, options.InstallDir.c_str());
  EXPECT_EQ(e.displayName, options.DisplayName.c_str());
  EXPECT_EQ(e.uninstallName, options.UninstallName.c_str());
  EXPECT_EQ(e.runAfter, options.RunAfter.c_str());
  EXPECT_EQ(e.batch1, options.ExtraBatch1.c_str());
  EXPECT_EQ(e.batch2, options.ExtraBatch2.c_str());
  EXPECT_EQ(e.batch3, options.ExtraBatch3.c_str());
}

// The row's name becomes part of the test name, so names must be unique and consist of letters,
// digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineParse, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

struct AtomCase {
  const char* commandLine;
  std::vector<std::string> atoms;
};

// White space splits only outside quotes, and the quotes stay in the atom. Inside a section a
// doubled quote shrinks to one, so four quotes come back as three: the opening one, the literal
// one and the closing one. A section left open gets its closing quote added, which is why /d:"C:\A
// B without an end quote still parses to C:\A B.
TEST(CommandLineAtoms, SplitsAtWhiteSpaceAndKeepsQuotedSections) {
  const AtomCase cases[] = {
      {"", {}},
      {"a b", {"a", "b"}},
      {"  a\t\tb\r\n", {"a", "b"}},
      {"/d:\"x y\" /a", {"/d:\"x y\"", "/a"}},
      {"x\"a b\"y z", {"x\"a b\"y", "z"}},
      {"\"\"\"\"", {"\"\"\""}},  // a doubled quote inside a section
      {"\"open", {"\"open\""}},
      {"\"\"", {"\"\""}},
  };
  for (const AtomCase& c : cases) {
    std::vector<std::string> atoms;
    // Copied into std::string so that the vectors can be compared whole and printed on failure.
    for (const lk::String& atom : SplitCommandLineAtoms(c.commandLine)) atoms.emplace_back(atom.c_str(), atom.Length());
    EXPECT_EQ(c.atoms, atoms) << "command line: " << c.commandLine;
  }
}

// Twenty-five atoms overshoot the limit; the surplus is dropped, and the split still returns the
// atoms before it.
TEST(CommandLineAtoms, ExaminesAtMostNineteen) {
  std::string line;
  for (int i = 0; i < 25; ++i) line += "/a ";
  EXPECT_EQ(static_cast<size_t>(kMaxCommandLineAtoms), SplitCommandLineAtoms(line.c_str()).size());
}

// Both ends must carry a quote, and they must be two different characters: a lone quote stays, a
// pair with nothing between becomes empty, and ""a"" loses just its outer pair.
TEST(CommandLineQuotes, RemovesOnlyOneEnclosingPair) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"a\"", "a"}, {"\"\"a\"\"", "\"a\""}, {"\"a", "\"a"}, {"a\"", "a\""}, {"\"", "\""}, {"\"\"", ""}, {"", ""},
  };
  for (const auto& [input, output] : cases) {
    lk::String value(input);
    RemoveEnclosingQuotes(value);
    EXPECT_STREQ(output, value.c_str()) << "input: " << input;
  }
}

// The whole text is compared, so the padding blanks, the tabs and the missing line break at the
// end all count.
TEST(CommandLineUsage, PutsReasonAndProgramIntoTheText) {
  const lk::String text = UsageText(kProductNameRequired, "setup.exe");
  const std::string expected =
      "Product name required\r\n\r\nUsage:\r\nsetup.exe [/a] [/b1:\"commands\"] [/b2:\"commands\"] "
      "[/b3:\"commands\"] [/d:\"dir\"] [/n:\"name\"] [/u:\"name\"] [/r:\"program\"]\r\n\r\n"
      "/a                  \tAutomatic mode.\r\n"
      "/d:\"dir\"        \tOverride installation directory.\r\n"
      "/b1:\"commands\"\tAdd commands to the end of the Pre-Installation Batch.\r\n"
      "/b2:\"commands\"\tAdd commands to the end of the Post-Installation Batch.\r\n"
      "/b3:\"commands\"\tAdd commands to the end of the Installation-Exit Batch.\r\n"
      "/n:\"name\"\tOverride product name.\r\n"
      "/u:\"name\"\tUninstall product by name.\r\n"
      "/r:\"program\"\tRun the specified program after a successful installation.";
  EXPECT_EQ(expected, std::string(text.c_str(), text.Length()));
}

// A drive colon ends the folder part just as a backslash does: D:x.exe gives x.exe.
TEST(CommandLineUsage, ProgramNameIsTheFileNameWithoutFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Setup\\setup.exe", "setup.exe"},
      {"setup.exe", "setup.exe"},
      {"D:x.exe", "x.exe"},
      {"\\\\server\\share\\a b.exe", "a b.exe"},
      {"", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_STREQ(name, FileNameOfPath(path).c_str()) << path;
}

// UTF-16 text from UTF-8 source text, zero-terminated.
std::u16string Utf16(const char* utf8) {
  const lk::String wide = lk::Utf8ToWide(utf8);
  // Copies by pointer and length before the local string goes out of scope, so the result owns its
  // characters.
  return std::u16string(reinterpret_cast<const char16_t*>(wide.Wide()), wide.WideLength());
}

// The name ends at the first blank or tab outside quotes, and the white space after it is skipped
// as well. A quote may open or close in mid-name, as in "C:\My Apps\set"up.exe, and an
// unterminated one swallows the whole line, leaving an empty rest.
TEST(WideCommandLine, SkipsTheProgramNameAsTheRuntimeDoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"setup.exe /a", "/a"},
      {"\"C:\\My Apps\\setup.exe\"   /a /d:x", "/a /d:x"},
      {"\"C:\\My Apps\\set\"up.exe /a", "/a"},
      {"C:\\a\"b c\"\\setup.exe\t/a", "/a"},
      {"setup.exe", ""},
      {"\"unterminated /a", ""},
      {"", ""},
  };
  for (const auto& [line, rest] : cases) {
    const std::u16string wide = Utf16(line);
    // The UTF-16 string is held in a variable so that the pointer passed in stays valid while the
    // tail is read.
    const uint16_t* tail = SkipProgramName(reinterpret_cast<const uint16_t*>(wide.c_str()));
    EXPECT_EQ(Utf16(rest), std::u16string(reinterpret_cast<const char16_t*>(tail))) << line;
  }
  // A null line gives null back, not an empty text.
  EXPECT_EQ(nullptr, SkipProgramName(nullptr));
}

// Values that the 8-bit code page cannot hold stay what they were: the
// fullwidth quotation mark (U+FF02) and reverse solidus (U+FF3C) neither
// close a quote nor become a separator, and other scripts become marked
// UTF-8. The native code page stand-in is Latin-1.
TEST(WideCommandLine, KeepsEveryCharacterOfTheValues) {
  // Separate strings also keep the escapes apart from what follows: a hex escape takes in every
  // hex digit after it, so a C written directly behind \xbc would become part of it.
  const std::string fullwidthQuote = "\xef\xbc\x82", fullwidthBackslash = "\xef\xbc\xbc";
  // A leading | in an expected value is the mark of UTF-8 text. It stands once, at the front of
  // the whole text, so in a refusal it precedes the message and not the atom. Values without the
  // mark are in the 8-bit form.
  struct Case {
    std::string line;
    bool accepted;
    std::string installDir, runAfter, batch1, reason;
  };
  const Case cases[] = {
      {"setup.exe /a /d:\"C:\\Apps\\x" + fullwidthQuote + " /r:" + fullwidthQuote +
           "C:\\windows\\system32\\cmd.exe /c echo injected>C:\\injected.txt\"",
       true,
       "|C:\\Apps\\x" + fullwidthQuote + " /r:" + fullwidthQuote +
           "C:\\windows\\system32\\cmd.exe /c echo injected>C:\\injected.txt",
       "", "", ""},
      {"setup.exe /d:C:" + fullwidthBackslash + "x", true, "|C:" + fullwidthBackslash + "x", "", "", ""},
      {"setup.exe /d:\"C:\\Users\\\xc5\x81ukasz\\Simple\"", true, "|C:\\Users\\\xc5\x81ukasz\\Simple", "", "", ""},
      {"setup.exe /d:C:\\\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5", true,
       "|C:\\\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5", "", "", ""},
      // Latin-1 holds "é": the value stays in its 8-bit form.
      {"setup.exe /d:C:\\caf\xc3\xa9", true, "C:\\caf\xe9", "", "", ""},
      {"setup.exe /r:\"notepad `C:\\\xc5\x81.txt`\"", true, "", "|notepad \"C:\\\xc5\x81.txt\"", "", ""},
      {"setup.exe /b1:\"echo \xc5\x81~~echo b\"", true, "", "", "|echo \xc5\x81\r\necho b", ""},
      {"setup.exe /a \xc5\x81", false, "", "", "", "|Unexpected command line parameter:\n\xc5\x81"},
      {"setup.exe /a " + fullwidthQuote + "/r:x", false, "", "", "",
       "|Unexpected command line parameter:\n" + fullwidthQuote + "/r:x"},
  };
  for (const Case& c : cases) {
    const std::u16string wide = Utf16(c.line.c_str());
    CommandLineOptions options;
    lk::String reason;
    EXPECT_EQ(c.accepted, ParseWideCommandLine(reinterpret_cast<const uint16_t*>(wide.c_str()), options, reason))
        << c.line;
    // Compared for refused lines as well; those rows expect all three values to be empty.
    EXPECT_EQ(c.installDir, options.InstallDir.c_str()) << c.line;
    EXPECT_EQ(c.runAfter, options.RunAfter.c_str()) << c.line;
    EXPECT_EQ(c.batch1, options.ExtraBatch1.c_str()) << c.line;
    EXPECT_EQ(c.reason, reason.c_str()) << c.line;
  }
}

}  // namespace
}  // namespace sea
