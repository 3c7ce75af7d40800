/*
 * Checks the conversion between registry path text and a root plus subkey, in both directions.
 * SplitRegistryPath takes the strict form, a backslash and a short root name, while
 * RegistryRootByName also takes long names and treats the leading backslash as optional. Both
 * deliver the subkey without its closing backslash. The text builders go the other way and keep
 * one closing backslash, so that further subkeys can be appended directly.
 */
#include "core/RegistryPath.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

// Shared by the tables of both parsers. Where ok is false, root and subKey are fillers that are
// not compared.
struct SplitCase {
  const char* path;
  bool ok;
  RegistryRoot root;
  const char* subKey;
};

TEST(RegistryPathTest, SplitsPathPrefixes) {
  // Root names match ignoring case, and a closing backslash is dropped from the subkey. A root
  // must end at a backslash or at the end of the text: "\HKU2\x" begins with "\HKU", but the '2'
  // behind it makes the path invalid.
  const SplitCase cases[] = {
      {"\\HKLM\\Software\\X", true, RegistryRoot::LocalMachine, "Software\\X"},
      {"\\hklm\\Software\\X", true, RegistryRoot::LocalMachine, "Software\\X"},
      {"\\HkCu\\Software\\X\\", true, RegistryRoot::CurrentUser, "Software\\X"},
      {"\\HKCR\\.txt", true, RegistryRoot::ClassesRoot, ".txt"},
      {"\\HKU\\.DEFAULT\\Software", true, RegistryRoot::Users, ".DEFAULT\\Software"},
      {"\\HKCC\\System", true, RegistryRoot::CurrentConfig, "System"},
      {"\\HKDD\\PerfStats", true, RegistryRoot::DynData, "PerfStats"},
      // The root alone, with or without its final backslash.
      {"\\HKCU\\", true, RegistryRoot::CurrentUser, ""},
      {"\\HKCU", true, RegistryRoot::CurrentUser, ""},
      {"\\hku", true, RegistryRoot::Users, ""},
      // Unknown roots, long names, missing leading backslash, glued names.
      {"\\HKXX\\Software", false, RegistryRoot::LocalMachine, ""},
      {"\\HKEY_LOCAL_MACHINE\\Software", false, RegistryRoot::LocalMachine, ""},
      {"HKLM\\Software", false, RegistryRoot::LocalMachine, ""},
      {"\\HKLMSoftware", false, RegistryRoot::LocalMachine, ""},
      {"\\HKU2\\x", false, RegistryRoot::LocalMachine, ""},
      {"", false, RegistryRoot::LocalMachine, ""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.path);
    RegistryPathParts parts;
    // Presetting the parts makes two things visible: a refused path must leave subKey as
    // "untouched", and an accepted one must overwrite it even with an empty subkey.
    parts.root = RegistryRoot::LocalMachine;
    parts.subKey = "untouched";
    ASSERT_EQ(SplitRegistryPath(String(c.path), &parts), c.ok);
    if (c.ok) {
      EXPECT_EQ(parts.root, c.root);
      EXPECT_STREQ(parts.subKey.c_str(), c.subKey);
    } else {
      EXPECT_STREQ(parts.subKey.c_str(), "untouched");
    }
  }
}

TEST(RegistryPathTest, FindsRootsByName) {
  // One leading backslash may be there or not, but two are refused. The name has to match in full,
  // so "HKEY_LOCAL", a mere beginning of a long name, is not found.
  const SplitCase cases[] = {
      {"HKEY_LOCAL_MACHINE\\Software\\X", true, RegistryRoot::LocalMachine, "Software\\X"},
      {"\\hkey_current_user\\Software", true, RegistryRoot::CurrentUser, "Software"},
      {"HKCR\\.txt\\", true, RegistryRoot::ClassesRoot, ".txt"},
      {"hku", true, RegistryRoot::Users, ""},
      {"HKEY_USERS\\", true, RegistryRoot::Users, ""},
      {"HKCC\\System", true, RegistryRoot::CurrentConfig, "System"},
      {"HKEY_DYN_DATA\\x", true, RegistryRoot::DynData, "x"},
      // A name must be followed by a backslash or the end.
      {"HKLMX\\Software", false, RegistryRoot::LocalMachine, ""},
      {"HKEY_USERSX", false, RegistryRoot::LocalMachine, ""},
      {"HKEY_LOCAL", false, RegistryRoot::LocalMachine, ""},
      {"\\\\HKLM\\x", false, RegistryRoot::LocalMachine, ""},
      {"", false, RegistryRoot::LocalMachine, ""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.path);
    RegistryPathParts parts;
    ASSERT_EQ(RegistryRootByName(String(c.path), &parts), c.ok);
    if (c.ok) {
      EXPECT_EQ(parts.root, c.root);
      EXPECT_STREQ(parts.subKey.c_str(), c.subKey);
    }
  }
}

TEST(RegistryPathTest, TableRowsMatchTheirRoots) {
  for (int i = 0; i < kRegistryRootCount; ++i) {
    const RegistryRootName& row = kRegistryRoots[i];
    // Row i must hold the root whose enum value is i, so that a root can serve as an index into
    // the table. Adding or moving a root therefore means changing the enum, the table and the
    // count together.
    EXPECT_EQ(static_cast<int>(row.root), i);
    // Every short name round-trips through both parsers.
    RegistryPathParts parts;
    ASSERT_TRUE(RegistryRootByName(String(row.shortName), &parts));
    EXPECT_EQ(parts.root, row.root);
    // The prefix stored in a row has to be a complete path for the strict parser, with nothing
    // added to it.
    ASSERT_TRUE(SplitRegistryPath(String(row.pathPrefix), &parts));
    EXPECT_EQ(parts.root, row.root);
  }
}

TEST(RegistryPathTest, PathTextEndsWithOneBackslash) {
  // Backslashes around the subkey are stripped before the single closing one is added, so
  // "\Software\X\\" and "Software\X" end alike. An empty subkey gives the root name and one
  // backslash.
  EXPECT_STREQ(RegistryKeyPathText(RegistryRoot::LocalMachine, String("Software\\X")).c_str(),
               "HKEY_LOCAL_MACHINE\\Software\\X\\");
  EXPECT_STREQ(RegistryKeyPathText(RegistryRoot::CurrentUser, String("\\Software\\X\\\\")).c_str(),
               "HKEY_CURRENT_USER\\Software\\X\\");
  EXPECT_STREQ(RegistryKeyPathText(RegistryRoot::Users, String()).c_str(), "HKEY_USERS\\");

  String text("HKEY_CLASSES_ROOT\\.txt\\");
  // The text must already end in a backslash, because the call adds the subkey and a closing
  // backslash behind it.
  AppendSubKeyToPathText(text, String("ShellNew"));
  EXPECT_STREQ(text.c_str(), "HKEY_CLASSES_ROOT\\.txt\\ShellNew\\");
  // A subkey of nothing but a backslash counts as empty; appending it must not double the closing
  // one.
  AppendSubKeyToPathText(text, String("\\"));
  EXPECT_STREQ(text.c_str(), "HKEY_CLASSES_ROOT\\.txt\\ShellNew\\");
}

TEST(RegistryPathTest, SplitsValuePaths) {
  String key, name;
  // The split is at the last backslash. The key keeps its leading backslash and short root, which
  // is the form SplitRegistryPath accepts.
  ASSERT_TRUE(SplitRegistryValuePath(String("\\HKCU\\Software\\X\\Name"), &key, &name));
  EXPECT_STREQ(key.c_str(), "\\HKCU\\Software\\X");
  EXPECT_STREQ(name.c_str(), "Name");
  // A trailing backslash names the default value.
  ASSERT_TRUE(SplitRegistryValuePath(String("\\HKCU\\Software\\X\\"), &key, &name));
  EXPECT_STREQ(key.c_str(), "\\HKCU\\Software\\X");
  EXPECT_TRUE(name.IsEmpty());
  // Without a backslash there is no key part, so the call fails.
  EXPECT_FALSE(SplitRegistryValuePath(String("NoSlash"), &key, &name));
}

}  // namespace
}  // namespace lk
