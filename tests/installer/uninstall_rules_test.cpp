/*
 * Pins down what an uninstaller may remove and what its registry entry contains. The first tests
 * call small rule functions on paths, folder lists, the shared files string and the batch text
 * that removes the uninstaller itself. The entry tests pass a configuration through a sink that
 * records each call in a vector, so that the order of the values can be checked along with their
 * content.
 */
#include "installer/UninstallRules.h"

#include <gtest/gtest.h>

#include "installer/UninstallEntry.h"

namespace sea {
namespace {

TEST(UninstallRules, PathRecordsTheUninstallerActsOn) {
  // A record needs a full path with something below its root; relative paths, wildcards and "." or
  // ".." as a whole segment are refused. "..a" is an ordinary name that merely starts with two
  // dots. The bar in front marks UTF-8 text and is not part of the path.
  const std::pair<const char*, bool> rows[] = {
      {"C:\\App\\a.txt", true},        {"\\\\server\\share\\a.txt", true}, {"|C:\\App\\\xC3\xA9.txt", true},
      {"C:\\", false},                 {"C:", false},                     {"App\\a.txt", false},
      {"C:\\App\\..\\Windows\\x", false}, {"C:\\App\\.\\a", false},       {"C:\\App\\*.txt", false},
      {"C:\\App\\a?.txt", false},      {"", false},                       {"C:\\App\\..a\\b", true},
  };
  for (const auto& [path, removable] : rows) EXPECT_EQ(removable, IsRemovablePathRecord(path)) << path;
}

TEST(UninstallRules, InsideFolderAndLongestFirst) {
  EXPECT_TRUE(IsInsideFolder("C:\\App\\Sub", "c:\\app"));
  EXPECT_TRUE(IsInsideFolder("C:\\App\\Sub", "C:\\App\\"));
  // A folder does not count as being inside itself.
  EXPECT_FALSE(IsInsideFolder("C:\\App", "C:\\App"));
  // Comparing only the leading characters would accept this one; the match has to end at a
  // separator.
  EXPECT_FALSE(IsInsideFolder("C:\\Apple\\x", "C:\\App"));
  EXPECT_FALSE(IsInsideFolder("C:\\Other", "C:\\App"));
  // The lengths are 4, 8, 6 and 6. A subfolder's path is longer than its parent's, so removing in
  // this order empties a parent before its turn comes.
  std::vector<lk::String> folders = {"C:\\A", "C:\\A\\B\\C", "C:\\A\\B", "C:\\Z\\Y"};
  SortFoldersLongestFirst(folders);
  EXPECT_STREQ("C:\\A\\B\\C", folders[0].c_str());
  EXPECT_STREQ("C:\\A\\B", folders[1].c_str());
  EXPECT_STREQ("C:\\Z\\Y", folders[2].c_str());
  EXPECT_STREQ("C:\\A", folders[3].c_str());
}

TEST(UninstallRules, SharedFilesItemsLoseTheirMarkers) {
  const std::vector<SharedFileItem> items =
      ParseSharedFiles("\"C:\\S\\a.dll\";\"C:\\S\\c.dll^\";\"C:\\S\\k.dll \";\"C:\\S\\t.tlb\xA9\";\"\";\"C:\\S\\q\"\"x.dll\"");
  // Six quoted items go in and the empty one is skipped. A trailing "^" sets ComServer, a trailing
  // space Keep and a trailing \xA9 byte TypeLibrary, and each marker is cut from the path.
  ASSERT_EQ(5u, items.size());
  EXPECT_STREQ("C:\\S\\a.dll", items[0].Path.c_str());
  EXPECT_FALSE(items[0].ComServer || items[0].Keep || items[0].TypeLibrary);
  EXPECT_TRUE(items[1].ComServer);
  EXPECT_STREQ("C:\\S\\c.dll", items[1].Path.c_str());
  EXPECT_TRUE(items[2].Keep);
  EXPECT_STREQ("C:\\S\\k.dll", items[2].Path.c_str());
  EXPECT_TRUE(items[3].TypeLibrary);
  EXPECT_STREQ("C:\\S\\q\"x.dll", items[4].Path.c_str());
  EXPECT_TRUE(ParseSharedFiles("").empty());
}

TEST(UninstallRules, SelfRemovalBatchRemovesSubfoldersDeepestFirst) {
  // A running program cannot be deleted, so the batch repeats "del" until the file is gone. CHOICE
  // then serves as a three second wait. "rd" without switches removes only empty folders, hence
  // the deepest comes first, and the batch deletes itself last because nothing after that could
  // run.
  EXPECT_STREQ(
      ":Repeat\r\ndel \"C:\\A\\Uninstall\\u.exe\"\r\nif exist \"C:\\A\\Uninstall\\u.exe\" goto Repeat\r\n"
      "CHOICE /T 3 /D Y\r\nrd \"C:\\A\\Uninstall\"\r\nrd \"C:\\A\"\r\ndel \"C:\\T\\delunins.bat\"\r\n",
      SelfRemovalBatchText("C:\\A\\Uninstall\\u.exe", "C:\\A", "Uninstall", "C:\\T\\delunins.bat").c_str());
  // Two levels below the base folder give three "rd" lines: x\y, x and the base.
  const lk::String two = SelfRemovalBatchText("C:\\A\\x\\y\\u.exe", "C:\\A", "x\\y", "C:\\T\\d.bat");
  EXPECT_GT(two.Find("rd \"C:\\A\\x\\y\"\r\nrd \"C:\\A\\x\"\r\nrd \"C:\\A\"\r\n"), 0);
  const lk::String none = SelfRemovalBatchText("C:\\A\\u.exe", "C:\\A", "", "C:\\T\\d.bat");
  EXPECT_TRUE(none.EndsWith("CHOICE /T 3 /D Y\r\nrd \"C:\\A\"\r\ndel \"C:\\T\\d.bat\"\r\n"));
  // With no uninstaller path there is nothing to wait for, so the whole delete loop is left out.
  EXPECT_TRUE(SelfRemovalBatchText("", "C:\\A", "", "C:\\T\\d.bat").BeginsWith("CHOICE"));
}

// One value as the sink received it.
enum class EntryValueKind { kText, kNumber, kFloating, kDelete, kExtra };
// Text has meaning for kText and Number for kNumber; the other kinds leave both at their defaults,
// and kExtra has no name either.
struct EntryValue {
  lk::String Name;
  EntryValueKind Kind;
  lk::String Text;
  uint32_t Number = 0;
};

class CollectingSink : public EntryValueSink {
 public:
  void Text(const char* name, const lk::String& text) override { values.push_back({name, EntryValueKind::kText, text}); }
  void Number(const char* name, uint32_t number) override {
    values.push_back({name, EntryValueKind::kNumber, lk::String(), number});
  }
  // The number itself is not kept, so a test can check only that the value was written and where.
  void Floating(const char* name, double) override { values.push_back({name, EntryValueKind::kFloating, lk::String()}); }
  void Delete(const char* name) override { values.push_back({name, EntryValueKind::kDelete, lk::String()}); }
  // Extra carries no data; its entry just marks the position in the order of calls.
  void Extra() override { values.push_back({"", EntryValueKind::kExtra, lk::String()}); }
  std::vector<EntryValue> values;
};

std::vector<EntryValue> UninstallEntryValues(const SetupConfig& config, const UninstallEntryInputs& inputs) {
  CollectingSink sink;
  // The third argument selects the function under test, not this wrapper of the same name.
  sea::UninstallEntryValues(config, inputs, sink);
  return sink.values;
}

// The entry's values by name, for the checks below.
const EntryValue* Find(const std::vector<EntryValue>& values, const char* name) {
  // The first match wins. The pointer leads into the caller's vector and is good only as long as
  // that vector lives and is not changed.
  for (const EntryValue& value : values)
    if (value.Name == name) return &value;
  return nullptr;
}

TEST(UninstallEntry, ValuesInOrderWithTheDropRules) {
  SetupConfig config;
  config.DisplayName = "Prod";
  config.DisplayVersion = "5.12.3";
  config.InstallDir = "C:\\Prod";
  config.MonoColor = true;
  UninstallEntryInputs inputs;
  inputs.UninstallerPath = "C:\\Prod\\Uninstall\\Uninstall.exe";
  inputs.KeyName = "ProdKey";
  // One byte short of a full kilobyte, which makes the estimated size zero and so a dropped value.
  inputs.InstalledBytes = 1023;
  std::vector<EntryValue> values = UninstallEntryValues(config, inputs);
  EXPECT_STREQ("UninstallString", values[0].Name.c_str());
  EXPECT_STREQ("\"C:\\Prod\\Uninstall\\Uninstall.exe\" /u:\"ProdKey\"", values[0].Text.c_str());
  EXPECT_STREQ("\"C:\\Prod\\Uninstall\\Uninstall.exe\" /a /u:\"ProdKey\"", values[1].Text.c_str());
  EXPECT_EQ(5u, Find(values, "VersionMajor")->Number);
  EXPECT_EQ(12u, Find(values, "VersionMinor")->Number);
  // A value without content arrives as a Delete call and is not just left out. BottomColor is
  // among them because MonoColor is set.
  for (const char* dropped : {"Publisher", "ProductRegistry", "SharedFiles", "ShortcutMode", "NotifyURL",
                              "EstimatedSize", "BottomColor", "BitmapSize", "BitmapTPI", "StretchMode"})
    EXPECT_EQ(EntryValueKind::kDelete, Find(values, dropped)->Kind) << dropped;
  // The configured values come right before InstallLocation and InstallDate;
  // the additions for Windows' list of programs follow.
  const size_t n = values.size();
  // Counting from the end keeps these positions right when the number of configured values
  // changes.
  EXPECT_EQ(EntryValueKind::kExtra, values[n - 6].Kind);
  EXPECT_STREQ("InstallLocation", values[n - 5].Name.c_str());
  EXPECT_STREQ("InstallDate", values[n - 4].Name.c_str());
  EXPECT_STREQ("C:\\Prod\\Uninstall\\Uninstall.exe,0", values[n - 3].Text.c_str());
  EXPECT_STREQ("NoModify", values[n - 2].Name.c_str());
  EXPECT_STREQ("NoRepair", values[n - 1].Name.c_str());

  // A version without a dot gives neither a major nor a minor number, and here no Delete call is
  // made: the names do not occur at all.
  config.DisplayVersion = "7";
  config.MonoColor = false;
  // 6120 bytes are 5.98 kilobytes and are rounded down to 5.
  inputs.InstalledBytes = 5 * 1024 + 1000;
  values = UninstallEntryValues(config, inputs);
  EXPECT_EQ(nullptr, Find(values, "VersionMajor"));
  EXPECT_EQ(nullptr, Find(values, "VersionMinor"));
  EXPECT_EQ(5u, Find(values, "EstimatedSize")->Number);
  EXPECT_EQ(EntryValueKind::kNumber, Find(values, "BottomColor")->Kind);
  // 2^42 bytes are 2^32 kilobytes, one more than a 32-bit number can hold, so the value is deleted
  // instead of wrapping round to zero.
  inputs.InstalledBytes = int64_t{1} << 42;
  EXPECT_EQ(EntryValueKind::kDelete, Find(UninstallEntryValues(config, inputs), "EstimatedSize")->Kind);
}

}  // namespace
}  // namespace sea
