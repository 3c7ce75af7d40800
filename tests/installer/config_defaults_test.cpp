/*
 * Checks how ApplyConfigDefaults completes a SetupConfig in place: it fills empty names, turns
 * relative folders into full paths and expands macros in the banner. The cases set only the fields
 * a rule depends on, pass the config together with the fixed folder set from Folders(), and
 * compare the fields that come out. Because the call overwrites its own input, a fresh config is
 * built for each case. The banner test also plugs in a macro source that reads the very config
 * being completed, which makes the order of steps inside the call visible.
 */
#include "installer/ConfigDefaults.h"

#include <gtest/gtest.h>

#include "installer/OptionBits.h"

namespace sea {
namespace {

// The program folders are the x86 ones, so a case with Bitness 1 shows its effect as a missing "
// (x86)" in the expected path. Macros is not set here; a test that wants the banner expanded must
// add it.
DefaultFolders Folders() {
  DefaultFolders f;
  f.CommonAppData = "C:\\ProgramData";
  f.CommonFiles = "C:\\Program Files (x86)\\Common Files";
  f.ProgramFiles = "C:\\Program Files (x86)";
  f.OsName = "Windows 7";
  return f;
}

// An empty directory becomes the product name, and a relative one is joined to the program folder.
// Registry references, <MASTER>, drive paths and network paths pass unchanged. The root key is
// matched in capitals only: "hklm\\Software" counts as an ordinary relative folder and ends up
// under Program Files.
TEST(ConfigDefaults, DestinationRules) {
  struct Case {
    const char* DefaultDir;
    uint8_t Bitness;
    const char* Expected;
  } cases[] = {
      {"", 0, "C:\\Program Files (x86)\\Prod"},
      {"Dir", 1, "C:\\Program Files\\Dir"},
      {"<os> Tools", 0, "C:\\Program Files (x86)\\Windows 7 Tools"},
      {"HKLM\\Software\\X\\Path", 0, "HKLM\\Software\\X\\Path"},
      {"HKCU\\Software\\X\\Path", 0, "HKCU\\Software\\X\\Path"},
      {"hklm\\Software", 0, "C:\\Program Files (x86)\\hklm\\Software"},
      {"<MASTER>", 0, "<MASTER>"},
      {"D:\\Apps", 0, "D:\\Apps"},
      {"\\\\server\\share", 0, "\\\\server\\share"},
      // Marked UTF-8 names: the marker goes to the front of the joined path,
      // and an absolute one is recognised behind it.
      {"|Soci\xc3\xa9t\xc3\xa9\\Outil", 0, "|C:\\Program Files (x86)\\Soci\xc3\xa9t\xc3\xa9\\Outil"},
      {"|C:\\Soci\xc3\xa9t\xc3\xa9", 0, "|C:\\Soci\xc3\xa9t\xc3\xa9"},
      {"|\\\\server\\\xc3\xa9", 0, "|\\\\server\\\xc3\xa9"},
      {"|<os> \xc3\xa9", 1, "|C:\\Program Files\\Windows 7 \xc3\xa9"},
  };
  for (const Case& c : cases) {
    SetupConfig config;
    config.ProductName = "Prod";
    config.DefaultDir = c.DefaultDir;
    config.Bitness = c.Bitness;
    ApplyConfigDefaults(config, Folders());
    EXPECT_TRUE(config.DefaultDir == c.Expected) << c.DefaultDir << " -> " << config.DefaultDir.c_str();
  }
}

// Without a publisher the start menu entry has no parent level and the shared folder takes the
// product's name. With one, the publisher alone names the shared folder, so "Other" in the last
// row changes the start menu path but not the shared path.
TEST(ConfigDefaults, NamesAndFoldersFromPublisherAndProduct) {
  struct Case {
    const char* Publisher;
    const char* CommandLineName;
    const char* DisplayName;
    const char* StartMenu;
    const char* Shared;
  } cases[] = {
      {"", "", "Prod", "Prod", "C:\\Program Files (x86)\\Common Files\\Prod"},
      {"Pub", "", "Prod", "Pub\\Prod", "C:\\Program Files (x86)\\Common Files\\Pub"},
      {"Pub", "Other", "Other", "Pub\\Other", "C:\\Program Files (x86)\\Common Files\\Pub"},
  };
  for (const Case& c : cases) {
    SetupConfig config;
    config.ProductName = "Prod";
    config.Publisher = c.Publisher;
    // A display name set before the call wins over ProductName and is carried on into Description
    // and UninstallKey.
    config.DisplayName = c.CommandLineName;
    ApplyConfigDefaults(config, Folders());
    EXPECT_TRUE(config.DisplayName == c.DisplayName);
    EXPECT_TRUE(config.Description == c.DisplayName);
    EXPECT_TRUE(config.UninstallKey == c.DisplayName);
    EXPECT_TRUE(config.ProductStartMenu == c.StartMenu) << config.ProductStartMenu.c_str();
    EXPECT_TRUE(config.SharedPath == c.Shared);
  }
}

TEST(ConfigDefaults, MarkedNamesJoinInOneForm) {
  SetupConfig config;
  // The literal is split before "d" because a hex escape takes every hex digit that follows, so
  // \xb8 and d would merge into one escape.
  config.ProductName = "|\xc3\x9cn\xc3\xafc\xc3\xb8" "d\xc3\xa9 \xe2\x9c\x93";
  config.Publisher = "Caf\xe9";  // ANSI
  ApplyConfigDefaults(config, Folders());
  EXPECT_STREQ("|C:\\Program Files (x86)\\\xc3\x9cn\xc3\xafc\xc3\xb8" "d\xc3\xa9 \xe2\x9c\x93", config.DefaultDir.c_str());
  EXPECT_STREQ("|Caf\xc3\xa9\\\xc3\x9cn\xc3\xafc\xc3\xb8" "d\xc3\xa9 \xe2\x9c\x93", config.ProductStartMenu.c_str());
  // Neither the common folder nor the publisher is marked, so this join keeps the single byte E9.
  // The start menu path above mixes in a marked product name, which forces the same letter into
  // its two-byte UTF-8 form.
  EXPECT_STREQ("C:\\Program Files (x86)\\Common Files\\Caf\xe9", config.SharedPath.c_str());

  SetupConfig marked;
  marked.ProductName = "Prod";
  marked.SharedPath = "|\xce\xa9 Shared";
  ApplyConfigDefaults(marked, Folders());
  EXPECT_STREQ("|C:\\Program Files (x86)\\Common Files\\\xce\xa9 Shared", marked.SharedPath.c_str());
}

// InAppData picks the ProgramData folder as the base instead of Common Files, and Bitness 1 drops
// " (x86)" from the Common Files path. An absolute path ignores both.
TEST(ConfigDefaults, RelativeSharedPathUnderACommonFolder) {
  struct Case {
    bool Uninstaller;
    uint8_t InAppData;
    uint8_t Bitness;
    const char* Shared;
    const char* Expected;
  } cases[] = {
      {true, 0, 0, "Pub", "C:\\Program Files (x86)\\Common Files\\Pub"},
      {true, 0, 1, "Pub", "C:\\Program Files\\Common Files\\Pub"},
      {true, 1, 0, "Pub", "C:\\ProgramData\\Pub"},
      {true, 0, 0, "E:\\Shared", "E:\\Shared"},
      // Without an uninstaller too: never relative to the current folder.
      {false, 0, 0, "Pub", "C:\\Program Files (x86)\\Common Files\\Pub"},
      {false, 0, 0, "E:\\Shared", "E:\\Shared"},
  };
  for (const Case& c : cases) {
    SetupConfig config;
    config.ProductFlags = c.Uninstaller ? FlagMask(kUninstaller) : 0;
    config.SharedInAppData = c.InAppData;
    config.Bitness = c.Bitness;
    config.SharedPath = c.Shared;
    ApplyConfigDefaults(config, Folders());
    EXPECT_TRUE(config.SharedPath == c.Expected) << config.SharedPath.c_str();
  }
}

// Macro values taken from the configuration at the moment of the lookup, as
// the engine's source does.
class ConfigMacros : public MessageMacroSource {
 public:
  explicit ConfigMacros(const SetupConfig& config) : config_(config) {}
  lk::String ProductName() const override { return config_.DisplayName; }
  lk::String Description() const override { return config_.Description; }
  lk::String OsName() const override { return lk::String("Windows 7"); }

 private:
  // Has to stay a reference: the object is built before ApplyConfigDefaults runs, when DisplayName
  // may still be empty. A copy would expand "<product>" to nothing in the first banner case.
  const SetupConfig& config_;
};

TEST(ConfigDefaults, BannerMacrosSeeTheFinalNames) {
  const struct {
    const char* Banner;
    const char* CommandLineName;
    const char* Expected;
  } cases[] = {
      {"<product> on <os>", "", "Prod on Windows 7"},
      {"<product> and <product>", "Other", "Other and Other"},
      // An empty description falls back to the product name first.
      {"<description>", "", "Prod"},
      {"no macros", "", "no macros"},
  };
  for (const auto& c : cases) {
    SetupConfig config;
    config.ProductName = "Prod";
    config.DisplayName = c.CommandLineName;
    config.BannerText = c.Banner;
    const ConfigMacros macros(config);
    DefaultFolders folders = Folders();
    folders.Macros = &macros;
    ApplyConfigDefaults(config, folders);
    EXPECT_TRUE(config.BannerText == c.Expected) << c.Banner << " -> " << config.BannerText.c_str();
  }
  // Without a macro source the banner stays as stored.
  SetupConfig config;
  config.BannerText = "<product>";
  ApplyConfigDefaults(config, Folders());
  EXPECT_TRUE(config.BannerText == "<product>");
}

}  // namespace
}  // namespace sea
