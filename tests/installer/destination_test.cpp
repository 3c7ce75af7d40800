/*
 * Checks where an archive entry is written. ResolveDestination takes the entry's name, type, flags
 * and optional destination text, together with the default folders and a source of variable
 * values, and returns 0 with a path or kCorruptEntryType. With no destination, or just a new file
 * name, the type and flags pick the folder. A relative destination is placed under the default
 * folder, and an absolute one replaces it.
 */
#include "installer/Destination.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/ArchiveRecord.h"
#include "installer/PayloadFormat.h"

namespace sea {
namespace {

// Only %InstallDir% and %SystemDir% have values; the environment is empty.
class FixedVariables : public VariableProvider {
 public:
  lk::String Value(InstallVariable variable) override {
    if (variable == InstallVariable::InstallDir) return "C:\\Apps\\Prod";
    if (variable == InstallVariable::SystemDir) return "C:\\Windows\\system32";
    return lk::String();
  }
  // Reports success and leaves the text as it is, so this step can neither fail nor change a path
  // in these tests.
  bool ExpandEnvironment(lk::String&) override { return true; }
};

// The values agree with FixedVariables, so a path built from a variable and one built from a
// default folder can be compared. The uninstall folder lies below the installation folder on
// purpose of the bit 6 rows, which expect it to be outside the install family all the same.
DestinationFolders Folders() {
  DestinationFolders f;
  f.InstallDir = "C:\\Apps\\Prod";
  f.SharedDir = "C:\\Common\\Shared";
  f.UninstallDataFolder = "C:\\Apps\\Prod\\Uninstall";
  f.FontsDir = "C:\\Windows\\Fonts";
  f.SystemDir = "C:\\Windows\\system32";
  return f;
}

struct DestinationCase {
  const char* what;
  const char* name;
  uint32_t type;
  uint32_t flags;
  const char* destination;
  const char* expected;
  bool family;
};

TEST(ResolveDestination, PlacesEveryKindOfEntry) {
  const DestinationCase cases[] = {
      {"plain file in the installation folder", "a.txt", 0, 0, "", "C:\\Apps\\Prod\\a.txt", true},
      {"nested name keeps its folder", "sub\\a.txt", 0, 0, "", "C:\\Apps\\Prod\\sub\\a.txt", true},
      {"new name in the default folder", "readme.txt", 0, 0, "readme2.txt", "C:\\Apps\\Prod\\readme2.txt", true},
      {"new name for a shared file", "sub\\lib.dll", 1, 0, "other.dll", "C:\\Common\\Shared\\other.dll", false},
      {"shared file in the shared folder", "lib.dll", 1, 0, "", "C:\\Common\\Shared\\lib.dll", false},
      {"font in the fonts folder", "f.ttf", 4, 0, "", "C:\\Windows\\Fonts\\f.ttf", false},
      {"startup program", "run.exe", 5, 0, "", "C:\\Apps\\Prod\\run.exe", true},
      {"system file", "s.dll", 6, 0, "", "C:\\Windows\\system32\\s.dll", false},
      {"COM server", "c.dll", 7, 0, "", "C:\\Windows\\system32\\c.dll", false},
      {"type library", "t.tlb", 8, 0, "", "C:\\Windows\\system32\\t.tlb", false},
      {"versioned file", "v.dll", 9, 0, "", "C:\\Apps\\Prod\\v.dll", true},
      {"applet", "x.cpl", 12, 0, "", "C:\\Apps\\Prod\\x.cpl", true},
      {"bit 6: uninstall data folder", "u.txt", 0, 0x40, "", "C:\\Apps\\Prod\\Uninstall\\u.txt", false},
      {"bit 6 beats the shared folder", "u.dll", 1, 0x40, "", "C:\\Apps\\Prod\\Uninstall\\u.dll", false},
      {"variable folder takes the name part", "sub\\a.dll", 0, 0, "%InstallDir%\\bin\\",
       "C:\\Apps\\Prod\\bin\\a.dll", true},
      {"doubled final backslash is cut", "a.dll", 0, 0, "%InstallDir%\\bin\\\\", "C:\\Apps\\Prod\\bin\\a.dll", true},
      {"explicit full path", "a.dll", 6, 0, "%SystemDir%\\b.dll", "C:\\Windows\\system32\\b.dll", true},
      {"relative destination under the installation folder", "a.txt", 0, 0, "docs\\", "C:\\Apps\\Prod\\docs\\a.txt",
       true},
      {"relative destination of a shared file", "a.dll", 1, 0, "lib\\", "C:\\Common\\Shared\\lib\\a.dll", true},
      {"parent folder", "a.txt", 0, 0, "..\\Other\\b.txt", "C:\\Apps\\Other\\b.txt", true},
      {"absolute destination stays", "a.txt", 0, 0, "D:\\Data\\", "D:\\Data\\a.txt", true},
      {"type 2 with an explicit destination", "a.bin", 2, 0, "D:\\x\\", "D:\\x\\a.bin", true},
      // Marked names in a folder destination: one marker, at the front.
      {"marked name into a variable folder", "|\xce\xa9.txt", 0, 0, "|%InstallDir%\\\xce\xa9docs\\",
       "|C:\\Apps\\Prod\\\xce\xa9docs\\\xce\xa9.txt", true},
      {"marked name into an ASCII folder", "|\xce\xa9.txt", 0, 0, "D:\\x\\", "|D:\\x\\\xce\xa9.txt", true},
      {"ASCII name into a marked folder", "a.txt", 0, 0, "|D:\\\xce\xa9\\", "|D:\\\xce\xa9\\a.txt", true},
  };
  FixedVariables variables;
  for (const DestinationCase& c : cases) {
    ResolvedDestination out;
    // A failed resolve ends the test here, because the path and the family flag below are only
    // meaningful after a 0.
    ASSERT_EQ(0, ResolveDestination(c.name, c.type, c.flags, c.destination, Folders(), variables, out)) << c.what;
    EXPECT_STREQ(c.expected, out.Path.c_str()) << c.what;
    EXPECT_EQ(c.family, out.InInstallFamily) << c.what;
  }
}

TEST(ResolveDestination, TypesWithoutDefaultFolderAreCorrupt) {
  // Type 2 resolves in the table above, where it has an absolute destination; here it gets none.
  // The largest value stands for types far beyond the known range.
  const uint32_t types[] = {2, 3, 13, 0xFFFFFFFFu};
  FixedVariables variables;
  for (uint32_t type : types) {
    ResolvedDestination out;
    EXPECT_EQ(kCorruptEntryType, ResolveDestination("a.bin", type, 0, "", Folders(), variables, out)) << type;
    // A bare new name is no destination either.
    EXPECT_EQ(kCorruptEntryType, ResolveDestination("a.bin", type, 0, "b.bin", Folders(), variables, out))
        << type;
    // Bit 6 picks the uninstall data folder for types 0 and 1, but it does not make up for a type
    // without a default folder.
    EXPECT_EQ(kCorruptEntryType, ResolveDestination("a.bin", type, 0x40, "", Folders(), variables, out))
        << type;
  }
}

// Types 0, 5 and 9 to 12 are removable. Shared files (1), fonts (4), system files (6), COM servers
// (7) and type libraries (8) are not, and the loop runs on to 14 to cover numbers past the last
// removable one.
TEST(ResolveDestination, RemovableTypes) {
  for (uint32_t type = 0; type <= 14; ++type) {
    const bool expected = type == 0 || type == 5 || (type >= 9 && type <= 12);
    EXPECT_EQ(expected, IsRemovableType(type)) << type;
  }
}

}  // namespace
}  // namespace sea
