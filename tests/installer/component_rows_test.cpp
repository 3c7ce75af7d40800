/*
 * Checks the text rows in which fonts, MSI packages and control panel applets are recorded. Font
 * pairs and MSI rows are written and read back, so writer and reader must agree on quoting; applet
 * rows are only written.
 */
#include "installer/ComponentRows.h"

#include <gtest/gtest.h>

namespace sea {
namespace {

TEST(ProductFonts, PairsRoundTripInOrder) {
  lk::String text;
  AppendProductFont(text, "Brisolt Sans", "BrisoltSans.ttf");
  AppendProductFont(text, "Odd \"Quoted\" Face", "odd.ttf");
  // The item format, trailing space included.
  EXPECT_STREQ("\"Brisolt Sans\" \"BrisoltSans.ttf\" \"Odd \"\"Quoted\"\" Face\" \"odd.ttf\" ", text.c_str());
  // Reading undoes the doubling of inner quotes and keeps the order in which the pairs were
  // appended.
  const std::vector<ProductFont> fonts = ParseProductFonts(text);
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_STREQ("Brisolt Sans", fonts[0].Name.c_str());
  EXPECT_STREQ("BrisoltSans.ttf", fonts[0].FileName.c_str());
  EXPECT_STREQ("Odd \"Quoted\" Face", fonts[1].Name.c_str());
  EXPECT_STREQ("odd.ttf", fonts[1].FileName.c_str());
}

TEST(ProductFonts, IncompleteListsKeepTheWholePairs) {
  const struct {
    const char* text;
    size_t pairs;
  } cases[] = {
      {"", 0},
      {"\"a\" ", 0},                        // a name without its file
      {"\"a\" \"a.ttf\" \"b\" \"b.t", 1},   // an unterminated last text
      {"\"a\"\"a.ttf\"", 0},                // a doubled quote is a quote: one text
  };
  for (const auto& c : cases) EXPECT_EQ(ParseProductFonts(c.text).size(), c.pairs) << c.text;
}

TEST(MsiRows, FormatAndReadBack) {
  EXPECT_STREQ("\"C:\\P\\runtime.msi\",5\r\n", MsiRow("C:\\P\\runtime.msi", 5).c_str());
  lk::String path;
  uint32_t level = 0;
  // Must succeed before the path and level are looked at, as they are outputs of the call.
  ASSERT_TRUE(ParseMsiRow(MsiRow("C:\\P\\runtime.msi", 3), path, level));
  EXPECT_STREQ("C:\\P\\runtime.msi", path.c_str());
  EXPECT_EQ(level, 3u);
  // Refused in turn: an empty row, no level, a level that is no number, a comma inside the quoted
  // path, an empty path, and a third field.
  const char* bad[] = {"", "\"C:\\a.msi\"", "\"C:\\a.msi\",x", "\"C:\\a,b.msi\",2", "\"\",2", "\"a\",2,3"};
  for (const char* row : bad) EXPECT_FALSE(ParseMsiRow(row, path, level)) << row;
}

// The name given wins; an empty one is replaced by the last part of the path.
TEST(AppletRows, NameFallsBackToTheFileName) {
  EXPECT_STREQ("tool.cpl", AppletName("C:\\Windows\\system32\\tool.cpl", "").c_str());
  EXPECT_STREQ("Tool", AppletName("C:\\Windows\\system32\\tool.cpl", "Tool").c_str());
  EXPECT_STREQ("\\HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls\\Tool\r\n",
               AppletRegistryRow("Tool").c_str());
}

}  // namespace
}  // namespace sea
