/*
 * Runs the registry wrapper against the real Windows registry. The fixture picks a key name below
 * HKCU\Software; tests create that key when they open it, and TearDown removes it with everything
 * under it. A RegistryKey keeps a stack of open keys: opening a relative path goes one level
 * deeper, closing returns to the level before, and the path text follows. Values are written and
 * read back through the class, while raw Windows calls cross-check the stored form or plant data
 * that the class has to refuse. Two tests go beyond the current user's key, into the 64-bit
 * machine view and the user hives.
 */
#include "core/win/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Fatal.h"

namespace lk::win {
namespace {

// A unique key under HKCU\Software, removed with the system's own tree
// deletion so that the cleanup does not depend on the code under test.
class RegistryTest : public ::testing::Test {
 protected:
  // Builds the name from the tick count and the low 16 bits of the process id: tick 0x1234 and
  // process 0x10ABC give BrisoltTest-000012340ABC. The key is not created here, so a test can also
  // check how a missing key behaves.
  void SetUp() override {
    name_ = String::Formatted("BrisoltTest-%08lX%04lX", static_cast<unsigned long>(::GetTickCount()),
                              static_cast<unsigned long>(::GetCurrentProcessId() & 0xFFFF));
    sub_ = String("Software\\") + name_;
  }
  // The machine key is removed only when the flag says that a test made it. It lives in the 64-bit
  // view, so the removal names that view.
  void TearDown() override {
    RemoveTree(HKEY_CURRENT_USER, sub_, 0);
    if (machineKeyMade_) RemoveTree(HKEY_LOCAL_MACHINE, sub_, KEY_WOW64_64KEY);
  }

  // Empties the key first and then deletes the key itself, since a tree deletion without a subkey
  // name removes the contents but keeps the key. A key that cannot be opened, such as one the test
  // has already deleted, ends the work at once.
  static void RemoveTree(HKEY root, const String& sub, REGSAM view) {
    using DeleteTreeFn = LONG(WINAPI*)(HKEY, LPCSTR);
    auto deleteTree = reinterpret_cast<DeleteTreeFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("advapi32.dll"), "RegDeleteTreeA")));
    HKEY key = nullptr;
    if (::RegOpenKeyExA(root, sub.c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS) return;
    if (deleteTree != nullptr) deleteTree(key, nullptr);
    ::RegCloseKey(key);
    using DeleteKeyExFn = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
    auto deleteKeyEx = reinterpret_cast<DeleteKeyExFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
    if (deleteKeyEx != nullptr) {
      // The key was opened in the requested view and has to be deleted in the same one;
      // RegDeleteKeyA has no parameter for a view.
      deleteKeyEx(root, sub.c_str(), view, 0);
    } else {
      ::RegDeleteKeyA(root, sub.c_str());
    }
  }

  // Opens (creating) the test key itself.
  void OpenBase(RegistryKey& key) { ASSERT_NE(key.Open(HKEY_CURRENT_USER, sub_, 0, KEY_ALL_ACCESS), 0); }

  bool Exists(const char* relative) {
    String path = sub_;
    if (*relative) path += String("\\") + relative;
    return RegistryKey::KeyExists(HKEY_CURRENT_USER, path, kRegExistsReadOnly);
  }

  String name_;
  String sub_;
  bool machineKeyMade_ = false;
};

TEST_F(RegistryTest, OpenCreatesOnceAndKeepsPathText) {
  RegistryKey key;
  // With kRegOpenOnly a missing key is an error and is not created, which is why the full open
  // further down still reports kRegCreated.
  EXPECT_EQ(key.Open(HKEY_CURRENT_USER, sub_, kRegOpenOnly, KEY_READ), kRegOpenFailed);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(key.IsOpen());

  EXPECT_EQ(key.Open(HKEY_CURRENT_USER, sub_, 0, KEY_ALL_ACCESS), kRegCreated);
  // The path text spells the root in full and ends with a backslash, ready for a name to be
  // appended. The path form below, which uses the short root hkcu, has to give the same text.
  EXPECT_STREQ(key.PathText().c_str(), (String("HKEY_CURRENT_USER\\") + sub_ + "\\").c_str());
  RegistryKey again;
  EXPECT_EQ(again.Open(HKEY_CURRENT_USER, sub_, 0, KEY_ALL_ACCESS), kRegOpenedExisting);

  // The path form with the root in lower case, open only.
  RegistryKey byPath;
  EXPECT_EQ(byPath.OpenPath(String("\\hkcu\\") + sub_, kRegOpenOnly, KEY_READ), kRegOpenedExisting);
  EXPECT_STREQ(byPath.PathText().c_str(), (String("HKEY_CURRENT_USER\\") + sub_ + "\\").c_str());
}

TEST_F(RegistryTest, OpenFailuresSetTheirErrors) {
  struct Case {
    const char* name;
    int (*open)(RegistryKey&, const String& sub);
    DWORD error;
  };
  // The long root name is refused in a path, although PathText spells it that way, so a path text
  // cannot be handed back to OpenPath unchanged.
  const Case cases[] = {
      {"unknown root", [](RegistryKey& k, const String& sub) {
         return k.OpenPath(String("\\HKXX\\") + sub, 0, KEY_ALL_ACCESS); }, ERROR_BAD_PATHNAME},
      {"long root name in a path", [](RegistryKey& k, const String& sub) {
         return k.OpenPath(String("\\HKEY_CURRENT_USER\\") + sub, 0, KEY_ALL_ACCESS); }, ERROR_BAD_PATHNAME},
      {"relative without a key", [](RegistryKey& k, const String& sub) {
         return k.OpenRelative(sub, 0, KEY_ALL_ACCESS); }, ERROR_INVALID_HANDLE},
      {"null root", [](RegistryKey& k, const String& sub) {
         return k.Open(nullptr, sub, 0, KEY_ALL_ACCESS); }, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryKey key;
    EXPECT_EQ(c.open(key, sub_), kRegOpenFailed);
    EXPECT_EQ(::GetLastError(), c.error);
    EXPECT_FALSE(key.IsOpen());
  }
  EXPECT_FALSE(Exists(""));
}

TEST_F(RegistryTest, OpenPushesAndClosePops) {
  RegistryKey key;
  OpenBase(key);
  const String base = key.PathText();
  EXPECT_EQ(key.OpenRelative(String("A"), 0, KEY_ALL_ACCESS), kRegCreated);
  EXPECT_STREQ(key.PathText().c_str(), (base + "A\\").c_str());
  // A relative path of two parts counts as one step: a single Close leads from A\B\C back to A,
  // not to A\B.
  EXPECT_EQ(key.OpenRelative(String("B\\C"), 0, KEY_ALL_ACCESS), kRegCreated);
  EXPECT_STREQ(key.PathText().c_str(), (base + "A\\B\\C\\").c_str());
  key.Close();
  EXPECT_STREQ(key.PathText().c_str(), (base + "A\\").c_str());
  key.Close();
  EXPECT_STREQ(key.PathText().c_str(), base.c_str());

  // Replacing does not push: one Close leaves no key open.
  EXPECT_EQ(key.OpenRelative(String("A"), kRegReplace | kRegOpenOnly, KEY_ALL_ACCESS), kRegOpenedExisting);
  EXPECT_STREQ(key.PathText().c_str(), (base + "A\\").c_str());
  key.Close();
  EXPECT_FALSE(key.IsOpen());
  EXPECT_TRUE(key.PathText().IsEmpty());
  EXPECT_TRUE(Exists("A\\B\\C"));
}

TEST_F(RegistryTest, ValuesRoundTripWithTheirTypes) {
  RegistryKey key;
  OpenBase(key);
  struct TextCase {
    const char* name;
    const char* text;
    uint32_t flags;
    DWORD type;
  };
  const TextCase texts[] = {
      {"Plain", "hello world", 0, REG_SZ},
      {"Expand", "%SystemRoot%\\x", kRegExpandable, REG_EXPAND_SZ},
      {"Binary", "a\0b", kRegBinary, REG_BINARY},
      {"", "default value", 0, REG_SZ},
      {"Empty", "", 0, REG_SZ},
  };
  for (const TextCase& c : texts) {
    SCOPED_TRACE(c.name);
    // strlen would stop at the null byte inside the binary text and give 1, so its length of 3 is
    // set by hand. The String is built from that length to carry the null byte along.
    const int32_t length = (c.flags & kRegBinary) ? 3 : static_cast<int32_t>(std::strlen(c.text));
    const String text(c.text, length);
    ASSERT_TRUE(key.WriteText(String(c.name), text, c.flags));
    RegistryValue value;
    ASSERT_TRUE(key.Read(String(c.name), value));
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(value.data, text);
    EXPECT_EQ(key.ReadText(String(c.name), String("dflt")), text);
  }
  // Expandable text is not expanded by the read.
  EXPECT_STREQ(key.ReadText(String("Expand")).c_str(), "%SystemRoot%\\x");
  // 0x2000 keeps the terminator.
  RegistryValue kept;
  ASSERT_TRUE(key.Read(String("Plain"), kept, kRegKeepTerminator));
  // The text hello world has 11 characters; the stored terminator makes 12.
  EXPECT_EQ(kept.data.Length(), 12);

  ASSERT_TRUE(key.WriteInteger(String("Number"), 0xDEADBEEF));
  EXPECT_EQ(key.ReadInteger(String("Number"), 7), 0xDEADBEEFu);
  ASSERT_TRUE(key.WriteBoolean(String("Flag"), true));
  EXPECT_TRUE(key.ReadBoolean(String("Flag"), false));
  ASSERT_TRUE(key.WriteFloating(String("Ratio"), 2.5));
  // A floating value is stored in a form that ReadText can return as text, here 2.5.
  EXPECT_STREQ(key.ReadText(String("Ratio")).c_str(), "2.5");
  EXPECT_DOUBLE_EQ(key.ReadFloating(String("Ratio"), 0), 2.5);

  // Defaults for missing and mistyped values.
  EXPECT_EQ(key.ReadInteger(String("Missing"), 42), 42u);
  // This value exists but has the wrong type: the text hello world read as an integer gives the
  // default 43, just as a missing value gives its default.
  EXPECT_EQ(key.ReadInteger(String("Plain"), 43), 43u);
  EXPECT_STREQ(key.ReadText(String("Missing"), String("fallback")).c_str(), "fallback");
  EXPECT_STREQ(key.ReadText(String("Number"), String("fallback")).c_str(), "fallback");
  EXPECT_DOUBLE_EQ(key.ReadFloating(String("Missing"), 1.25), 1.25);
}

TEST_F(RegistryTest, WideValues) {
  RegistryKey key;
  OpenBase(key);
  const uint16_t units[] = {'A', 0x00E9, 0x4E2D, 'z'};
  const String wide(units, 4);
  ASSERT_TRUE(key.WriteText(String("Wide"), wide, kRegWide));
  RegistryValue value;
  ASSERT_TRUE(key.Read(String("Wide"), value, kRegWide));
  EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value.data, wide);

  // A marked (UTF-8) name and text go through the wide functions.
  const String markedName("|Na\xC3\xAFve");
  const String markedText("|\xE4\xB8\xAD\xE6\x96\x87");
  ASSERT_TRUE(key.WriteText(markedName, markedText));
  wchar_t buffer[8] = {};
  DWORD size = sizeof(buffer);
  const wchar_t name[] = {'N', 'a', 0x00EF, 'v', 'e', 0};
  // Reads with the plain wide call, so that two matching conversion errors in the class cannot
  // cancel out: the bytes E4 B8 AD must be stored as the unit 4E2D, and E6 96 87 as 6587.
  ASSERT_EQ(::RegQueryValueExW(key.Handle(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(buffer[0], 0x4E2D);
  EXPECT_EQ(buffer[1], 0x6587);
  // The registry holds the text without the marker, as the first unit above shows, so the read has
  // to put it back in front.
  EXPECT_STREQ(key.ReadText(markedName).c_str(), markedText.c_str());
}

TEST_F(RegistryTest, ListsWithAndWithoutQuotes) {
  RegistryKey key;
  OpenBase(key);
  const std::vector<String> strings = {String("one"), String("two words"), String("three")};
  ASSERT_TRUE(key.WriteList(String("Plain"), strings));
  ASSERT_TRUE(key.WriteList(String("Quoted"), strings, kRegQuoteEach));
  RegistryValue raw;
  ASSERT_TRUE(key.Read(String("Quoted"), raw));
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_MULTI_SZ));
  // The quoted strings take 5, 11 and 7 bytes and have a null after each, which makes 26; the null
  // that ends the list brings it to 27.
  EXPECT_EQ(raw.data, String("\"one\"\0\"two words\"\0\"three\"\0\0", 27));

  std::vector<String> read;
  ASSERT_TRUE(key.ReadList(String("Plain"), read));
  EXPECT_EQ(read, strings);
  ASSERT_TRUE(key.ReadList(String("Quoted"), read, kRegUnquoteEach));
  EXPECT_EQ(read, strings);
  ASSERT_TRUE(key.ReadList(String("Quoted"), read));
  EXPECT_STREQ(read[0].c_str(), "\"one\"");

  ASSERT_TRUE(key.WriteList(String("Empty"), {}));
  // The vector still holds three strings from the call before, so a read has to replace its
  // contents and not append to them.
  ASSERT_TRUE(key.ReadList(String("Empty"), read));
  EXPECT_TRUE(read.empty());
  ASSERT_TRUE(key.WriteText(String("Text"), String("x")));
  EXPECT_FALSE(key.ReadList(String("Text"), read));
}

TEST_F(RegistryTest, DeletingValues) {
  RegistryKey key;
  OpenBase(key);
  ASSERT_TRUE(key.WriteText(String("Name"), String("v")));
  EXPECT_TRUE(key.ValueExists(String("Name")));
  EXPECT_EQ(key.DeleteValue(String("Name")), kRegDeleted);
  EXPECT_FALSE(key.ValueExists(String("Name")));
  EXPECT_EQ(key.DeleteValue(String("Name")), kRegNotPresent);

  // Flag 0x8 turns an empty text or a zero into a deletion.
  ASSERT_TRUE(key.WriteText(String("Name"), String("v")));
  EXPECT_TRUE(key.WriteText(String("Name"), String(), kRegDeleteIfEmpty));
  EXPECT_FALSE(key.ValueExists(String("Name")));
  // The value is already gone by now. The deletion asked for by the flag still counts as a
  // success, so a caller need not check first.
  EXPECT_TRUE(key.WriteText(String("Name"), String(), kRegDeleteIfEmpty));
  ASSERT_TRUE(key.WriteInteger(String("Count"), 3));
  EXPECT_TRUE(key.WriteInteger(String("Count"), 0, kRegDeleteIfEmpty));
  EXPECT_FALSE(key.ValueExists(String("Count")));

  RegistryKey closed;
  EXPECT_FALSE(closed.WriteText(String("Name"), String("v")));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(closed.DeleteValue(String("Name")), kRegDeleteFailed);
  RegistryValue value;
  EXPECT_FALSE(closed.Read(String("Name"), value));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(RegistryTest, ReadRejectsBadDwordsAndHugeValues) {
  RegistryKey key;
  OpenBase(key);
  // A REG_DWORD has 4 bytes, but this one is stored with 8. Windows keeps type and data as given,
  // so the mismatch is left for the reader to detect.
  const unsigned char eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(::RegSetValueExA(key.Handle(), "Dword8", 0, REG_DWORD, eight, 8), ERROR_SUCCESS);
  const DWORD qword[2] = {1, 0};
  ASSERT_EQ(::RegSetValueExA(key.Handle(), "Qword", 0, REG_QWORD, reinterpret_cast<const BYTE*>(qword), 8),
            ERROR_SUCCESS);

  struct SizeCase {
    const char* name;
    DWORD type;
    DWORD size;
    bool accepted;
  };
  // The sizes lie around 32 bytes and around kRegMaxValueSize: a value of exactly the maximum is
  // read, and one byte more is refused. The limit holds for text as well as for binary data.
  const SizeCase sizes[] = {
      {"Small", REG_BINARY, 31, true},
      {"Exactly32", REG_BINARY, 32, true},
      {"Over32", REG_BINARY, 33, true},
      {"OneMiB", REG_BINARY, kRegMaxValueSize, true},
      {"OneMiBPlus", REG_BINARY, kRegMaxValueSize + 1, false},
      {"TwoMiBText", REG_SZ, 2 * kRegMaxValueSize, false},
  };
  std::string bytes(2 * kRegMaxValueSize, 'x');
  for (const SizeCase& c : sizes) {
    SCOPED_TRACE(c.name);
    // One buffer serves all rows. The last byte in use becomes y, or a null for text, so that a
    // read which loses the end of the data is noticed; it goes back to x for the next row.
    bytes[c.size - 1] = c.type == REG_SZ ? '\0' : 'y';
    ASSERT_EQ(::RegSetValueExA(key.Handle(), c.name, 0, c.type, reinterpret_cast<const BYTE*>(bytes.data()),
                               c.size),
              ERROR_SUCCESS);
    bytes[c.size - 1] = 'x';
    RegistryValue value;
    EXPECT_EQ(key.Read(String(c.name), value), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(value.data.Length(), static_cast<int32_t>(c.size));
      EXPECT_EQ(value.data[static_cast<int32_t>(c.size) - 1], 'y');
    }
  }

  RegistryValue value;
  EXPECT_FALSE(key.Read(String("Dword8"), value));
  // The first four bytes alone would read as 1, so a 9 shows that the value was refused and the
  // default used.
  EXPECT_EQ(key.ReadInteger(String("Dword8"), 9), 9u);
  EXPECT_FALSE(key.Read(String("Qword"), value));
}

TEST_F(RegistryTest, RequiredValueIsFatal) {
  static std::string shown;
  struct FatalExitCalled {};
  SetFatalDisplay([](const char* text) { shown = text; });
  // Throwing hands control back to the test at the point where a real exit would end the process.
  SetFatalExitForTesting([](int) { throw FatalExitCalled{}; });
  SetApplicationTitle("Test Product");

  RegistryKey key;
  OpenBase(key);
  RegistryValue value;
  EXPECT_THROW(key.Read(String("Missing"), value, kRegRequired), FatalExitCalled);
  const std::string expected =
      std::string("The following registry key is required by Test Product, but is invalid or does not exist:\n\n") +
      "HKEY_CURRENT_USER\\" + sub_.c_str() + "\\Missing\n\n"
      "If you have tried moving this program to a different computer by copying files, this will not work."
      "  This program must be reinstalled.";
  EXPECT_EQ(shown, expected);
  ResetFatalGuardForTesting();

  shown.clear();
  // Here the key itself is missing, not just the value, and the message still has to name the full
  // path down to the value.
  EXPECT_THROW(ReadRegistryPath(String("\\HKCU\\") + sub_ + "\\NoKey\\Value", value, kRegRequired),
               FatalExitCalled);
  EXPECT_NE(shown.find(std::string("HKEY_CURRENT_USER\\") + sub_.c_str() + "\\NoKey\\Value"), std::string::npos);
  ResetFatalGuardForTesting();
  // Both hooks are cleared again, so that a fatal error in a later test does not end up in the
  // handlers of this one.
  SetFatalExitForTesting(nullptr);
  SetFatalDisplay(nullptr);

  // Without the flag the same reads just fail.
  EXPECT_FALSE(key.Read(String("Missing"), value));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, EnumeratesSubKeys) {
  RegistryKey key;
  OpenBase(key);
  // The Close after each key returns to the test key; without it Alpha would be created below
  // Beta.
  for (const char* name : {"Beta", "Alpha", "Gamma"}) {
    ASSERT_EQ(key.OpenRelative(String(name), 0, KEY_ALL_ACCESS), kRegCreated);
    key.Close();
  }
  std::vector<String> names;
  EXPECT_EQ(key.ForEachSubKey([&](const String& n) { names.push_back(n); }), 3);
  // Windows promises no order for enumerated subkeys, so the names are sorted before the
  // comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<String>{String("Alpha"), String("Beta"), String("Gamma")}));
  EXPECT_EQ(key.SubKeyNames().size(), 3u);
}

TEST_F(RegistryTest, DeletesWholeTreesUnlessOnlyEmptyIsAsked) {
  RegistryKey key;
  OpenBase(key);
  ASSERT_EQ(key.OpenRelative(String("Tree\\a\\b\\c"), 0, KEY_ALL_ACCESS), kRegCreated);
  key.Close();
  ASSERT_EQ(key.OpenRelative(String("Tree\\d"), 0, KEY_ALL_ACCESS), kRegCreated);
  ASSERT_TRUE(key.WriteText(String("v"), String("x")));
  key.Close();
  ASSERT_EQ(key.OpenRelative(String("ValuesOnly"), 0, KEY_ALL_ACCESS), kRegCreated);
  ASSERT_TRUE(key.WriteInteger(String("n"), 1));
  key.Close();
  ASSERT_EQ(key.OpenRelative(String("Empty"), 0, KEY_ALL_ACCESS), kRegCreated);
  key.Close();

  struct Case {
    const char* name;
    uint32_t flags;
    int result;
    bool existsAfter;
  };
  // The rows build on one another: Empty is deleted in the third row and absent in the fourth, and
  // the refused attempts on Tree and ValuesOnly must leave them intact for the later rows. A value
  // alone, as in ValuesOnly, makes a key count as not empty.
  const Case cases[] = {
      {"Tree", kRegOnlyIfEmpty, kRegNotEmpty, true},
      {"ValuesOnly", kRegOnlyIfEmpty, kRegNotEmpty, true},
      {"Empty", kRegOnlyIfEmpty, kRegDeleted, false},
      {"Empty", kRegOnlyIfEmpty, kRegNotPresent, false},
      {"Tree", 0, kRegDeleted, false},
      {"Tree", 0, kRegNotPresent, false},
      {"ValuesOnly", 0, kRegDeleted, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.flags ? " only-if-empty" : ""));
    EXPECT_EQ(key.DeleteKey(String(c.name), c.flags), c.result);
    EXPECT_EQ(Exists(c.name), c.existsAfter);
  }
  // An empty name must not be taken for the open key itself; the last check of this test confirms
  // that the key is still there.
  EXPECT_EQ(key.DeleteKey(String()), kRegNotPresent);
  RegistryKey closed;
  EXPECT_EQ(closed.DeleteKey(String("Tree")), kRegNotPresent);
  EXPECT_TRUE(Exists(""));
}

TEST_F(RegistryTest, PathConveniences) {
  // The last part of the path is the value's name, so this means the value Name in the key Sub.
  // Sub does not exist yet, and the write has to create it.
  const String valuePath = String("\\HKCU\\") + sub_ + "\\Sub\\Name";
  ASSERT_TRUE(WriteRegistryPathText(valuePath, String("value")));
  EXPECT_STREQ(ReadRegistryPathText(valuePath, String("none")).c_str(), "value");
  EXPECT_STREQ(ReadRegistryPathText(String("\\HKCU\\") + sub_ + "\\Sub\\Other", String("none")).c_str(), "none");
  EXPECT_STREQ(ReadRegistryPathText(String("\\HKQQ\\x\\y"), String("none")).c_str(), "none");
  EXPECT_FALSE(WriteRegistryPathText(String("\\HKQQ\\x\\y"), String("v")));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));
}

TEST_F(RegistryTest, SixtyFourBitViewUnderWow64) {
  BOOL wow64 = FALSE;
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
  if (isWow64 == nullptr || !isWow64(::GetCurrentProcess(), &wow64) || !wow64) {
    GTEST_SKIP() << "not running under WoW64 (win32 prefix)";
  }
  // Set before the key is made, so that TearDown cleans up even when an assertion below ends the
  // test early.
  machineKeyMade_ = true;
  RegistryKey key;
  ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, sub_, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY), kRegCreated);
  ASSERT_TRUE(key.WriteText(String("View"), String("64")));
  ASSERT_EQ(key.OpenRelative(String("Child\\Grandchild"), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY), kRegCreated);
  key.CloseAll();

  EXPECT_TRUE(RegistryKey::KeyExists(HKEY_LOCAL_MACHINE, sub_, kRegExistsReadOnly, KEY_WOW64_64KEY));
  EXPECT_FALSE(RegistryKey::KeyExists(HKEY_LOCAL_MACHINE, sub_, kRegExistsReadOnly, KEY_WOW64_32KEY));
  // A 32-bit process under WoW64 sees the 32-bit view of HKLM\Software unless it asks for the
  // other one, so the key made in the 64-bit view is hidden from a lookup without a view flag.
  EXPECT_FALSE(RegistryKey::KeyExists(HKEY_LOCAL_MACHINE, sub_, kRegExistsReadOnly));
  EXPECT_STREQ(ReadRegistryPathText(String("\\HKLM\\") + sub_ + "\\View", String("none"), KEY_WOW64_64KEY).c_str(),
               "64");
  EXPECT_STREQ(ReadRegistryPathText(String("\\HKLM\\") + sub_ + "\\View", String("none")).c_str(), "none");

  // The tree deletion stays in the view its parent was opened in.
  ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, String("Software"), kRegOpenOnly, KEY_ALL_ACCESS | KEY_WOW64_64KEY),
            kRegOpenedExisting);
  // Child and Grandchild lie below this key, so the deletion has to walk down a tree; steps taken
  // in the default view would not find them.
  EXPECT_EQ(key.DeleteKey(name_), kRegDeleted);
  EXPECT_FALSE(RegistryKey::KeyExists(HKEY_LOCAL_MACHINE, sub_, kRegExistsReadOnly, KEY_WOW64_64KEY));
}

TEST_F(RegistryTest, AppliesToEveryUser) {
  struct Context {
    String sub;
    int users = 0;
  } context{sub_, 0};
  // Writes a marker into the test key of every user hive.
  EXPECT_TRUE(ForEveryUserKey(0, [&context](RegistryKey& user, const String& name) {
    EXPECT_FALSE(name.IsEmpty());
    ++context.users;
    if (!user.OpenRelative(context.sub, 0, KEY_ALL_ACCESS)) return false;
    return user.WriteInteger(String("Seen"), 1);
  }));
  EXPECT_GE(context.users, 1);
  RegistryKey mine;
  ASSERT_EQ(mine.Open(HKEY_CURRENT_USER, sub_, kRegOpenOnly, KEY_READ), kRegOpenedExisting);
  EXPECT_EQ(mine.ReadInteger(String("Seen")), 1u);
  mine.Close();

  // One failing hive makes the whole run report false; the others still run.
  int calls = 0;
  EXPECT_FALSE(ForEveryUserKey(0, [&calls](RegistryKey&, const String&) { return ++calls != 1; }));
  EXPECT_EQ(calls, context.users);

  // Clean every hive again.
  EXPECT_TRUE(ForEveryUserKey(0, [this](RegistryKey& user, const String&) {
    // DeleteKey takes a name relative to the open key, so Software is opened first and the bare
    // test name is passed. The first run made the key in these hives, so a result other than
    // kRegDeleted counts as a failure.
    if (!user.OpenRelative(String("Software"), kRegOpenOnly, KEY_ALL_ACCESS)) return false;
    return user.DeleteKey(name_) == kRegDeleted;
  }));
  EXPECT_FALSE(Exists(""));
}

}  // namespace
}  // namespace lk::win
