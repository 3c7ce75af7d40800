/*
 * Lists real folders and expands file specifications, then compares the results with the tree that
 * SetUp writes anew for each test. P turns a relative name or pattern into a full narrow path,
 * while Paths and Texts bring expected and actual lists into the same std::string form. The root
 * files hold 3, 5, 7 and 0 bytes, so the totals returned by ListFiles show which files were
 * counted. Where several names are expected in one order, a sort flag or the line order of the
 * specification fixes it; the test of unsorted recursion accepts two orders instead.
 */
#include "core/win/DirectoryListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/FileError.h"
#include "core/Path.h"
#include "core/win/File.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "tests/core/win/TempFolder.h"

namespace lk {
namespace {

using test::TempFolder;
using test::WriteWholeFile;

// The fixture tree:
//   a.txt (3 bytes)  b.ini (5)  c.txt (7)  m.txt
//   sub1\  d.txt  e.ini  m.txt
//   sub1\deep\  f.txt  m.txt
//   sub2\  g.txt  m.txt
class ListingTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so no test runs against half a tree.
  void SetUp() override {
    // A parent has to come before its child, because CreateDirectoryW makes one level and fails
    // when the parent is missing.
    for (const wchar_t* dir : {L"sub1", L"sub1\\deep", L"sub2"})
      ASSERT_TRUE(::CreateDirectoryW(root_.WideOf(dir).c_str(), nullptr));
    // The length of each content is the file size that the tests add up. The empty m.txt in each
    // of the four folders adds entries to a listing but no bytes.
    const std::pair<const wchar_t*, const char*> files[] = {
        {L"a.txt", "aaa"},   {L"b.ini", "bbbbb"},      {L"c.txt", "ccccccc"},    {L"m.txt", ""},
        {L"sub1\\d.txt", "d"}, {L"sub1\\e.ini", "e"},  {L"sub1\\m.txt", ""},     {L"sub1\\deep\\f.txt", "f"},
        {L"sub1\\deep\\m.txt", ""}, {L"sub2\\g.txt", "g"}, {L"sub2\\m.txt", ""},
    };
    for (const auto& [name, content] : files) ASSERT_TRUE(WriteWholeFile(root_.WideOf(name), content));
  }

  // Patterns pass through as well: for "*.ini /s" the switch stays at the end of the joined text,
  // where ListFiles has to find it.
  String P(const char* relative) const { return JoinPath(root_.Narrow(), relative); }

  std::vector<std::string> Paths(std::initializer_list<const char*> relatives) const {
    std::vector<std::string> out;
    for (const char* r : relatives) out.emplace_back(P(r).c_str());
    return out;
  }

  // Keeps the order of the list, so comparing the result with Paths checks the sequence as well as
  // the content.
  static std::vector<std::string> Texts(const Vector<String>& list) {
    std::vector<std::string> out;
    for (const String& s : list) out.emplace_back(s.c_str());
    return out;
  }

  // gtest makes a new fixture object for each test, so no test sees another's changes; the tree
  // goes with it, even after a failed ASSERT.
  TempFolder root_;
};

TEST_F(ListingTest, ListFilesFlags) {
  struct Case {
    const char* pattern;
    uint32_t flags;
    std::vector<std::string> expected;  // relative to the root unless names only
    bool namesOnly;
  };
  // The "/s" switch and kListRecursive are two ways to ask for sub-folders. A pattern ending in a
  // backslash names the folder itself: it is listed with kListFolders and gives nothing without
  // it. kListNoExtension alone still keeps the folder part.
  const Case cases[] = {
      {"*.txt", kListByName, {"a.txt", "c.txt", "m.txt"}, false},
      {"*.txt", kListByName | kListReverse, {"m.txt", "c.txt", "a.txt"}, false},
      {"*", kListByName | kListFolders, {"a.txt", "b.ini", "c.txt", "m.txt", "sub1", "sub2"}, false},
      {"*", kListByName | kListFoldersOnly, {"sub1", "sub2"}, false},
      {"*.ini /s", kListByName, {"b.ini", "sub1\\e.ini"}, false},
      {"*.ini", kListByName | kListRecursive | kListNamesOnly, {"b.ini", "e.ini"}, true},
      {"*.txt", kListByName | kListNoExtension, {"a", "c", "m"}, false},
      {"sub1\\", kListFolders, {"sub1"}, false},
      {"sub1\\", 0, {}, false},
      {"none*", 0, {}, false},
  };
  for (const Case& c : cases) {
    Vector<String> list;
    // Must be gone after the call, also in the rows that match nothing: without kListAppend the
    // list is replaced.
    list.Add(String("old"));
    ListFiles(P(c.pattern), list, c.flags | kListNoMessagePump);
    std::vector<std::string> expected;
    for (const std::string& e : c.expected) expected.push_back(c.namesOnly ? e : std::string(P(e.c_str()).c_str()));
    EXPECT_EQ(Texts(list), expected) << c.pattern << " flags " << c.flags;
  }
}

TEST_F(ListingTest, ListFilesAppendsAndTotalsSizes) {
  Vector<String> list;
  list.Add(String("old"));
  // 3 + 7 + 0 bytes for a.txt, c.txt and m.txt. The entry that was there before stays in front of
  // the sorted new ones.
  EXPECT_EQ(ListFiles(P("*.txt"), list, kListAppend | kListByName), 10);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"old", P("a.txt").c_str(), P("c.txt").c_str(), P("m.txt").c_str()}));
  // Totals 19: the root's 15 bytes and one byte each for d.txt, e.ini, f.txt and g.txt. The count
  // of 11 is 4 + 3 + 2 + 2 files, without the four entries of the first call, as flags 0 does not
  // append.
  EXPECT_EQ(ListFiles(P("*.* /s"), list, 0), 3 + 5 + 7 + 1 + 1 + 1 + 1);
  EXPECT_EQ(list.Count(), 11);
}

TEST_F(ListingTest, RecursionIsDepthFirstWithAFoldersMatchesFirst) {
  Vector<String> list;
  // No sort flag, so the result shows the order of the walk; m.txt is in each folder and marks
  // when that folder was visited.
  ListFiles(P("m.txt /s"), list, kListNoMessagePump);
  // Sub-folders come in the order the file system lists them.
  const auto sub1First = Paths({"m.txt", "sub1\\m.txt", "sub1\\deep\\m.txt", "sub2\\m.txt"});
  // In both accepted orders the root's match comes first and sub1\deep follows directly after
  // sub1.
  const auto sub2First = Paths({"m.txt", "sub2\\m.txt", "sub1\\m.txt", "sub1\\deep\\m.txt"});
  const auto got = Texts(list);
  EXPECT_TRUE(got == sub1First || got == sub2First) << ::testing::PrintToString(got);
}

TEST_F(ListingTest, SortByLastWriteTime) {
  // By time the order is c, a, m, which differs from the order by name, so a sort by the wrong key
  // would be noticed.
  const std::pair<const char*, uint64_t> stamps[] = {
      {"a.txt", 0x01C2000000000000ull}, {"c.txt", 0x01C1000000000000ull}, {"m.txt", 0x01C3000000000000ull}};
  for (const auto& [name, time] : stamps) {
    File file;
    ASSERT_EQ(file.Open(P(name), kOpenExisting), kFileOk);
    FileTimes times;
    times.lastWrite = time;
    ASSERT_TRUE(file.SetTimes(times));
  }
  Vector<String> list;
  ListFiles(P("*.txt"), list, kListByTime);
  EXPECT_EQ(Texts(list), Paths({"c.txt", "a.txt", "m.txt"}));
  ListFiles(P("*.txt"), list, kListByTime | kListReverse | kListNamesOnly);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"m.txt", "a.txt", "c.txt"}));
}

TEST_F(ListingTest, FilterCanSkipAcceptAndAbort) {
  // The total of 13 lacks the 5 bytes of b.ini and the 1 byte of e.ini, and the count falls from
  // 11 to 9: a skipped file is neither listed nor added up.
  auto skipIni = [](const FileInfo& e, void*) {
    return e.NarrowName().EndsWith(".ini") ? ListingAnswer::kSkip : ListingAnswer::kAccept;
  };
  Vector<String> list;
  EXPECT_EQ(ListFiles(P("*.* /s"), list, kListByName, skipIni, nullptr), 3 + 7 + 1 + 1 + 1 + 0);
  EXPECT_EQ(list.Count(), 9);

  int seen = 0;
  // Counts through the context pointer, accepts the first match and aborts at the second. The call
  // then returns -2 instead of a size, and the entry already accepted stays in the list.
  auto abortSecond = [](const FileInfo&, void* context) {
    return ++*static_cast<int*>(context) == 2 ? ListingAnswer::kAbort : ListingAnswer::kAccept;
  };
  EXPECT_EQ(ListFiles(P("*.txt"), list, 0, abortSecond, &seen), -2);
  EXPECT_EQ(::GetLastError(), 1235u);
  EXPECT_EQ(list.Count(), 1);

  FileInfo entry;
  auto acceptIni = [](const FileInfo& e, void*) {
    return e.NarrowName().EndsWith(".ini") ? ListingAnswer::kAccept : ListingAnswer::kSkip;
  };
  // Returns the first entry that the filter accepts. b.ini is the root's one .ini file, so the
  // answer does not depend on the order in which the folder is read.
  ASSERT_TRUE(ListDirectory(P("*"), entry, acceptIni, nullptr));
  EXPECT_STREQ(entry.NarrowName().c_str(), "b.ini");
  EXPECT_EQ(entry.size, 5);
  EXPECT_FALSE(entry.IsFolder());
  EXPECT_GT(entry.lastWrite.year, 2000);
  EXPECT_FALSE(ListDirectory(P("*.none"), entry, nullptr, nullptr));
}

// Flags 0 leaves the message pump on. A pump that swallowed the quit request would keep the
// program's main loop from ending, so the request has to be there afterwards with its exit code 9,
// while the listing still runs to its full 10 bytes.
TEST_F(ListingTest, MessagePumpLeavesTheQuitRequest) {
  ::PostQuitMessage(9);
  Vector<String> list;
  EXPECT_EQ(ListFiles(P("*.txt"), list, 0), 10);
  MSG message;
  // PM_REMOVE also takes the request out of the queue, so later tests on this thread do not meet
  // it.
  ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 9u);
}

TEST_F(ListingTest, FileSizeOfOneFile) {
  EXPECT_EQ(FileSize(P("c.txt")), 7);
  // An empty file gives 0, which is why a missing one needs -1.
  EXPECT_EQ(FileSize(P("m.txt")), 0);
  EXPECT_EQ(FileSize(P("none.txt")), -1);
}

TEST_F(ListingTest, ExpandFileSpecListsAndReports) {
  const String root = root_.Narrow();
  struct Case {
    String spec;
    String defaultFolder;
    uint32_t flags;
    std::vector<std::string> expected;
    std::string errors;
  };
  const Case cases[] = {
      // Two patterns on one line; c.txt matches both and is listed once.
      {JoinPath(root, "*.txt;c.*"), String(), kListByName, Paths({"a.txt", "c.txt", "m.txt"}),
       std::string("The file \"") + P("c.txt").c_str() + "\" occurs more than once.\r\n"},
      {JoinPath(root, "*.txt;c.*"), String(), kListByName | kSpecKeepDuplicates,
       Paths({"a.txt", "c.txt", "c.txt", "m.txt"}), ""},
      {"a.txt", root, 0, Paths({"a.txt"}), ""},
      {"nothere.txt", root, 0, {}, "The file \"nothere.txt\" does not exist.\r\n"},
      {"nothere.txt", root, kSpecQuietNoMatch, {}, ""},
      {"*.xyz", root, 0, {}, "The file specification \"*.xyz\" does not match any files.\r\n"},
      {"a.txt\r\nsub1\\*.ini\r\nnope\\", root, kListFolders, Paths({"a.txt", "sub1\\e.ini"}),
       "The folder \"nope\\\" on line 3 does not exist.\r\n"},
      {"a.txt\r\nzz.txt", root, kSpecNoLineNumbers, Paths({"a.txt"}), "The file \"zz.txt\" does not exist.\r\n"},
      {"; comment\nb.ini", root, kSpecComments, Paths({"b.ini"}), ""},
      {"m.txt /s", root, kListByName, Paths({"m.txt", "sub1\\deep\\m.txt", "sub1\\m.txt", "sub2\\m.txt"}), ""},
      {"sub1\\", root, kListFolders, Paths({"sub1"}), ""},
      {"*.ini", root, kListByName | kListNamesOnly | kListNoExtension, {"b"}, ""},
      {"  ", root, kSpecReportEmpty, {}, "No files were specified.\r\n"},
      {"a.txt", JoinPath(root, "gone"), 0, {},
       std::string("The default directory \"") + P("gone").c_str() + "\" does not exist.\r\n" +
           "The file \"a.txt\" does not exist.\r\n"},
  };
  for (const Case& c : cases) {
    Vector<String> list;
    String errors;
    ExpandFileSpec(c.spec, list, c.defaultFolder, c.flags | uint32_t{kListNoMessagePump}, &errors);
    EXPECT_EQ(Texts(list), c.expected) << c.spec.c_str();
    EXPECT_STREQ(errors.c_str(), c.errors.c_str()) << c.spec.c_str();
  }
}

TEST_F(ListingTest, ExpandFileSpecListHandling) {
  Vector<String> list;
  list.Add(String("kept"));
  // Adds to the list, where ListFiles would replace it; clearing takes kSpecClearList. The error
  // text may be null.
  ExpandFileSpec("a.txt", list, root_.Narrow(), 0, nullptr);
  EXPECT_EQ(list.Count(), 2);
  ExpandFileSpec("a.txt", list, root_.Narrow(), kSpecClearList, nullptr);
  EXPECT_EQ(Texts(list), Paths({"a.txt"}));

  // Without a default folder, names are found in the working folder.
  const String before = WorkingFolder();
  ASSERT_TRUE(SetWorkingFolder(root_.Narrow()));
  ExpandFileSpec("c.txt", list, String(), kSpecClearList, nullptr);
  // The working folder belongs to the whole process, and Windows does not remove a folder that is
  // in use as one, so it is set back before the checks that could end the test.
  ASSERT_TRUE(SetWorkingFolder(before));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_TRUE(list[0].EqualsIgnoreCase(P("c.txt")));

  int calls = 0;
  auto abortAtOnce = [](const FileInfo&, void* context) {
    ++*static_cast<int*>(context);
    return ListingAnswer::kAbort;
  };
  String errors;
  // The abort ends the whole specification: the filter is called once for two lines, and a.txt is
  // not reported as missing.
  ExpandFileSpec("a.txt\r\nc.txt", list, root_.Narrow(), kSpecClearList, &errors, abortAtOnce, &calls);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(errors.IsEmpty());
}

TEST_F(ListingTest, EnvironmentVariablesInSpecLines) {
  // The default folder below is empty, so the files are found only if the variable is expanded.
  // The variable belongs to the process and is deleted again at the end.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"BRISOLT_LISTING_ROOT", root_.Wide().c_str()));
  Vector<String> list;
  ExpandFileSpec("%BRISOLT_LISTING_ROOT%\\sub2\\*.txt", list, String(), kListByName, nullptr);
  EXPECT_EQ(Texts(list), Paths({"sub2\\g.txt", "sub2\\m.txt"}));
  ::SetEnvironmentVariableW(L"BRISOLT_LISTING_ROOT", nullptr);
}

}  // namespace
}  // namespace lk
