/*
 * Checks how log text, which may mix ANSI bytes and marked UTF-8 values in one string, ends up in
 * a file with a single encoding. LogTextToWide resolves the mix into UTF-16. EncodeLogText chooses
 * the encoding from the new text, the file's present encoding and whether it has content, while
 * EncodingOfLog and AnsiLogToUtf8 deal with the bytes a file already holds.
 */
#include "installer/LogEncoding.h"

#include <gtest/gtest.h>

#include <string>

#include "core/MarkedText.h"

// The native ANSI code page is a Latin-1 stand-in: "\xe9" is é, and a
// character beyond U+00FF does not fit.
namespace sea {
namespace {

// Turns the UTF-16 result into UTF-8 bytes, so expected values can be written as ordinary
// literals.
std::string Utf8Of(const lk::String& wide) {
  const lk::String utf8 = lk::WideToUtf8(wide.Wide(), wide.WideLength());
  return std::string(utf8.c_str(), utf8.Length());
}

TEST(LogEncoding, MarkedValuesAreReadAsTheTextTheyStandFor) {
  // A marked value ends at its line end or where the bytes stop being UTF-8. After |C:\x and a
  // line end, the bytes C3 A9 are therefore two Latin-1 characters, which become C3 83 C2 A9.
  const char* rows[][2] = {
      {"Installation log for: |Caf\xc3\xa9 Tool\r\n", "Installation log for: Caf\xc3\xa9 Tool\r\n"},
      {"Caf\xe9 >>> |C:\\\xce\xa9.txt", "Caf\xc3\xa9 >>> C:\\\xce\xa9.txt"},          // ANSI, then marked
      {"|C:\\a\\\xce\xa9 >>> |C:\\b\\\xce\xa9\r\n", "C:\\a\\\xce\xa9 >>> C:\\b\\\xce\xa9\r\n"},  // two values
      {"File \"|c:\\t\\x.txt\" was removed", "File \"c:\\t\\x.txt\" was removed"},    // a marked path of ASCII
      {"|C:\\\xc3\xa9 \xe9t\xe9", "C:\\\xc3\xa9 \xc3\xa9t\xc3\xa9"},                 // ANSI bytes after the value
      {"|C:\\x\r\nCaf\xc3\xa9", "C:\\x\r\nCaf\xc3\x83\xc2\xa9"},                     // the value ends with its line
      {"dir | more\r\n", "dir | more\r\n"},                                            // no marker
      {"a|b \xe9", "a|b \xc3\xa9"},                                                    // "|" before ANSI text
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(r[1], Utf8Of(LogTextToWide(r[0]))) << r[0];
}

// A UTF-8 file never goes back: \xe9 would fit the code page but is written as C3 A9. The byte
// order mark comes with the text only when the file is new. For an ANSI file with content the
// convert flag is set instead, and AnsiLogToUtf8 puts the mark before the earlier text.
TEST(LogEncoding, OneEncodingPerFile) {
  struct Case {
    const char* what;
    const char* text;
    LogEncoding file;
    bool hasContent;
    const char* bytes;
    LogEncoding encoding;
    bool convert;
  } cases[] = {
      {"fits the code page: ANSI", "for: |Caf\xc3\xa9\r\n", LogEncoding::kAnsi, false, "for: Caf\xe9\r\n",
       LogEncoding::kAnsi, false},
      {"does not fit: a new file is UTF-8 with the mark", "x >>> |C:\\\xce\xa9\r\n", LogEncoding::kAnsi, false,
       "\xEF\xBB\xBFx >>> C:\\\xce\xa9\r\n", LogEncoding::kUtf8, false},
      {"does not fit: an ANSI file is converted first", "|C:\\\xce\xa9", LogEncoding::kAnsi, true, "C:\\\xce\xa9",
       LogEncoding::kUtf8, true},
      {"a UTF-8 file stays UTF-8", "Caf\xe9", LogEncoding::kUtf8, true, "Caf\xc3\xa9", LogEncoding::kUtf8, false},
      {"ASCII into an ANSI file", "plain\r\n", LogEncoding::kAnsi, true, "plain\r\n", LogEncoding::kAnsi, false},
  };
  for (const Case& c : cases) {
    const EncodedLogText out = EncodeLogText(c.text, c.file, c.hasContent);
    EXPECT_EQ(c.bytes, std::string(out.Bytes.c_str(), out.Bytes.Length())) << c.what;
    EXPECT_EQ(c.encoding, out.Encoding) << c.what;
    EXPECT_EQ(c.convert, out.ConvertEarlierContent) << c.what;
  }
}

TEST(LogEncoding, FileEncodingAndConversion) {
  EXPECT_EQ(LogEncoding::kUtf8, EncodingOfLog("\xEF\xBB\xBFInstallation"));
  EXPECT_EQ(LogEncoding::kAnsi, EncodingOfLog("Installation"));
  // An empty log counts as ANSI, so its first text still decides the encoding.
  EXPECT_EQ(LogEncoding::kAnsi, EncodingOfLog(""));
  // The literal is split because the C of Caf is a hex digit and would otherwise be read as part
  // of the \xBF escape.
  EXPECT_STREQ("\xEF\xBB\xBF" "Caf\xc3\xa9\r\n", AnsiLogToUtf8("Caf\xe9\r\n").c_str());
}

}  // namespace
}  // namespace sea
