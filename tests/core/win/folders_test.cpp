#include "core/win/SystemFolders.h"

#include <gtest/gtest.h>

#include <string>

#include "core/win/Registry.h"

namespace lk::win {
namespace {

bool IsWow64() {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
  BOOL wow64 = FALSE;
  return isWow64 != nullptr && isWow64(::GetCurrentProcess(), &wow64) && wow64;
}

bool IsFolder(const String& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct FolderCase {
  SpecialFolder folder;
  const char* name;
  bool mustExist;  // folders every Windows (and Wine) prefix has
};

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
  if (temp.size() > 3 && temp.back() == '\\') temp.pop_back();
  EXPECT_EQ(TemporaryFolder().c_str(), temp);
  // A 32-bit process under WoW64 sees the 32-bit program folder.
  const std::string programFiles = ProgramFilesFolder().c_str();
  EXPECT_EQ(programFiles.find("(x86)") != std::string::npos, IsWow64()) << programFiles;
  // The shell answers directly for the desktop.
  SystemFolderSources sources;
  EXPECT_FALSE(sources.ShellFolder(CSIDL_DESKTOPDIRECTORY).IsEmpty());
  EXPECT_TRUE(sources.ShellFolder(0x7FFF).IsEmpty());
  const char drive = BootDriveLetter();
  EXPECT_TRUE(drive >= 'A' && drive <= 'Z') << drive;
}

TEST(SystemFoldersTest, FontsKeyValues) {
  EXPECT_STREQ(FontsKeyPath(), "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
  const String name = String::Formatted("Brisolt Test Font %lu (TrueType)", static_cast<unsigned long>(::GetTickCount()));
  ASSERT_TRUE(WriteFontValue(name, String("brisolt-test.ttf")));
  RegistryKey key;
  ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, String(FontsKeyPath()), kRegOpenOnly, KEY_READ), kRegOpenedExisting);
  EXPECT_STREQ(key.ReadText(name).c_str(), "brisolt-test.ttf");
  EXPECT_TRUE(DeleteFontValue(name));
  EXPECT_FALSE(key.ValueExists(name));
  // Deleting what is not there still succeeds.
  EXPECT_TRUE(DeleteFontValue(name));
}

TEST(SystemFoldersTest, RedirectionSwitchOnlyUnderWow64) {
  void* previous = nullptr;
  const bool disabled = DisableFileSystemRedirection(&previous);
  EXPECT_EQ(disabled, IsWow64());
  if (disabled) {
    EXPECT_TRUE(RevertFileSystemRedirection(previous));
    ScopedNoRedirection scoped;
    EXPECT_TRUE(scoped.Active());
  }
}

}  // namespace
}  // namespace lk::win
