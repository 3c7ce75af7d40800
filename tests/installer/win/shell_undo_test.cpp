// Install and undo on a real registry: registry entries removed by their
// rows, associations restored from their backups, the PATH entry taken out
// leaving the rest byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/SetupConfig.h"
#include "installer/UninstallRecords.h"
#include "installer/win/shell/Associations.h"
#include "installer/win/shell/RegistryEntries.h"
#include "installer/win/shell/Shortcuts.h"
#include "installer/win/shell/SystemPath.h"

namespace sea::win {
namespace {

// Any failure to open counts as absent, a refused access included.
bool KeyExists(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

// The value's text, "<missing>" when there is none.
std::wstring Text(HKEY root, const wchar_t* path, const wchar_t* name) {
  // The buffer starts as zeros and one character is held back from the size, so text stored
  // without a closing zero still ends properly.
  wchar_t data[8192] = {};
  DWORD size = sizeof data - sizeof(wchar_t), type = 0;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return L"<missing>";
  // This call leaves %names% unexpanded, which the PATH test needs for its exact comparison. An
  // empty name reads the key's default value.
  const LONG rc = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  ::RegCloseKey(key);
  // A value too long for the buffer also reads as "<missing>", so test texts must stay below 8191
  // characters.
  return rc == ERROR_SUCCESS ? std::wstring(data) : L"<missing>";
}

// Makes the key and its missing parents first. An empty name sets the default value, which is
// where an extension keeps its file type.
void SetText(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  ::RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
}

class ShellUndoTest : public testing::Test {
 protected:
  void SetUp() override {
    // The whole configuration is copied, so a test may change any field and TearDown puts it back.
    saved_ = GlobalSetupConfig();
    ResetInstallRunForTesting();
    ClearUninstallRecords();
    SetupConfig& config = GlobalSetupConfig();
    // Not just a label: the backup of an association is stored in a value called "Undo Test
    // Backup", built from this name.
    config.DisplayName = "Undo Test";
    // This folder replaces %InstallDir% in commands and is the entry that the PATH test adds and
    // removes.
    config.InstallDir = "C:\\Undo Test";
    config.Bitness = 0;
  }
  void TearDown() override { GlobalSetupConfig() = saved_; }
  SetupConfig saved_;
};

TEST_F(ShellUndoTest, RegistryEntriesAreRemovedByTheirRows) {
  SetupConfig& config = GlobalSetupConfig();
  config.ProductRegistry = "Brisolt Undo\\Product";
  // After key and value name come the registry type, the data and two flags. The first flag leaves
  // the value to the uninstaller, so Later is not written now; the second keeps it on removal, so
  // Kept stays. The first row has no value and makes a bare key.
  config.Registry2Text =
      "\\HKLM\\Software\\Brisolt Undo\\Empty\r\n"
      "\\HKLM\\Software\\Brisolt Undo\\Values,Gone,1,x,0,0\r\n"
      "\\HKLM\\Software\\Brisolt Undo\\Values,Kept,4,7,0,1\r\n"
      "\\HKLM\\Software\\Brisolt Undo\\Values,Later,1,x,1,0\r\n";
  // The program itself writes the value that only the uninstaller handles.
  SetText(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Values", L"Later", L"written by the program");
  ApplyRegistryText();
  EXPECT_TRUE(FailureSummary().IsEmpty()) << FailureSummary().c_str();
  ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Empty"));
  // The product key is made from ProductRegistry below HKLM\Software, without a row of its own.
  ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Product"));
  EXPECT_EQ(L"x", Text(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Values", L"Gone"));
  // Had the row been written at installation, this would read "x".
  EXPECT_EQ(L"written by the program", Text(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Values", L"Later"));

  const lk::String& rows = UninstallSectionRows(UninstallSection::kRegistry2);
  // The rows are the configured text unchanged, the row for Later included; that is how the
  // uninstaller learns of a value the installation never wrote.
  EXPECT_STREQ(config.Registry2Text.c_str(), rows.c_str());
  // Works from the recorded rows, as an uninstaller would. The product key has no row and needs
  // the separate call below.
  RemoveRegistryEntries(rows, false);
  RemoveProductKey(config.ProductRegistry, false);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Empty"));
  EXPECT_EQ(L"<missing>", Text(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Values", L"Gone"));
  EXPECT_EQ(L"<missing>", Text(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Values", L"Later"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Values")) << "the kept value keeps its key";
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Product"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo")) << "a parent that is not empty stays";
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo");
}

// The product key goes with its whole tree, but not with the values that
// the product keeps (keep flag), also when they lie below it.
TEST_F(ShellUndoTest, KeptValuesBelowTheProductKeyStay) {
  SetupConfig& config = GlobalSetupConfig();
  config.ProductRegistry = "Brisolt Undo\\Product";
  // Window and LastFile are written and kept, Scratch is written and removed, and Missing is
  // neither written at installation nor removed, so the undo must not invent it.
  config.Registry2Text =
      "\\HKLM\\Software\\Brisolt Undo\\Product\\Prefs,Window,3,01 02 ff,0,1\r\n"
      "\\HKLM\\Software\\Brisolt Undo\\Product\\Prefs,Scratch,1,y,0,0\r\n"
      "\\HKCU\\Software\\Brisolt Undo\\Product,LastFile,1,a.txt,0,1\r\n"
      "\\HKLM\\Software\\Brisolt Undo\\Product\\Prefs,Missing,1,z,1,1\r\n";
  ApplyRegistryText();
  EXPECT_TRUE(FailureSummary().IsEmpty()) << FailureSummary().c_str();
  const lk::String& rows = UninstallSectionRows(UninstallSection::kRegistry2);
  RemoveRegistryEntries(rows, false);
  // The rows are passed as well, so that the kept values below the product key are known when its
  // tree goes.
  RemoveProductKey(config.ProductRegistry, false, rows);

  BYTE data[16] = {};
  DWORD size = sizeof data, type = 0;
  // Accepts any type and reports it, so type, length and bytes can each be compared with the
  // original.
  EXPECT_EQ(ERROR_SUCCESS, ::RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Product\\Prefs", L"Window",
                                          RRF_RT_ANY, &type, data, &size));
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
  EXPECT_EQ(3u, size);
  EXPECT_EQ(0xFF, data[2]) << "the kept value is back exactly";
  // The same relative path under the other root must not be touched by removing the product key.
  EXPECT_EQ(L"a.txt", Text(HKEY_CURRENT_USER, L"Software\\Brisolt Undo\\Product", L"LastFile"));
  EXPECT_EQ(L"<missing>", Text(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Product\\Prefs", L"Scratch"));
  EXPECT_EQ(L"<missing>", Text(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Product\\Prefs", L"Missing"))
      << "a kept value that was never written is not made";
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo");
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Brisolt Undo");
}

TEST_F(ShellUndoTest, ValueRowsAndTheStartMenuFolderGo) {
  // Two values in one key, so that the removal can be shown to take one value and not the whole
  // key.
  SetText(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Applets", L"undo.cpl", L"x");
  SetText(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Applets", L"other.cpl", L"y");
  // In these rows the value name is the part after the last backslash; what stands before it is
  // the key.
  RemoveRegistryValueRows(lk::String("\\HKLM\\Software\\Brisolt Undo\\Applets\\undo.cpl\r\n"), false);
  EXPECT_EQ(L"<missing>", Text(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Applets", L"undo.cpl"));
  EXPECT_EQ(L"y", Text(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo\\Applets", L"other.cpl"));
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Brisolt Undo");

  wchar_t programs[MAX_PATH] = {};
  // TRUE creates the Programs folder if the user has none yet, so the directories below can be
  // made.
  ASSERT_TRUE(::SHGetSpecialFolderPathW(nullptr, programs, CSIDL_PROGRAMS, TRUE));
  const std::wstring base = std::wstring(programs) + L"\\Brisolt Undo";
  ASSERT_TRUE(::CreateDirectoryW(base.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW((base + L"\\Suite").c_str(), nullptr));
  // Given the nested folder, the call removes it and then climbs to the parent, which is empty by
  // then, but stops below Programs.
  RemoveStartMenuFolder(lk::String("Brisolt Undo\\Suite"), false);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(base.c_str())) << "the empty parent goes too";
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(programs)) << "the Programs folder stays";
}

TEST_F(ShellUndoTest, AssociationsComeBackFromTheirBackups) {
  // Gives the extension an earlier owner with a command of its own, so that there is something to
  // back up and to restore.
  SetText(HKEY_CLASSES_ROOT, L".brtu", L"", L"Other.U");
  SetText(HKEY_CLASSES_ROOT, L"Other.U\\shell\\open\\command", L"", L"other.exe \"%1\"");
  FileAssociation owned;
  owned.Kind = 1;
  owned.Extension = ".brtu";
  owned.Label = "Undo.U";
  owned.Verb = "open";
  owned.Command = "\"%InstallDir%\\u.exe\" \"%1\"";
  // A copy, so kind, verb and command are the same as in the first association and only the fields
  // below differ.
  FileAssociation fresh = owned;
  // Written without a dot; the key and the recorded row nevertheless have ".brtn".
  fresh.Extension = "brtn";
  fresh.Label = "Undo.N";
  fresh.Icon = "%InstallDir%\\u.exe,0";
  FileAssociation joined = owned;  // an empty label joins Other.U
  joined.Extension = ".brtu";
  joined.Label = "";
  joined.Kind = 0;
  joined.Verb = "undoview";
  // The order counts. The first entry has already pointed .brtu at Undo.U when the third looks up
  // the type to join, so its row names Undo.U.
  GlobalSetupConfig().Associations = {owned, fresh, joined};
  RegisterAssociations();
  EXPECT_TRUE(FailureSummary().IsEmpty()) << FailureSummary().c_str();
  ASSERT_EQ(L"Undo.U", Text(HKEY_CLASSES_ROOT, L".brtu", L""));
  // The former owner is kept inside the extension's key, in a value named after the product.
  ASSERT_EQ(L"Other.U", Text(HKEY_CLASSES_ROOT, L".brtu", L"Undo Test Backup"));
  ASSERT_EQ(L"Undo.N", Text(HKEY_CLASSES_ROOT, L".brtn", L""));
  const lk::String& rows = UninstallSectionRows(UninstallSection::kAssociations);
  // Each row holds extension, file type and verb, separated by ~!~. A further exclamation mark
  // before the type tells that the entry joined an existing type instead of owning one.
  EXPECT_STREQ(".brtu~!~Undo.U~!~open\r\n.brtn~!~Undo.N~!~open\r\n.brtu~!~!Undo.U~!~undoview\r\n", rows.c_str());

  // The product name is passed in because the backup's value name is built from it.
  RestoreAssociations(rows, lk::String("Undo Test"));
  EXPECT_EQ(L"Other.U", Text(HKEY_CLASSES_ROOT, L".brtu", L"")) << "the earlier owner is back";
  // The backup is used up by the restore; if it stayed, it would outlive the product.
  EXPECT_EQ(L"<missing>", Text(HKEY_CLASSES_ROOT, L".brtu", L"Undo Test Backup"));
  // The earlier owner's command was never part of the product and must come through unchanged.
  EXPECT_EQ(L"other.exe \"%1\"", Text(HKEY_CLASSES_ROOT, L"Other.U\\shell\\open\\command", L""));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Undo.U"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Undo.N"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L".brtn")) << "an extension that had no owner goes with its file type";
  ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L".brtu");
  ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Other.U");
}

// A free label that joins the extension's file type leaves the extension
// key alone; the uninstaller does too, unless a row of the product itself
// pointed the extension at that file type.
TEST_F(ShellUndoTest, JoinedFileTypesKeepTheirExtension) {
  SetText(HKEY_CLASSES_ROOT, L".brtk", L"", L"Owner.K");  // Owner.K has no key of its own
  // With no label set, this entry joins whatever type the extension already has, here Owner.K.
  FileAssociation joinsOther;
  joinsOther.Extension = ".brtk";
  joinsOther.Verb = "undoview";
  joinsOther.Command = "k.exe \"%1\"";
  FileAssociation fresh = joinsOther;
  fresh.Kind = 1;
  fresh.Extension = ".brtj";
  fresh.Label = "Undo.J";
  fresh.Verb = "open";
  // Joins as well, but .brtj belongs to Undo.J only through the entry before it in the list.
  FileAssociation joinsOwn = joinsOther;
  joinsOwn.Extension = ".brtj";
  GlobalSetupConfig().Associations = {joinsOther, fresh, joinsOwn};
  RegisterAssociations();
  EXPECT_TRUE(FailureSummary().IsEmpty()) << FailureSummary().c_str();
  const lk::String& rows = UninstallSectionRows(UninstallSection::kAssociations);
  // The first and third rows look alike with their exclamation mark. What separates them is the
  // second row, which shows that the product itself pointed .brtj at Undo.J.
  EXPECT_STREQ(".brtk~!~!Owner.K~!~undoview\r\n.brtj~!~Undo.J~!~open\r\n.brtj~!~!Undo.J~!~undoview\r\n", rows.c_str());

  RestoreAssociations(rows, lk::String("Undo Test"));
  EXPECT_EQ(L"Owner.K", Text(HKEY_CLASSES_ROOT, L".brtk", L"")) << "the other program's extension stays";
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Owner.K")) << "the key made only for the verb goes";
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Undo.J"));
  // There was no earlier owner and hence no backup to go back to, so the extension key is removed
  // as a whole.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L".brtj")) << "the product's own extension goes with its last verb";
  ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L".brtk");
}

TEST_F(ShellUndoTest, PathEntryGoesLeavingTheRestByteForByte) {
  // The machine's real environment, so its PATH is read first and written back at the end.
  const wchar_t* env = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  const std::wstring before = Text(HKEY_LOCAL_MACHINE, env, L"Path");
  // Contains %names%, a space and an empty stretch of nothing but ordinary entries to come, and
  // grows past 3000 characters, so shortening or expanding the text would be noticed.
  std::wstring path = L"%SystemRoot%\\system32;%SystemRoot%;C:\\Middle Entry;";
  while (path.size() < 3000) path += L"C:\\Tools\\Entry " + std::to_wstring(path.size()) + L";";
  // Ends without a semicolon, so adding the entry has to supply the separator and removing it has
  // to take that separator away again.
  path += L"Z:\\Last";
  SetText(HKEY_LOCAL_MACHINE, env, L"Path", path, REG_EXPAND_SZ);

  // An empty result means that there was no error text to report.
  EXPECT_TRUE(EditSystemPath(true).IsEmpty());
  // The new entry goes to the end, after everything that was there before.
  EXPECT_EQ(path + L";C:\\Undo Test", Text(HKEY_LOCAL_MACHINE, env, L"Path"));
  EXPECT_TRUE(EditSystemPath(false).IsEmpty());
  EXPECT_EQ(path, Text(HKEY_LOCAL_MACHINE, env, L"Path"));
  // An entry in the middle goes with its own separator.
  SetText(HKEY_LOCAL_MACHINE, env, L"Path", L"C:\\A;c:\\undo test;C:\\B", REG_EXPAND_SZ);
  EXPECT_TRUE(EditSystemPath(false).IsEmpty());
  EXPECT_EQ(L"C:\\A;C:\\B", Text(HKEY_LOCAL_MACHINE, env, L"Path"));
  // The checks above are EXPECTs, which do not end the test, so this line is reached even when one
  // of them fails.
  SetText(HKEY_LOCAL_MACHINE, env, L"Path", before, REG_EXPAND_SZ);
}

}  // namespace
}  // namespace sea::win
