/*
 * Pins the path functions of core/Path.h with literal inputs and expected outputs. Most tests walk
 * a table and stream the input into the failure message, so a broken row names itself. A path is a
 * byte string in one of two forms: a leading '|' marks UTF-8 text, and an unmarked path is ANSI.
 * Where an input is marked, the expected path or part is marked as well. The tests share no state
 * and need no order.
 */
#include "core/Path.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

// Row for functions of two strings; a and b are the arguments in call order, so their meaning
// changes with the function under test.
struct PairCase {
  const char* a;
  const char* b;
  const char* expected;
};

TEST(JoinPath, SeparatorAndRootRules) {
  // No separator is added after a final backslash, a bare "C:" or an empty left side. A right side
  // that begins with a backslash keeps only the root of the left side, which is the drive or the
  // whole "\\srv\share"; with no root, as in "dir", it stands alone. The \xE9 rows need a
  // conversion that maps E9 to U+00E9, whose UTF-8 form is C3 A9.
  const PairCase cases[] = {
      {"C:\\dir", "a.txt", "C:\\dir\\a.txt"},
      {"C:\\dir\\", "a.txt", "C:\\dir\\a.txt"},
      {"C:", "a.txt", "C:a.txt"},
      {"", "a.txt", "a.txt"},
      {"C:\\dir\\sub", "\\top\\a.txt", "C:\\top\\a.txt"},
      {"\\\\srv\\share\\dir", "\\a.txt", "\\\\srv\\share\\a.txt"},
      {"dir", "\\a.txt", "\\a.txt"},
      {"|C:\\\xD0\x96", "a", "|C:\\\xD0\x96\\a"},
      // Only one side marked: the ANSI side is brought to UTF-8.
      {"C:\\caf\xE9", "|\xD0\x96", "|C:\\caf\xC3\xA9\\\xD0\x96"},
      {"|C:\\x", "\xE9", "|C:\\x\\\xC3\xA9"},
  };
  for (const PairCase& c : cases) EXPECT_STREQ(JoinPath(c.a, c.b).c_str(), c.expected) << c.a << " + " << c.b;
}

TEST(PathParts, FolderNameAndExtension) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
  };
  // The folder loses its final backslash except at a root, where "C:\" and "\" keep it. Only the
  // last dot behind the last backslash starts an extension, so "dir.x\name" has none. A marked
  // path gives marked parts, because each part must still say how its bytes are encoded.
  const Case cases[] = {
      {"C:\\dir\\a.txt", "C:\\dir", "a.txt", "txt"},
      {"C:\\a.txt", "C:\\", "a.txt", "txt"},
      {"C:a.txt", "C:", "a.txt", "txt"},
      {"a.tar.gz", "", "a.tar.gz", "gz"},
      {"C:\\dir.x\\name", "C:\\dir.x", "name", ""},
      {"C:\\dir\\", "C:\\dir", "", ""},
      {"\\a", "\\", "a", ""},
      {"|C:\\\xD0\x96\\b.txt", "|C:\\\xD0\x96", "|b.txt", "|txt"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(FolderPart(c.path).c_str(), c.folder) << c.path;
    EXPECT_STREQ(NamePart(c.path).c_str(), c.name) << c.path;
    EXPECT_STREQ(Extension(c.path).c_str(), c.extension) << c.path;
  }
}

TEST(PathParts, SplitFailsWithoutName) {
  // The preset text shows that the failing call leaves the folder alone. FolderPart accepts the
  // same path and returns "C:\dir".
  String folder = "keep", name = "keep";
  EXPECT_FALSE(SplitPath("C:\\dir\\", folder, name));
  EXPECT_STREQ(folder.c_str(), "keep");
  ASSERT_TRUE(SplitPath("C:\\dir\\a", folder, name));
  EXPECT_STREQ(folder.c_str(), "C:\\dir");
  EXPECT_STREQ(name.c_str(), "a");
}

TEST(ChangeExtension, ReplacesAddsAndRemoves) {
  // The new extension may come with or without its dot, and an empty one takes the old dot away
  // too. The dot in "d.x" belongs to the folder, so that row appends.
  const PairCase cases[] = {
      {"C:\\d\\a.txt", "log", "C:\\d\\a.log"},
      {"C:\\d\\a.txt", ".log", "C:\\d\\a.log"},
      {"C:\\d\\a", "log", "C:\\d\\a.log"},
      {"C:\\d.x\\a", "log", "C:\\d.x\\a.log"},
      {"C:\\d\\a.txt", "", "C:\\d\\a"},
      {"|C:\\\xD0\x96.txt", "ini", "|C:\\\xD0\x96.ini"},
  };
  for (const PairCase& c : cases) EXPECT_STREQ(ChangeExtension(c.a, c.b).c_str(), c.expected) << c.a;
  EXPECT_STREQ(RemoveExtension("a.b.c").c_str(), "a.b");
}

TEST(IsAbsolutePath, DriveRootsAndNetworkPaths) {
  struct Case {
    const char* path;
    bool absolute;
  };
  // A letter, a colon and a backslash are needed, or two leading backslashes. "C:x" still depends
  // on the current folder of the drive and "\x" on the current drive.
  const Case cases[] = {
      {"C:\\x", true}, {"c:\\", true},   {"\\\\srv\\share", true}, {"|C:\\\xD0\x96", true},
      {"C:x", false},  {"\\x", false},   {"x\\y", false},          {"", false},
      {"1:\\x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;
}

TEST(DriveLetter, UpperCasedOrDefault) {
  EXPECT_EQ(DriveLetter("c:\\x"), 'C');
  EXPECT_EQ(DriveLetter("|d:x"), 'D');
  // Without a drive letter the second argument comes back; a digit before the colon does not count
  // as a drive.
  EXPECT_EQ(DriveLetter("\\\\srv\\x", 'Z'), 'Z');
  EXPECT_EQ(DriveLetter("1:\\x", 'Z'), 'Z');
}

TEST(ResolvePath, RelativeFormsAgainstABase) {
  // Here a is the path and b the base. Climbing stops at the root: three ".." from "C:\base" still
  // give "C:\". "C:a.txt" uses the base because the drives match ignoring case, while "D:a.txt"
  // stays as it is, since the base tells nothing about drive D.
  const PairCase cases[] = {
      {"a.txt", "C:\\base\\dir", "C:\\base\\dir\\a.txt"},
      {"..\\a.txt", "C:\\base\\dir", "C:\\base\\a.txt"},
      {"..\\..\\a.txt", "C:\\base\\dir\\", "C:\\a.txt"},
      {"..\\..\\..\\a.txt", "C:\\base", "C:\\a.txt"},
      {"\\a.txt", "C:\\base\\dir", "C:\\a.txt"},
      {"C:a.txt", "c:\\base", "c:\\base\\a.txt"},
      {"D:a.txt", "C:\\base", "D:a.txt"},
      {"E:\\x\\a.txt", "C:\\base", "E:\\x\\a.txt"},
      {"a.txt", "", "a.txt"},
      {"", "C:\\base", "C:\\base"},
      {"|\xD0\x96", "C:\\base", "|C:\\base\\\xD0\x96"},
  };
  for (const PairCase& c : cases) EXPECT_STREQ(ResolvePath(c.a, c.b).c_str(), c.expected) << c.a << " in " << c.b;
}

TEST(NumberName, AddsOrReplacesTheNumber) {
  struct Case {
    const char* path;
    int32_t number;
    const char* expected;
  };
  // The number goes before the extension and replaces one already at the end of the name. Empty
  // parentheses hold no number, so "a ()" becomes "a () (1)", and a number in a folder name is
  // left alone.
  const Case cases[] = {
      {"C:\\d\\a.txt", 2, "C:\\d\\a (2).txt"},
      {"C:\\d\\a (2).txt", 3, "C:\\d\\a (3).txt"},
      {"C:\\d\\a (12)", 13, "C:\\d\\a (13)"},
      {"C:\\d\\a ().txt", 1, "C:\\d\\a () (1).txt"},
      {"C:\\d.x\\a", 1, "C:\\d.x\\a (1)"},
      {"C:\\d (1)\\a", 2, "C:\\d (1)\\a (2)"},
  };
  for (const Case& c : cases) EXPECT_STREQ(NumberName(c.path, c.number).c_str(), c.expected) << c.path;
}

TEST(IsValidFileName, CharacterAndDriveRules) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool valid;
  };
  // A colon is accepted only behind a drive letter, a double backslash only at the very start, and
  // '|' only as the leading mark. Enclosing quotes are allowed but need content. With kNameTrim
  // the outer spaces are ignored, so a name of spaces alone counts as empty.
  const Case cases[] = {
      {"a*b.txt", 0, false},
      {"a*b.txt", kNameAllowStar, true},
      {"a?b.txt", kNameAllowStar, false},
      {"a?b*.txt", kNameAllowWildcards, true},
      {"C:\\Program Files\\App", 0, true},
      {"1:b", 0, false},
      {"C:\\a:b", 0, false},
      {"C:\\a\\\\b", 0, false},
      {"\\\\server\\share\\x", 0, true},
      {"\\\\server\\\\x", 0, false},
      {"\"C:\\quoted\"", 0, true},
      {"|C:\\\xD0\x96", 0, true},
      {"a|b", 0, false},
      {"a;b", 0, false},
      {"a<b", 0, false},
      {"a/b", 0, false},
      {"", 0, false},
      {"\"\"", 0, false},
      {"  a.txt  ", kNameTrim, true},
      {"   ", kNameTrim, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidFileName(c.name, c.flags), c.valid) << c.name << " flags " << c.flags;
}

}  // namespace
}  // namespace lk
