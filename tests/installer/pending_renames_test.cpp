/*
 * Exercises the cleaning of a list of pending renames after files have been written. The list
 * holds strings in pairs, a source and then its target, and an empty target means deletion.
 * AddWrittenPath fills a WrittenSet with normalized names, and CleanPendingList then drops the
 * pairs that would overwrite or delete one of them, reporting the count, the orphaned sources and
 * a log. The set must be filled before the list is cleaned. The last test covers the same kind of
 * entry kept as lines in the [rename] section of a text.
 */
#include "installer/PendingRenames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sea {
namespace {

// Copies by length rather than up to the first zero byte, so a stray zero inside an entry would
// show as a difference.
std::vector<std::string> Texts(const std::vector<lk::String>& list) {
  std::vector<std::string> out;
  for (const lk::String& s : list) out.emplace_back(s.c_str(), s.Length());
  return out;
}

std::vector<lk::String> List(std::initializer_list<const char*> texts) {
  std::vector<lk::String> out;
  for (const char* t : texts) out.emplace_back(t);
  return out;
}

// The prefix is stripped as a set of characters, not as a fixed string: leading backslashes,
// question marks and exclamation marks go in any order until another character appears. So "?x\?"
// loses only its first character, and a text made of nothing else becomes empty.
TEST(PendingRenames, StripSet) {
  const char* rows[][2] = {
      {"\\??\\C:\\a.txt", "C:\\a.txt"}, {"!\\??\\C:\\a.txt", "C:\\a.txt"}, {"C:\\a.txt", "C:\\a.txt"},
      {"\\\\?\\!", ""},                 {"", ""},                            {"?x\\?", "x\\?"},
  };
  for (const auto& r : rows) EXPECT_STREQ(r[1], StripRenamePrefix(r[0]).c_str()) << r[0];
}

// A leading "|" marks the rest as UTF-8. It has to survive, or the bytes after it would be read in
// the ANSI code page, so stripping starts behind it.
TEST(PendingRenames, StripKeepsTheMarker) {
  EXPECT_STREQ("|C:\\T\\\xce\xa9mega.txt", StripRenamePrefix("|\\??\\C:\\T\\\xce\xa9mega.txt").c_str());
  EXPECT_STREQ("|C:\\T\\x", StripRenamePrefix("|!\\??\\C:\\T\\x").c_str());
}

// The same name held as ANSI ("\xe9" is é in the stand-in code page) or as
// marked UTF-8, in any letter case, is one key.
TEST(PendingRenames, WrittenSetKeyIsOneFormForEveryName) {
  WrittenSet written;
  AddWrittenPath(written, "|C:\\T\\\xc3\xa9t\xc3\xa9.txt");
  AddWrittenPath(written, "|C:\\T\\\xce\xa9mega.txt");
  AddWrittenPath(written, "C:\\Prog\\A\xC4.TXT");
  const char* same[] = {
      "C:\\T\\\xe9t\xe9.txt",                     // ANSI, as read back from the registry
      "|C:\\T\\\xc3\x89T\xc3\x89.TXT",             // marked, upper case
      "|c:\\t\\\xcf\x89MEGA.txt",                   // lower-case omega
      "|C:\\Prog\\a\xc3\xa4.txt",                    // the ANSI one, marked and lower case
  };
  // The key ignores both the encoding and the letter case, also outside ASCII, so each spelling
  // must hit the entry added above in another form. The unaccented "ete" below shows that accents
  // still count.
  for (const char* name : same) EXPECT_TRUE(written.Contains(WrittenSetKey(name))) << name;
  EXPECT_FALSE(written.Contains(WrittenSetKey("C:\\T\\ete.txt")));
}

TEST(PendingRenames, StaleDeletionsOfNamesOutsideAsciiAreRemoved) {
  WrittenSet written;
  AddWrittenPath(written, "|C:\\T\\\xc3\xa9t\xc3\xa9.txt");
  AddWrittenPath(written, "|C:\\T\\\xce\xa9mega.txt");
  // As the list comes from the registry: ANSI where the code page holds the
  // name, else marked.
  auto list = List({"\\??\\C:\\T\\\xe9t\xe9.txt", "", "|\\??\\C:\\T\\\xce\xa9mega.txt", "",
                    "|\\??\\C:\\T\\LKT1.tmp", "|!\\??\\C:\\T\\\xce\xa9MEGA.TXT", "\\??\\C:\\T\\keep.txt", ""});
  // The eight strings are four pairs: two deletions of written files, a move over a written file,
  // and a deletion of a file that is not in the set. The first three go.
  const PendingCleanup r = CleanPendingList(list, written, false);
  EXPECT_EQ(3, r.Removed);
  EXPECT_EQ((std::vector<std::string>{"\\??\\C:\\T\\keep.txt", ""}), Texts(list));
  // Only the dropped move yields a stale source, since a deletion has no second file. The name
  // comes back without its prefix but with its marker.
  ASSERT_EQ(1u, r.StaleSources.size());
  EXPECT_STREQ("|C:\\T\\LKT1.tmp", r.StaleSources[0].c_str());
}

class CleanPendingListTest : public testing::Test {
 protected:
  void SetUp() override {
    AddWrittenPath(written, "C:\\App\\Main.exe");
    AddWrittenPath(written, "C:\\App\\lib.dll");
  }
  WrittenSet written;
};

TEST_F(CleanPendingListTest, RemovesMovesAndDeletionsOfWrittenFiles) {
  auto list = List({"\\??\\C:\\Other\\keep.tmp", "!\\??\\C:\\Other\\keep.txt",  // move elsewhere: stays
                    "\\??\\C:\\App\\LKT1.tmp", "!\\??\\C:\\APP\\MAIN.EXE",     // move over a written file
                    "\\??\\C:\\App\\lib.dll", "",                               // deletion of a written file
                    "\\??\\C:\\Other\\gone.txt", ""});                           // deletion elsewhere: stays
  const PendingCleanup r = CleanPendingList(list, written, true);
  // Removed counts pairs, not strings: four of the eight strings are gone.
  EXPECT_EQ(2, r.Removed);
  EXPECT_EQ((std::vector<std::string>{"\\??\\C:\\Other\\keep.tmp", "!\\??\\C:\\Other\\keep.txt",
                                      "\\??\\C:\\Other\\gone.txt", ""}),
            Texts(list));
  // With its move dropped, the temporary file has no pending operation left, so its name is handed
  // back to the caller.
  ASSERT_EQ(1u, r.StaleSources.size());
  EXPECT_STREQ("C:\\App\\LKT1.tmp", r.StaleSources[0].c_str());
  // The log starts with a line break and shows names stripped and in lower case. For a move it
  // names the target, not the temporary source.
  EXPECT_STREQ(
      "\r\n"
      "File \"c:\\app\\main.exe\" was removed from the list of pending moves.\r\n"
      "File \"c:\\app\\lib.dll\" was removed from the list of pending deletions.\r\n",
      r.Log.c_str());
}

TEST_F(CleanPendingListTest, OddListIsPaddedAndTheEmptyDeletionRemoved) {
  // The third string has no partner, so it is padded with an empty target and becomes a deletion.
  // Its name strips to nothing, and such a pair is removed although no empty name is in the
  // written set.
  auto list = List({"\\??\\C:\\Other\\a.txt", "", "\\??\\"});
  const PendingCleanup r = CleanPendingList(list, written, true);
  EXPECT_EQ(1, r.Removed);
  EXPECT_EQ((std::vector<std::string>{"\\??\\C:\\Other\\a.txt", ""}), Texts(list));
  EXPECT_STREQ("\r\nFile \"\" was removed from the list of pending deletions.\r\n", r.Log.c_str());
}

TEST_F(CleanPendingListTest, NothingToDoKeepsTheOrderAndLogsOnlyTheBreak) {
  auto list = List({"\\??\\C:\\b.tmp", "!\\??\\C:\\b.txt", "\\??\\C:\\a.txt", ""});
  const auto before = Texts(list);
  // The last argument switches the log on. The leading break is then written even when nothing is
  // removed, while with false the log stays empty.
  PendingCleanup r = CleanPendingList(list, written, true);
  EXPECT_EQ(0, r.Removed);
  EXPECT_EQ(before, Texts(list));
  EXPECT_STREQ("\r\n", r.Log.c_str());
  r = CleanPendingList(list, written, false);
  EXPECT_STREQ("", r.Log.c_str());
}

TEST_F(CleanPendingListTest, AMoveFromAWrittenFileStays) {
  // Only the target of a move is compared: moving a written file away is
  // somebody else's business.
  auto list = List({"\\??\\C:\\App\\Main.exe", "!\\??\\C:\\Backup\\Main.exe"});
  // The source is in the written set but the target is not, so the pair is kept.
  EXPECT_EQ(0, CleanPendingList(list, written, false).Removed);
  EXPECT_EQ(2u, list.size());
}

// The section header is found in any letter case, and the new line goes directly below it, ahead
// of older entries. Without a section, one is added at the end, after a line break if the text
// lacks one.
TEST(WininitText, RenameSection) {
  struct Row {
    const char* what;
    const char* before;
    const char* after;
  };
  const Row rows[] = {
      {"empty file", "", "[rename]\r\nC:\\T.DLL=C:\\LKT1.TMP"},
      {"text without a line end", "[boot]\r\nx=1", "[boot]\r\nx=1\r\n[rename]\r\nC:\\T.DLL=C:\\LKT1.TMP"},
      {"text with a line end", "[boot]\r\n", "[boot]\r\n[rename]\r\nC:\\T.DLL=C:\\LKT1.TMP"},
      {"existing section gains a first line", "[Rename]\r\nNUL=C:\\OLD.TXT\r\n",
       "[Rename]\r\nC:\\T.DLL=C:\\LKT1.TMP\r\nNUL=C:\\OLD.TXT\r\n"},
      {"section in the middle", "[a]\r\n[RENAME]\r\n[b]\r\n", "[a]\r\n[RENAME]\r\nC:\\T.DLL=C:\\LKT1.TMP\r\n[b]\r\n"},
  };
  for (const Row& r : rows) {
    lk::String text(r.before);
    // The text is edited in place, so each row needs its own copy. The target comes first, as in
    // the file itself, where "NUL=C:\OLD.TXT" stands for a deletion.
    AddWininitLine(text, "C:\\T.DLL", "C:\\LKT1.TMP");
    EXPECT_STREQ(r.after, text.c_str()) << r.what;
  }
}

}  // namespace
}  // namespace sea
