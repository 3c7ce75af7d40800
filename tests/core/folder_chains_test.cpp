/*
 * Checks how special Windows folders are found by asking a chain of sources: the shell, registry
 * values, and finally paths built from other folders or fixed defaults. A fake source set stands
 * in for the system, and each test fills only the entries it needs. An entry left out reads as an
 * empty string, which sends the search to the next source. Because some folders are derived from
 * others, one entry can change several results.
 */
#include "core/FolderChains.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace lk {
namespace {

// A made-up system: only what a test puts into the maps exists.
class FakeSources : public FolderSources {
 public:
  // Keyed by the shell's numeric folder id (CSIDL).
  std::map<int, std::string> shell;
  // A key of machineValues is the registry key and the value name joined by "|"; the two shell
  // value maps use the name alone.
  std::map<std::string, std::string> userValues, machineShellValues, machineValues, environment;
  std::string windows = "C:\\WINDOWS";
  // Empty by default, so the system and temporary folders take their fallbacks unless a test sets
  // them.
  std::string system;
  std::string temp;
  bool nt = true;

  String ShellFolder(int csidl) override { return Find(shell, csidl); }
  String ShellFoldersValue(bool allUsers, const char* name) override {
    return Find(allUsers ? machineShellValues : userValues, std::string(name));
  }
  String MachineValue(const char* key, const char* name) override {
    return Find(machineValues, std::string(key) + "|" + name);
  }
  String WindowsFolder() override { return String(windows.c_str()); }
  String SystemFolder() override { return String(system.c_str()); }
  String TempPath() override { return String(temp.c_str()); }
  String Environment(const char* name) override { return Find(environment, std::string(name)); }
  // Tokens are matched in their exact letter case. The inner loop runs until the token is gone, so
  // a value must not contain its own token.
  String ExpandEnvironment(const String& text) override {
    std::string s = text.c_str();
    for (const auto& [name, value] : environment) {
      const std::string token = "%" + name + "%";
      for (size_t at; (at = s.find(token)) != std::string::npos;) s.replace(at, token.size(), value);
    }
    return String(s.c_str());
  }
  bool IsWindowsNT() override { return nt; }

 private:
  template <typename K>
  static String Find(const std::map<K, std::string>& map, const K& key) {
    // A missing key becomes an empty String, the sign for "this source has nothing".
    auto it = map.find(key);
    return it == map.end() ? String() : String(it->second.c_str());
  }
};

// Ends in the "|" separator, so appending a value name gives a complete key for machineValues.
const char kVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion|";

std::string Resolve(SpecialFolder folder, FakeSources& s) { return ResolveFolder(folder, s).c_str(); }

// With only the Windows folder known, each row shows the end of its chain. Derived folders build
// on each other: Start Menu gives Programs, which gives Startup. The all-users folders end at the
// same paths as the user's.
TEST(FolderChainsTest, FallbacksWithoutShellOrRegistry) {
  FakeSources s;
  struct Case {
    SpecialFolder folder;
    const char* expected;
  };
  const Case cases[] = {
      {SpecialFolder::Windows, "C:\\WINDOWS"},
      {SpecialFolder::System, "C:\\WINDOWS\\System32"},
      {SpecialFolder::Temporary, "c:\\temp"},
      {SpecialFolder::Desktop, "C:\\WINDOWS\\Desktop"},
      {SpecialFolder::Personal, "c:\\My Documents"},
      {SpecialFolder::Favorites, "C:\\WINDOWS\\Favorites"},
      {SpecialFolder::Fonts, "C:\\WINDOWS\\Fonts"},
      {SpecialFolder::StartMenu, "C:\\WINDOWS\\Start Menu"},
      {SpecialFolder::Programs, "C:\\WINDOWS\\Start Menu\\Programs"},
      {SpecialFolder::Startup, "C:\\WINDOWS\\Start Menu\\Programs\\StartUp"},
      {SpecialFolder::ProgramFiles, "c:\\Program Files"},
      {SpecialFolder::CommonFiles, "c:\\Program Files\\Common Files"},
      {SpecialFolder::AppData, "c:\\Program Files\\Common Files"},
      {SpecialFolder::CommonAppData, "c:\\Program Files\\Common Files"},
      {SpecialFolder::CommonDesktop, "C:\\WINDOWS\\Desktop"},
      {SpecialFolder::CommonDocuments, "c:\\My Documents"},
      {SpecialFolder::CommonFavorites, "C:\\WINDOWS\\Favorites"},
      {SpecialFolder::CommonStartMenu, "C:\\WINDOWS\\Start Menu"},
      {SpecialFolder::CommonPrograms, "C:\\WINDOWS\\Start Menu\\Programs"},
      {SpecialFolder::CommonStartup, "C:\\WINDOWS\\Start Menu\\Programs\\StartUp"},
      {SpecialFolder::Media, "C:\\WINDOWS\\Media"},
      {SpecialFolder::DriverFiles, "C:\\WINDOWS\\INF"},
      {SpecialFolder::WebRoot, "c:\\Inetpub\\wwwroot"},
      {SpecialFolder::WebRootParent, "c:\\Inetpub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Resolve(c.folder, s), c.expected);
  }
  // The fallback for the system folder depends on the platform: System32 on NT, otherwise System.
  s.nt = false;
  EXPECT_EQ(Resolve(SpecialFolder::System, s), "C:\\WINDOWS\\System");
  EXPECT_EQ(ResolveBootDriveLetter(s), 'C');
}

TEST(FolderChainsTest, SourcesInChainOrder) {
  FakeSources s;
  // The shell and the user value both name a desktop here, and the shell's answer must win.
  s.shell[16] = "D:\\Shell\\Desktop";
  s.userValues["Desktop"] = "D:\\Value\\Desktop";
  s.userValues["Personal"] = "D:\\Value\\Docs\\";  // trailing backslash removed
  // No value for Programs or Startup is set, so both must follow this one to drive D.
  s.userValues["Start Menu"] = "D:\\Menu";
  // Common Files and then AppData are derived from this value, so a change to it moves three
  // results.
  s.machineValues[std::string(kVersion) + "ProgramFilesDir"] = "E:\\Programs\\";
  s.machineValues[std::string(kVersion) + "MediaPath"] = "E:\\Media";
  s.machineShellValues["Common Desktop"] = "F:\\All\\Desktop";
  s.system = "C:\\WINDOWS\\SYSTEM32";
  s.temp = "C:\\TEMP\\X\\";
  EXPECT_EQ(Resolve(SpecialFolder::Desktop, s), "D:\\Shell\\Desktop");
  EXPECT_EQ(Resolve(SpecialFolder::Personal, s), "D:\\Value\\Docs");
  EXPECT_EQ(Resolve(SpecialFolder::Programs, s), "D:\\Menu\\Programs");
  EXPECT_EQ(Resolve(SpecialFolder::Startup, s), "D:\\Menu\\Programs\\StartUp");
  EXPECT_EQ(Resolve(SpecialFolder::ProgramFiles, s), "E:\\Programs");
  EXPECT_EQ(Resolve(SpecialFolder::CommonFiles, s), "E:\\Programs\\Common Files");
  EXPECT_EQ(Resolve(SpecialFolder::AppData, s), "E:\\Programs\\Common Files");
  EXPECT_EQ(Resolve(SpecialFolder::Media, s), "E:\\Media");
  EXPECT_EQ(Resolve(SpecialFolder::CommonDesktop, s), "F:\\All\\Desktop");
  // An all-users folder without its own sources falls back to the user's.
  EXPECT_EQ(Resolve(SpecialFolder::CommonDocuments, s), "D:\\Value\\Docs");
  // A system folder that is reported directly wins over the one built from the Windows folder.
  EXPECT_EQ(Resolve(SpecialFolder::System, s), "C:\\WINDOWS\\SYSTEM32");
  EXPECT_EQ(Resolve(SpecialFolder::Temporary, s), "C:\\TEMP\\X");
  // The shell is asked with the user folder's CSIDL, not the all-users one.
  s.shell[25] = "G:\\Shell\\AllDesktop";
  // Entry 16 is still set, yet the answer comes from entry 25, and it wins over the machine value
  // on drive F.
  EXPECT_EQ(Resolve(SpecialFolder::CommonDesktop, s), "G:\\Shell\\AllDesktop");
  // A drive root keeps its backslash.
  s.userValues["Favorites"] = "H:\\";
  EXPECT_EQ(Resolve(SpecialFolder::Favorites, s), "H:\\");
}

TEST(FolderChainsTest, CommonMenusFromCommonStartup) {
  FakeSources s;
  // Removing one level gives Programs, removing two gives the Start Menu. The trailing backslash
  // has to go first, or the first removal would take off only an empty level.
  s.machineShellValues["Common Startup"] = "C:\\All Users\\Start Menu\\Programs\\Startup\\";
  EXPECT_EQ(Resolve(SpecialFolder::CommonPrograms, s), "C:\\All Users\\Start Menu\\Programs");
  EXPECT_EQ(Resolve(SpecialFolder::CommonStartMenu, s), "C:\\All Users\\Start Menu");
  EXPECT_EQ(Resolve(SpecialFolder::CommonStartup, s), "C:\\All Users\\Start Menu\\Programs\\Startup");
  // Their own values win.
  s.machineShellValues["Common Programs"] = "X:\\P";
  s.machineShellValues["Common Start Menu"] = "X:\\M";
  EXPECT_EQ(Resolve(SpecialFolder::CommonPrograms, s), "X:\\P");
  EXPECT_EQ(Resolve(SpecialFolder::CommonStartMenu, s), "X:\\M");
  // A Common Startup without enough levels falls through to the fallback.
  FakeSources shallow;
  // Removing a level from a bare name leaves an empty string, which counts as no answer.
  shallow.machineShellValues["Common Startup"] = "Startup";
  EXPECT_EQ(Resolve(SpecialFolder::CommonPrograms, shallow), "C:\\WINDOWS\\Start Menu\\Programs");
  EXPECT_EQ(Resolve(SpecialFolder::CommonStartMenu, shallow), "C:\\WINDOWS\\Start Menu");
}

// Only the first entry of the semicolon list is used, and an empty first entry leads to the
// fallback. The root token is found in any letter case, although the fake's own expansion is
// exact, so the resolver cannot rely on that expansion alone.
TEST(FolderChainsTest, DriverFilesFromDevicePath) {
  struct Case {
    const char* devicePath;
    const char* expected;
    // Rows that give no root of their own use this one.
    const char* root = "C:\\WINDOWS";
  };
  const Case cases[] = {
      {"%SystemRoot%\\inf;D:\\Drivers", "C:\\WINDOWS\\inf"},
      {"%systemroot%\\inf", "C:\\WINDOWS\\inf"},
      {"D:\\Drivers\\;%SystemRoot%\\inf", "D:\\Drivers"},
      {"%SYSTEMROOT%\\inf;%SystemRoot%\\x", "C:\\WINDOWS\\inf"},
      {";D:\\Drivers", "C:\\WINDOWS\\INF"},
      // A root or a value in marked UTF-8 form brings both to that form.
      {"|%SystemRoot%\\\xC3\xA9", "|C:\\W\xC3\xA9\\\xC3\xA9", "|C:\\W\xC3\xA9"},
      {"%SystemRoot%\\\xE9", "|C:\\W\xC3\xA9\\\xC3\xA9", "|C:\\W\xC3\xA9"},
      {"|%SystemRoot%\\\xC3\xA9", "|C:\\WINDOWS\\\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.devicePath);
    FakeSources s;
    // In the rows with an accented root the fake's Windows folder is still C:\WINDOWS, so the
    // expected text shows that the root comes from this variable.
    s.environment["SystemRoot"] = c.root;
    s.machineValues[std::string(kVersion) + "DevicePath"] = c.devicePath;
    EXPECT_EQ(Resolve(SpecialFolder::DriverFiles, s), c.expected);
  }
}

TEST(FolderChainsTest, WebRootAndBootDrive) {
  FakeSources s;
  // The web root value contains %SystemDrive%, so expansion must come first; the parent is then
  // the result less its last level.
  s.environment["SystemDrive"] = "E:";
  s.machineValues["SOFTWARE\\Microsoft\\INetStp|PathWWWRoot"] = "%SystemDrive%\\inetpub\\wwwroot";
  EXPECT_EQ(Resolve(SpecialFolder::WebRoot, s), "E:\\inetpub\\wwwroot");
  EXPECT_EQ(Resolve(SpecialFolder::WebRootParent, s), "E:\\inetpub");

  struct Case {
    const char* bootDir;
    char expected;
  };
  // A drive letter counts only if it is a letter followed by a colon, and it is returned in upper
  // case. "1:\", "d" and a network path therefore give the default C.
  const Case cases[] = {{"d:\\", 'D'}, {"E:", 'E'}, {"", 'C'}, {"\\\\server", 'C'}, {"1:\\", 'C'}, {"d", 'C'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bootDir);
    FakeSources b;
    // The empty string in the table stands for a value that is not set at all.
    if (*c.bootDir) b.machineValues["Software\\Microsoft\\Windows\\CurrentVersion\\Setup|BootDir"] = c.bootDir;
    EXPECT_EQ(ResolveBootDriveLetter(b), c.expected);
  }
}

// The backslash goes with the removed level, so "c:\a" leaves "c:" and not a root. A name without
// a backslash leaves nothing, which lets a chain move on.
TEST(FolderChainsTest, RemovesLastFolderLevel) {
  EXPECT_STREQ(RemoveLastFolderLevel(String("c:\\a\\b")).c_str(), "c:\\a");
  EXPECT_STREQ(RemoveLastFolderLevel(String("c:\\a")).c_str(), "c:");
  EXPECT_TRUE(RemoveLastFolderLevel(String("name")).IsEmpty());
}

}  // namespace
}  // namespace lk
