/*
 * Checks the folder lookups against the running Windows or Wine installation, so most expected
 * values come from direct system calls and not from fixed strings. A table drives one general test
 * over the folder kinds, and the later tests compare single answers, paths outside the code page,
 * font registry values and the WoW64 redirection switch. Some of them change outside state, such
 * as environment variables and registry values, and put it back before they end.
 */
#include "core/win/SystemFolders.h"

#include <gtest/gtest.h>

#include <string>

#include "core/MarkedText.h"
#include "core/win/Registry.h"

namespace lk::win {
namespace {

// True only for a 32-bit process on 64-bit Windows. The function is looked up at run time because
// old systems lack it, and both a missing function and a failed call count as false.
bool IsWow64() {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
  BOOL wow64 = FALSE;
  return isWow64 != nullptr && isWow64(::GetCurrentProcess(), &wow64) && wow64;
}

// A missing path reports INVALID_FILE_ATTRIBUTES, which has all bits set. Without the first test
// the directory bit would match and a missing path would pass as a folder.
bool IsFolder(const String& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct FolderCase {
  SpecialFolder folder;
  const char* name;
  bool mustExist;  // folders every Windows (and Wine) prefix has
};

// Only the rows here are checked, so a folder kind without a row goes untested. Where mustExist is
// false the path still has to resolve, but nothing needs to be on disk.
const FolderCase kFolders[] = {
    {SpecialFolder::Windows, "Windows", true},
    {SpecialFolder::System, "System", true},
    {SpecialFolder::Temporary, "Temporary", true},
    {SpecialFolder::Desktop, "Desktop", false},
    {SpecialFolder::Personal, "Personal", false},
    {SpecialFolder::Favorites, "Favorites", false},
    {SpecialFolder::Fonts, "Fonts", true},
    {SpecialFolder::StartMenu, "StartMenu", false},
    {SpecialFolder::Programs, "Programs", false},
    {SpecialFolder::Startup, "Startup", false},
    {SpecialFolder::ProgramFiles, "ProgramFiles", true},
    {SpecialFolder::CommonFiles, "CommonFiles", true},
    {SpecialFolder::AppData, "AppData", true},
    {SpecialFolder::CommonAppData, "CommonAppData", true},
    {SpecialFolder::CommonDesktop, "CommonDesktop", false},
    {SpecialFolder::CommonDocuments, "CommonDocuments", false},
    {SpecialFolder::CommonFavorites, "CommonFavorites", false},
    {SpecialFolder::CommonStartMenu, "CommonStartMenu", false},
    {SpecialFolder::CommonPrograms, "CommonPrograms", false},
    {SpecialFolder::CommonStartup, "CommonStartup", false},
    {SpecialFolder::Media, "Media", false},
    {SpecialFolder::DriverFiles, "DriverFiles", false},
    {SpecialFolder::WebRoot, "WebRoot", false},
    {SpecialFolder::WebRootParent, "WebRootParent", false},
};

TEST(SystemFoldersTest, EveryFolderResolvesWithoutTrailingBackslash) {
  for (const FolderCase& c : kFolders) {
    const String path = SystemFolder(c.folder);
    SCOPED_TRACE(std::string(c.name) + " = " + path.c_str());
    ASSERT_FALSE(path.IsEmpty());
    EXPECT_FALSE(path.Length() > 3 && path.EndsWith('\\'));
    EXPECT_EQ(path[1], ':');
    if (c.mustExist) {
      EXPECT_TRUE(IsFolder(path));
    }
  }
}

TEST(SystemFoldersTest, FoldersMatchTheSystem) {
  char buffer[MAX_PATH];
  ASSERT_GT(::GetWindowsDirectoryA(buffer, sizeof(buffer)), 0u);
  EXPECT_STREQ(WindowsFolder().c_str(), buffer);
  ASSERT_GT(::GetSystemDirectoryA(buffer, sizeof(buffer)), 0u);
  EXPECT_STREQ(SystemDirectory().c_str(), buffer);
  ASSERT_GT(::GetTempPathA(sizeof(buffer), buffer), 0u);
  std::string temp = buffer;
  // GetTempPath ends its answer with a backslash and TemporaryFolder does not, so it is cut here,
  // except from a bare root.
  if (temp.size() > 3 && temp.back() == '\\') temp.pop_back();
  EXPECT_EQ(TemporaryFolder().c_str(), temp);
  // A 32-bit process under WoW64 sees the 32-bit program folder.
  const std::string programFiles = ProgramFilesFolder().c_str();
  EXPECT_EQ(programFiles.find("(x86)") != std::string::npos, IsWow64()) << programFiles;
  // The shell answers directly for the desktop.
  SystemFolderSources sources;
  EXPECT_FALSE(sources.ShellFolder(CSIDL_DESKTOPDIRECTORY).IsEmpty());
  // A number that belongs to no shell folder has to give an empty string.
  EXPECT_TRUE(sources.ShellFolder(0x7FFF).IsEmpty());
  const char drive = BootDriveLetter();
  EXPECT_TRUE(drive >= 'A' && drive <= 'Z') << drive;
}

// A folder name outside every ANSI code page ("\x4E2D" and a Cyrillic
// letter together) reaches the resolvers as marked UTF-8, not as "?".
TEST(SystemFoldersTest, FoldersOutsideTheCodePageComeAsMarkedUtf8) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring folder =
      std::wstring(temp) + L"brisolt-\x4E2D\x0416-" + std::to_wstring(::GetCurrentProcessId());
  // A folder left behind by an aborted run with the same process id is accepted.
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
  const String expected = WideToMarked(reinterpret_cast<const uint16_t*>(folder.c_str()), kToEnd);
  ASSERT_TRUE(IsMarkedText(expected));

  // The temporary folder follows TMP; the variables come back afterwards.
  wchar_t savedTmp[MAX_PATH] = {}, savedTemp[MAX_PATH] = {};
  // A variable that was not set is remembered as such, so that it is removed again later instead
  // of being left with empty text.
  const bool hadTmp = ::GetEnvironmentVariableW(L"TMP", savedTmp, MAX_PATH) > 0;
  const bool hadTemp = ::GetEnvironmentVariableW(L"TEMP", savedTemp, MAX_PATH) > 0;
  ::SetEnvironmentVariableW(L"TMP", (folder + L"\\").c_str());
  ::SetEnvironmentVariableW(L"TEMP", (folder + L"\\").c_str());
  ::SetEnvironmentVariableW(L"BRISOLT_TEST_FOLDER", folder.c_str());
  SystemFolderSources sources;
  // The answers are taken while the variables point at the test folder but compared only after
  // these are restored, so a failed check cannot leave the process with a changed TMP.
  const String tempPath = sources.TempPath();
  const String variable = sources.Environment("BRISOLT_TEST_FOLDER");
  const String expanded = sources.ExpandEnvironment(String("%BRISOLT_TEST_FOLDER%\\x"));
  const String resolved = TemporaryFolder();
  ::SetEnvironmentVariableW(L"TMP", hadTmp ? savedTmp : nullptr);
  ::SetEnvironmentVariableW(L"TEMP", hadTemp ? savedTemp : nullptr);
  ::SetEnvironmentVariableW(L"BRISOLT_TEST_FOLDER", nullptr);
  // TempPath passes on the closing backslash of the variable, while TemporaryFolder drops it.
  EXPECT_STREQ(tempPath.c_str(), (expected + "\\").c_str());
  EXPECT_STREQ(resolved.c_str(), expected.c_str());
  EXPECT_STREQ(variable.c_str(), expected.c_str());
  EXPECT_STREQ(expanded.c_str(), (expected + "\\x").c_str());

  // Shell Folders values are read through the wide registry call.
  const wchar_t kValue[] = L"Brisolt Test Folder";
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ::RegSetValueExW(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * 2));
  // With false the value comes from the current user's key, the one written above.
  EXPECT_STREQ(sources.ShellFoldersValue(false, "Brisolt Test Folder").c_str(), expected.c_str());
  ::RegDeleteValueW(key, kValue);
  ::RegCloseKey(key);
  ::RemoveDirectoryW(folder.c_str());
}

TEST(SystemFoldersTest, FontsKeyValues) {
  EXPECT_STREQ(FontsKeyPath(), "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
  // The value goes under HKEY_LOCAL_MACHINE, where writing normally needs administrator rights.
  // The tick count in the name keeps it apart from installed fonts and earlier runs.
  const String name = String::Formatted("Brisolt Test Font %lu (TrueType)", static_cast<unsigned long>(::GetTickCount()));
  ASSERT_TRUE(WriteFontValue(name, String("brisolt-test.ttf")));
  RegistryKey key;
  ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, String(FontsKeyPath()), kRegOpenOnly, KEY_READ), kRegOpenedExisting);
  EXPECT_STREQ(key.ReadText(name).c_str(), "brisolt-test.ttf");
  EXPECT_TRUE(DeleteFontValue(name));
  // The handle opened before the deletion still sees the live key, so it must no longer find the
  // value.
  EXPECT_FALSE(key.ValueExists(name));
  // Deleting what is not there still succeeds.
  EXPECT_TRUE(DeleteFontValue(name));
}

TEST(SystemFoldersTest, RedirectionSwitchOnlyUnderWow64) {
  void* previous = nullptr;
  const bool disabled = DisableFileSystemRedirection(&previous);
  EXPECT_EQ(disabled, IsWow64());
  if (disabled) {
    // Redirection is put back first, so that the scoped object starts from the normal state and
    // has something to switch off.
    EXPECT_TRUE(RevertFileSystemRedirection(previous));
    ScopedNoRedirection scoped;
    EXPECT_TRUE(scoped.Active());
  }
}

}  // namespace
}  // namespace lk::win
