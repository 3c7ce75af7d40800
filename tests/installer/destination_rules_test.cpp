/*
 * Pins the rules that judge an installation folder: the syntax check of a path, registry keys as
 * defaults, folder comparison, the outcome of installing over an earlier version, and the list of
 * refused folders. CheckDestinationPath takes its path by reference and trims it in place, so its
 * cases look at the path after the call as well as at the fault. RegistryDestinationPath writes
 * through its second argument when it accepts the text and leaves it alone when it refuses.
 */
#include "installer/DestinationRules.h"

#include <gtest/gtest.h>

namespace sea {
namespace {

TEST(DestinationRulesTest, PathChecks) {
  struct Case {
    const char* path;
    DestinationFault fault;
    const char* trimmed;  // the path after the check
  };
  // The faults are distinct: nothing left after trimming is kEmpty, a drive letter with colon and
  // one backslash is kDriveRoot, and C: without the backslash is kInvalid. A double backslash is
  // accepted only as the start of a server path.
  const Case cases[] = {
      {"C:\\Programs\\Tool", DestinationFault::kNone, "C:\\Programs\\Tool"},
      {"  C:\\Programs\\Tool \t\r\n", DestinationFault::kNone, "C:\\Programs\\Tool"},
      {"\\\\server\\share\\Tool", DestinationFault::kNone, "\\\\server\\share\\Tool"},
      {"|C:\\Programmes\\\xc3\xa9t\xc3\xa9", DestinationFault::kNone, "|C:\\Programmes\\\xc3\xa9t\xc3\xa9"},
      {"", DestinationFault::kEmpty, ""},
      {" \t ", DestinationFault::kEmpty, ""},
      {"C:", DestinationFault::kInvalid, "C:"},          // not absolute
      {"C:Tool", DestinationFault::kInvalid, "C:Tool"},
      {"Tool", DestinationFault::kInvalid, "Tool"},
      {"\\Tool", DestinationFault::kInvalid, "\\Tool"},
      {"1:\\Tool", DestinationFault::kInvalid, "1:\\Tool"},
      {"C:\\To*ol", DestinationFault::kInvalid, "C:\\To*ol"},
      {"C:\\To?ol", DestinationFault::kInvalid, "C:\\To?ol"},
      {"C:\\a;b", DestinationFault::kInvalid, "C:\\a;b"},
      {"C:\\a:b", DestinationFault::kInvalid, "C:\\a:b"},
      {"C:\\a/b", DestinationFault::kInvalid, "C:\\a/b"},
      {"C:\\a<b>", DestinationFault::kInvalid, "C:\\a<b>"},
      {"C:\\a|b", DestinationFault::kInvalid, "C:\\a|b"},
      {"C:\\a\\\\b", DestinationFault::kInvalid, "C:\\a\\\\b"},  // a second double backslash inside
      {"C:\\\\a", DestinationFault::kInvalid, "C:\\\\a"},
      {"\\\\server\\\\share", DestinationFault::kInvalid, "\\\\server\\\\share"},
      {"C:\\", DestinationFault::kDriveRoot, "C:\\"},
      {"d:\\", DestinationFault::kDriveRoot, "d:\\"},
      {"|C:\\", DestinationFault::kDriveRoot, "|C:\\"},
  };
  for (const Case& c : cases) {
    // Each row needs its own String because the check may shorten it.
    lk::String path(c.path);
    EXPECT_EQ(CheckDestinationPath(path), c.fault) << c.path;
    EXPECT_EQ(path, c.trimmed) << c.path;
  }
}

TEST(DestinationRulesTest, MarkedAndQuotedPathsKeepTheirSyntaxRules) {
  // One pair of quotes is not part of the syntax check, but a quoted path
  // is not absolute as it stands.
  lk::String quoted("\"C:\\Tool\"");
  // The text starts with a quote and not with a drive letter, so even a good path inside the
  // quotes is refused.
  EXPECT_EQ(CheckDestinationPath(quoted), DestinationFault::kInvalid);
  lk::String quotedBad("\"C:\\To*ol\"");
  EXPECT_EQ(CheckDestinationPath(quotedBad), DestinationFault::kInvalid);
}

// A registry default starts with a short root name and a backslash, and is returned with one more
// backslash in front. A bare HKLM, the long root name and HKLM in the middle of a path are not
// accepted.
TEST(DestinationRulesTest, RegistryDefaults) {
  lk::String path;
  EXPECT_TRUE(RegistryDestinationPath("HKLM\\Software\\Vendor\\Dir", path));
  EXPECT_EQ(path, "\\HKLM\\Software\\Vendor\\Dir");
  EXPECT_TRUE(RegistryDestinationPath("HKCU\\Software\\Vendor\\Dir", path));
  EXPECT_EQ(path, "\\HKCU\\Software\\Vendor\\Dir");
  // A known value in the output shows that none of the three refusals writes to it.
  path = "unchanged";
  EXPECT_FALSE(RegistryDestinationPath("C:\\HKLM\\Tool", path));
  EXPECT_FALSE(RegistryDestinationPath("HKLM", path));
  EXPECT_FALSE(RegistryDestinationPath("HKEY_LOCAL_MACHINE\\Software", path));
  EXPECT_EQ(path, "unchanged");
}

TEST(DestinationRulesTest, FolderComparisonAndDrives) {
  EXPECT_TRUE(IsSameFolder("C:\\Program Files", "c:\\program files\\"));
  EXPECT_TRUE(IsSameFolder("C:\\Program Files\\\\", "C:\\PROGRAM FILES"));
  // Whole paths are compared, so a folder and its parent differ although one text begins with the
  // other.
  EXPECT_FALSE(IsSameFolder("C:\\Program Files\\Tool", "C:\\Program Files"));
  // One name in two forms: marked UTF-8 and ANSI ("\xe9" is é).
  EXPECT_TRUE(IsSameFolder("|C:\\Programmes\\\xc3\x89t\xc3\xa9", "c:\\programmes\\\xe9t\xe9\\"));
  EXPECT_TRUE(IsSameFolder("|C:\\Program Files", "C:\\PROGRAM FILES"));
  // The letter comes back in the case it was written in; 0 means that the path has no drive.
  EXPECT_EQ(DriveLetterOf("d:\\x"), 'd');
  EXPECT_EQ(DriveLetterOf("\\\\server\\x"), 0);
  EXPECT_EQ(DriveLetterOf("x"), 0);
  EXPECT_EQ(DriveLetterOf("|E:\\\xc3\xa9"), 'E');
  EXPECT_TRUE(IsUncPath("\\\\server\\share"));
  EXPECT_FALSE(IsUncPath("\\server"));
}

// An empty version on either side leaves nothing to compare and counts as a reinstall. Without an
// earlier installation the outcome is kFirst, even though that row goes from 1.0 to 2.0.
TEST(DestinationRulesTest, Outcomes) {
  struct Case {
    bool found;
    const char* previous;
    const char* current;
    InstallOutcome outcome;
  };
  const Case cases[] = {
      {false, "1.0", "2.0", InstallOutcome::kFirst},
      {true, "1.0", "1.0", InstallOutcome::kReinstall},
      {true, "1.0", "1.10", InstallOutcome::kUpgrade},
      {true, "2.0", "1.9", InstallOutcome::kDowngrade},
      {true, "", "1.0", InstallOutcome::kReinstall},
      {true, "1.0", "", InstallOutcome::kReinstall},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OutcomeOf(c.found, c.previous, c.current), c.outcome) << c.previous << " -> " << c.current;
}

TEST(DestinationRulesTest, MustUninstallBelow) {
  EXPECT_TRUE(MustUninstallEarlier("3.0", ""));  // no bound: always
  EXPECT_TRUE(MustUninstallEarlier("1.9", "2.0"));
  EXPECT_FALSE(MustUninstallEarlier("2.0", "2.0"));
  EXPECT_FALSE(MustUninstallEarlier("2.1", "2.0"));
}

}  // namespace
}  // namespace sea

#include "installer/SystemDestinations.h"

namespace sea {
namespace {

TEST(SystemDestinationsTest, RefusedFoldersFromAnySource) {
  // The flag extends an entry to the folders below it: System32\drivers is refused through entry
  // 1, while C:\Windows\MyApp passes because entry 0 covers that one folder only. The last entry
  // is empty with the flag set, and the -1 rows show that it does not match as a prefix of
  // everything.
  const std::vector<RefusedFolder> refused = {
      {"C:\\Windows", false}, {"C:\\Windows\\System32", true}, {"C:\\Program Files", false},
      {"C:\\Users", false},   {"", true},
  };
  struct Case {
    const char* path;
    // Position of the matching entry in the refused list, or -1 when none matches.
    int index;
  };
  const Case cases[] = {
      {"C:\\Windows", 0},
      {"c:\\windows\\", 0},
      {"C:/Windows", 0},
      {"C:\\Windows\\System32", 1},
      {"C:\\WINDOWS\\system32\\drivers", 1},
      {"C:\\Program Files\\", 2},
      {"C:\\Users", 3},
      {"|C:\\Users", 3},
      {"C:\\Windows\\MyApp", -1},  // inside the Windows folder, not a system folder
      {"C:\\Windows\\System32x", -1},
      {"C:\\Program Files\\Tool", -1},
      {"C:\\Users\\me\\Tool", -1},
      {"D:\\Windows", -1},
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.index, FindRefusedDestination(lk::String(c.path), refused)) << c.path;
}

}  // namespace
}  // namespace sea
