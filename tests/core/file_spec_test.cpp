/*
 * Checks how a text of file specifications becomes a list of paths: splitting it into numbered
 * lines, taking off the recursion suffix, separating the folder from its items, and then sorting
 * and stripping the results. The messages for failed specifications are compared to the letter,
 * including spaces and line ends. Paths may begin with a "|" marker, which must survive splitting
 * and stripping.
 */
#include "core/FileSpec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lk {
namespace {

std::vector<std::string> Texts(const Vector<String>& list) {
  std::vector<std::string> out;
  for (const String& s : list) out.emplace_back(s.c_str(), s.Length());
  return out;
}

Vector<String> ListOf(std::initializer_list<const char*> texts) {
  Vector<String> list;
  for (const char* t : texts) list.Add(String(t));
  return list;
}

// The suffix counts only after a space, so "*.txt/s" stays whole, and either letter case is
// accepted here.
TEST(ListPattern, SuffixAndTrailingBackslash) {
  struct Case {
    const char* pattern;
    const char* expected;
    bool recursive;
  };
  const Case cases[] = {
      {"C:\\d\\*.txt /s", "C:\\d\\*.txt", true},
      {"C:\\d\\*.txt /S", "C:\\d\\*.txt", true},
      {"C:\\d\\", "C:\\d", false},
      {"C:\\d\\*.txt/s", "C:\\d\\*.txt/s", false},
  };
  for (const Case& c : cases) {
    // Starts at the opposite of the expected value, so the check fails if the function does not
    // write the flag.
    bool recursive = !c.recursive;
    EXPECT_STREQ(ListPatternWithoutSuffix(c.pattern, recursive).c_str(), c.expected) << c.pattern;
    EXPECT_EQ(recursive, c.recursive) << c.pattern;
  }
}

TEST(FileSpecLines, NumbersTrimsAndSkips) {
  int32_t count = 0;
  Vector<FileSpecLine> lines =
      FileSpecLines("  a.txt \r\n\r\n; note\nC:\\x\\*.* /s\rlast /S", kSpecComments, count);
  EXPECT_EQ(count, 5);
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[0].number, 1);
  EXPECT_STREQ(lines[0].text.c_str(), "a.txt");
  EXPECT_FALSE(lines[0].recursive);
  EXPECT_EQ(lines[1].number, 4);
  EXPECT_STREQ(lines[1].text.c_str(), "C:\\x\\*.*");
  EXPECT_TRUE(lines[1].recursive);
  // The suffix of a line is matched in its exact letter case.
  EXPECT_EQ(lines[2].number, 5);
  EXPECT_STREQ(lines[2].text.c_str(), "last /S");
  EXPECT_FALSE(lines[2].recursive);
}

TEST(FileSpecLines, CommentsOnlyWithTheFlag) {
  int32_t count = 0;
  // The final line break does not open another line, so the count is 1, and without the flag the
  // semicolon is ordinary text.
  Vector<FileSpecLine> lines = FileSpecLines(";a\n", 0, count);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_STREQ(lines[0].text.c_str(), ";a");
  EXPECT_EQ(FileSpecLines("", 0, count).Count(), 0);
  EXPECT_EQ(count, 0);
}

// The last backslash ends the folder, and semicolons separate the items after it, with empty items
// dropped. A drive root keeps its backslash. The "|" marker of a line is repeated on each item,
// since items are used apart from their folder.
TEST(SplitFileSpecLine, FolderPartAndItems) {
  struct Case {
    const char* line;
    uint32_t flags;
    const char* folder;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"C:\\d\\*.txt;*.ini", 0, "C:\\d", {"*.txt", "*.ini"}},
      {"C:\\a.txt", 0, "C:\\", {"a.txt"}},
      {"a.txt;;b.txt;", 0, "", {"a.txt", "b.txt"}},
      {"sub\\x\\a.txt", 0, "sub\\x", {"a.txt"}},
      {"C:\\d\\", 0, "C:\\d", {}},
      {"C:\\d\\", kListFolders, "", {"C:\\d\\"}},
      {"C:\\d\\a;b\\", kListFolders, "C:\\d\\a;b", {}},
      {"|C:\\\xD0\x96\\a;\xD0\x96", 0, "|C:\\\xD0\x96", {"|a", "|\xD0\x96"}},
  };
  for (const Case& c : cases) {
    FileSpecItems split = SplitFileSpecLine(c.line, c.flags);
    EXPECT_STREQ(split.folder.c_str(), c.folder) << c.line;
    EXPECT_EQ(Texts(split.items), c.items) << c.line;
  }
}

TEST(FileSpecMessages, ExactTexts) {
  // The reference ends in a space so that it fits into a sentence. It is empty when there is only
  // one line, as a number would tell nothing.
  EXPECT_STREQ(FileSpecLineReference(3, 4, 0).c_str(), "on line 3 ");
  EXPECT_TRUE(FileSpecLineReference(1, 1, 0).IsEmpty());
  EXPECT_TRUE(FileSpecLineReference(3, 4, kSpecNoLineNumbers).IsEmpty());

  struct Case {
    const char* item;
    const char* resolved;
    const char* expected;
  };
  // A trailing backslash selects the folder wording, and a * or ? selects the wording for
  // specifications that match nothing.
  const Case cases[] = {
      {"a.txt", "C:\\d\\a.txt", "The file \"a.txt\" on line 2 does not exist.\r\n"},
      {"*.txt", "C:\\d\\*.txt", "The file specification \"*.txt\" on line 2 does not match any files.\r\n"},
      {"sub\\", "C:\\d\\sub\\", "The folder \"sub\\\" on line 2 does not exist.\r\n"},
      {"s?b\\", "C:\\d\\s?b\\", "The folder specification \"s?b\\\" on line 2 does not match any files.\r\n"},
  };
  for (const Case& c : cases) {
    // The text present beforehand shows that messages are appended and do not replace earlier
    // ones.
    String errors = "x";
    AppendNoMatchMessage(errors, c.item, c.resolved, "on line 2 ");
    EXPECT_STREQ(errors.c_str(), (std::string("x") + c.expected).c_str());
  }
  String errors;
  AppendNotAbsoluteMessage(errors, "a.txt", "");
  AppendDuplicateMessage(errors, "C:\\a.txt");
  EXPECT_STREQ(errors.c_str(),
               "The file specification \"a.txt\" is not an absolute path.  Please include the drive and "
               "directory.\r\nThe file \"C:\\a.txt\" occurs more than once.\r\n");
}

// Sorting begins at the given index, so "keep" stays in front. Texts that differ only in case are
// ordered by their bytes, "A" before "a", and descending order reverses these ties as well.
TEST(PathLists, SortByTextIgnoresCaseThenBreaksTies) {
  Vector<String> list = ListOf({"keep", "b", "A", "a", "B"});
  SortPathsByText(list, 1, false);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"keep", "A", "a", "B", "b"}));
  SortPathsByText(list, 1, true);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"keep", "b", "B", "a", "A"}));

  // Lengths that leave odd runs at every merge width, in both directions.
  for (int n : {3, 7, 13, 33}) {
    std::vector<std::string> texts;
    // Letters repeat after 26 steps, but the digit has then moved on by one, so no two texts are
    // equal. Being all lower case, they sort by bytes as they do without regard to case, which
    // lets std::sort supply the expected order.
    for (int i = 0; i < n; ++i) texts.push_back(std::string(1, static_cast<char>('a' + (i * 7) % 26)) + std::to_string(i % 5));
    Vector<String> many;
    for (const std::string& t : texts) many.Add(String(t.c_str()));
    std::vector<std::string> expected = texts;
    std::sort(expected.begin(), expected.end());
    SortPathsByText(many, 0, false);
    EXPECT_EQ(Texts(many), expected) << n;
    std::reverse(expected.begin(), expected.end());
    SortPathsByText(many, 0, true);
    EXPECT_EQ(Texts(many), expected) << n;
  }
}

TEST(PathLists, StripNamesAndExtensions) {
  Vector<String> list = ListOf({"C:\\d\\a.txt", "C:\\d\\b.tar.gz", "|C:\\\xD0\x96\\c.ini"});
  // The entry before index 1 stays whole. Only the last extension goes, so "b.tar.gz" becomes
  // "b.tar".
  StripPaths(list, 1, kListNamesOnly | kListNoExtension);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"C:\\d\\a.txt", "b.tar", "|c"}));
  // The key is in lower case, so paths that differ only in case count as duplicates.
  EXPECT_STREQ(DuplicateKey("C:\\Dir\\A.TXT").c_str(), "c:\\dir\\a.txt");
}

}  // namespace
}  // namespace lk
