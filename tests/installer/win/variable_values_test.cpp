// The engine's install-variable values on a real system: folders agree with
// the system's own answers, the state variables follow SetupConfig at the
// moment of expansion, and the environment pass runs last.
#include "installer/win/VariableValues.h"

#include <gtest/gtest.h>

#include <string>

#include "core/win/OsInfo.h"
#include "core/win/WinApi.h"
#include "installer/SetupConfig.h"

namespace sea::win {
namespace {

// ExpandVariables rewrites its argument in place, so the result is read back from it. Copying by
// length keeps a zero byte inside the value visible to the comparison.
std::string Expanded(const char* text) {
  lk::String value(text);
  EXPECT_TRUE(ExpandVariables(value)) << text;
  return std::string(value.c_str(), value.Length());
}

std::string Lower(std::string s) {
  // The cast keeps bytes above 0x7F from arriving as negative numbers.
  for (char& c : s) c = static_cast<char>(lk::ToLowerAscii(static_cast<uint8_t>(c)));
  return s;
}

// The configuration is one process-wide object, so TearDown puts the saved copy back. The old
// version is set through a call of its own and has to be cleared separately.
class VariableValuesTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = GlobalSetupConfig();
    SetupConfig& config = GlobalSetupConfig();
    config.InstallDir = "D:\\Apps\\Tool";
    config.UninstallSubdir = "Uninstall";
    // Holds a variable itself: %ProductName% gives "Tool 2.5" only if the inserted name is
    // expanded too.
    config.DisplayName = "Tool %Version%";
    config.DisplayVersion = "2.5";
    config.SharedPath = "C:\\Shared\\Tool";
    config.SetupPath = "E:\\Setups\\tool-setup.exe";
  }
  void TearDown() override {
    GlobalSetupConfig() = saved_;
    SetOldVersion("");
  }
  SetupConfig saved_;
};

TEST_F(VariableValuesTest, StateVariablesFollowTheConfiguration) {
  SetOldVersion("2.0");
  // The two drive variables differ in form: %InstallDrive% keeps the colon, %InstallerDrive% is
  // the bare letter. An unknown name stays as written, percent signs included.
  const std::pair<const char*, const char*> cases[] = {
      {"%InstallDir%\\bin", "D:\\Apps\\Tool\\bin"},
      {"%installdir%", "D:\\Apps\\Tool"},
      {"%InstallDrive%", "D:"},
      {"%UninstallDir%", "D:\\Apps\\Tool\\Uninstall"},
      {"%ProductName%", "Tool 2.5"},
      {"%Version%/%OldVersion%", "2.5/2.0"},
      {"%SharedDir%", "C:\\Shared\\Tool"},
      {"%InstallerFilepath%", "E:\\Setups\\tool-setup.exe"},
      {"%InstallerDir%", "E:\\Setups"},
      {"%InstallerDrive%", "E"},
      {"%InstallerFilename%", "tool-setup.exe"},
      {"%NotAVariable%", "%NotAVariable%"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(expected, Expanded(text)) << text;
  // A share path has no drive letter, so the result is empty. It also shows that the "D:" expanded
  // above was not kept.
  GlobalSetupConfig().InstallDir = "\\\\server\\share\\Tool";
  EXPECT_EQ("", Expanded("%InstallDrive%"));
}

TEST_F(VariableValuesTest, SystemValuesAgreeWithTheSystem) {
  char windows[MAX_PATH] = {};
  ::GetWindowsDirectoryA(windows, MAX_PATH);
  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  EXPECT_EQ(Lower(windows), Lower(Expanded("%WinDir%")));
  EXPECT_EQ(Lower(system), Lower(Expanded("%SystemDir%")));
  EXPECT_EQ(lk::win::Is64BitWindows() ? "64" : "32", Expanded("%Bits%"));
  const std::string boot = Expanded("%BootDrive%");
  // Stops the case on any other length, because the next line indexes the second character.
  ASSERT_EQ(2u, boot.size());
  EXPECT_EQ(':', boot[1]);
}

TEST_F(VariableValuesTest, TempNeverDoublesTheBackslash) {
  // The text brings its own backslash, so a folder value that ended in one would give two.
  const std::string temp = Expanded("%Temp%\\x.tmp");
  EXPECT_EQ(std::string::npos, temp.find("\\\\")) << temp;
  EXPECT_EQ(Expanded("%TEMP%\\x.tmp"), temp);
}

TEST_F(VariableValuesTest, EnvironmentPassSeesWhatTheVariablesLeave) {
  char programFiles[MAX_PATH] = {};
  // The expected folder comes from the same process, so a 32-bit build on 64-bit Windows compares
  // like with like.
  ASSERT_NE(0u, ::ExpandEnvironmentStringsA("%ProgramFiles%", programFiles, MAX_PATH));
  EXPECT_EQ(std::string(programFiles) + "\\Tool", Expanded("%ProgramFiles%\\Tool"));
  EXPECT_EQ("plain text", Expanded("plain text"));
}

}  // namespace
}  // namespace sea::win
