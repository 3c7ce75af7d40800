// SharedDLLs counts on a real registry: one per item and installation,
// whatever the marker, and the SharedFiles text that records them.
#include "installer/win/SharedCounts.h"

#include <gtest/gtest.h>

#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"

namespace sea::win {
namespace {

const wchar_t kSharedDlls[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// Tests refer to these by index, so the order matters. The names carry no marker, as the registry
// values do not, and TearDown deletes every one listed; a path newly counted by a test belongs
// here too.
const wchar_t* const kNames[] = {L"C:\\SharedTest\\a.dll", L"C:\\SharedTest\\c.dll", L"C:\\SharedTest\\t.tlb",
                                 L"C:\\SharedTest\\s.dll", L"C:\\SharedTest\\gone.dll"};

// Tells two cases apart: 0xFFFFFFFF when the key cannot be opened, and 0 when the key is there but
// has no such value or one that is not a DWORD.
DWORD Count(const wchar_t* name) {
  DWORD value = 0, size = sizeof value, type = 0;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedDlls, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0xFFFFFFFF;
  if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    value = 0;
  ::RegCloseKey(key);
  return value;
}

// Starts each test with the key present, c.dll already at 3 and the other test names expected to
// be absent, so a count shows directly how often an item was added.
class SharedCountsTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = GlobalSetupConfig().ProductFlags;
    // Counting happens only when the product has an uninstaller, as the last test shows, so this
    // one flag is switched on for the others.
    GlobalSetupConfig().ProductFlags = FlagMask(kUninstaller);
    ResetInstallRunForTesting();
    HKEY key = nullptr;
    // Opens the key or makes it, which also repairs the state after the test that deletes it.
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSharedDlls, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                               &key, nullptr));
    // One value already counts another product's copy.
    const DWORD three = 3;
    ::RegSetValueExW(key, kNames[1], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&three), sizeof three);
    ::RegCloseKey(key);
  }
  void TearDown() override {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedDlls, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      // Deletes just the test's own values, because the real key also holds the counts of
      // installed programs.
      for (const wchar_t* name : kNames) ::RegDeleteValueW(key, name);
      ::RegCloseKey(key);
    }
    GlobalSetupConfig().ProductFlags = saved_;
  }
  uint64_t saved_ = 0;
};

TEST_F(SharedCountsTest, CountsEachItemOnce) {
  // The trailing ^, \xA9 and space are markers and not part of the path. A.DLL is a.dll again in
  // another case and must not count twice.
  const std::vector<lk::String> list = {"C:\\SharedTest\\a.dll", "C:\\SharedTest\\c.dll^", "C:\\SharedTest\\A.DLL",
                                        "C:\\SharedTest\\t.tlb\xA9", "C:\\SharedTest\\s.dll "};
  const lk::String text = IncrementSharedCounts(list);
  // The text keeps each item's marker and the order of first appearance, and the spelling that
  // came first wins over the repeated A.DLL.
  EXPECT_STREQ("\"C:\\SharedTest\\a.dll\";\"C:\\SharedTest\\c.dll^\";\"C:\\SharedTest\\t.tlb\xA9\";"
               "\"C:\\SharedTest\\s.dll \"",
               text.c_str());
  EXPECT_EQ(1u, Count(kNames[0]));
  // The 3 from SetUp plus one; had the marker been taken as part of the name, this would still be
  // 3.
  EXPECT_EQ(4u, Count(kNames[1]));
  EXPECT_EQ(1u, Count(kNames[2]));
  EXPECT_EQ(1u, Count(kNames[3]));
  EXPECT_STREQ("", FailureSummary().c_str());
  EXPECT_STREQ("", LogBodyText().c_str());
  // A second installation counts again.
  IncrementSharedCounts(list);
  // No earlier text is passed, so the same list counts again: a.dll goes from 1 to 2 and c.dll
  // from 4 to 5.
  EXPECT_EQ(2u, Count(kNames[0]));
  EXPECT_EQ(5u, Count(kNames[1]));
}

TEST_F(SharedCountsTest, ItemsOfTheEarlierInstallationAreCarriedOverNotCountedAgain) {
  // The installation being replaced counted a.dll and c.dll^ (and an item
  // this version no longer ships); only t.tlb is new.
  const lk::String earlier = "\"C:\\SharedTest\\a.dll\";\"C:\\SharedTest\\c.dll^\";\"C:\\SharedTest\\gone.dll\"";
  const std::vector<lk::String> list = {"C:\\SharedTest\\A.DLL", "C:\\SharedTest\\c.dll^",
                                        "C:\\SharedTest\\t.tlb\xA9"};
  // Earlier items come first in the result, in their old spelling and including gone.dll, which
  // the new list lacks; new items follow.
  const lk::String text = IncrementSharedCounts(list, earlier);
  EXPECT_STREQ("\"C:\\SharedTest\\a.dll\";\"C:\\SharedTest\\c.dll^\";\"C:\\SharedTest\\gone.dll\";"
               "\"C:\\SharedTest\\t.tlb\xA9\"",
               text.c_str());
  // SetUp gives a.dll no count, so 0 proves that it was recognised as carried over although the
  // new list writes it A.DLL.
  EXPECT_EQ(0u, Count(kNames[0]));
  EXPECT_EQ(3u, Count(kNames[1]));
  EXPECT_EQ(1u, Count(kNames[2]));
  EXPECT_STREQ("", FailureSummary().c_str());
}

// A fresh system has no SharedDLLs key: the first new item makes it, and
// a run with nothing new to count leaves the registry alone.
TEST_F(SharedCountsTest, MissingKeyIsCreatedWhenThereIsSomethingToCount) {
  // Takes the values with it, including the 3 of c.dll, so this test looks at s.dll.
  ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSharedDlls));
  // Opens without creating, so that looking for the key cannot itself bring it into being.
  auto keyExists = [] {
    HKEY key = nullptr;
    const bool exists = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedDlls, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS;
    if (key != nullptr) ::RegCloseKey(key);
    return exists;
  };
  const lk::String earlier = "\"C:\\SharedTest\\a.dll\"";
  struct Case {
    const char* what;
    std::vector<lk::String> list;
    const char* text;
    bool keyAfter;
  };
  // The order matters: the two cases that must not make the key come before the one that does,
  // since the key is not deleted between them.
  const Case cases[] = {
      {"no shared items", {}, "\"C:\\SharedTest\\a.dll\"", false},
      {"only items counted before", {"C:\\SharedTest\\a.dll"}, "\"C:\\SharedTest\\a.dll\"", false},
      {"a new item", {"C:\\SharedTest\\a.dll", "C:\\SharedTest\\s.dll "},
       "\"C:\\SharedTest\\a.dll\";\"C:\\SharedTest\\s.dll \"", true},
  };
  for (const Case& c : cases) {
    ResetInstallRunForTesting();
    EXPECT_STREQ(c.text, IncrementSharedCounts(c.list, earlier).c_str()) << c.what;
    EXPECT_STREQ("", FailureSummary().c_str()) << c.what;
    EXPECT_EQ(c.keyAfter, keyExists()) << c.what;
  }
  // The new key starts without values, so the single new item ends at 1, stored under its name
  // without the trailing space.
  EXPECT_EQ(1u, Count(kNames[3]));
}

TEST_F(SharedCountsTest, NothingWithoutTheUninstaller) {
  GlobalSetupConfig().ProductFlags = 0;
  // The returned text is empty too, as there would be no uninstaller to read it and take the
  // counts back.
  EXPECT_STREQ("", IncrementSharedCounts({"C:\\SharedTest\\a.dll"}).c_str());
  // Reads 0 and not 0xFFFFFFFF because SetUp has already made the key; the value alone is absent.
  EXPECT_EQ(0u, Count(kNames[0]));
}

}  // namespace
}  // namespace sea::win
