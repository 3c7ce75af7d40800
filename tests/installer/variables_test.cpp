/*
 * Checks how %Name% placeholders are replaced: a fake provider supplies the values and notes which
 * ones were asked for, and each test expands a short text against it. Expansion walks the variable
 * table once and then hands the text to the provider's environment pass, so many expectations
 * depend on that order. The remaining tests cover the table itself and the helpers that derive
 * drives and folders from paths.
 */
#include "installer/Variables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace sea {
namespace {

// Copies by length, so a zero byte inside the text would show up in a comparison instead of ending
// it.
std::string Str(const lk::String& s) { return std::string(s.c_str(), s.Length()); }

// Values from a map; unset variables are empty. The environment pass knows
// a few fixed names, like the system's would.
class FakeProvider : public VariableProvider {
 public:
  std::map<InstallVariable, std::string> values;
  std::map<std::string, std::string> environment;
  // A multiset counts repeated requests for one variable, which a plain set would hide.
  std::multiset<InstallVariable> asked;
  bool environmentFails = false;

  lk::String Value(InstallVariable variable) override {
    asked.insert(variable);
    // Looking up with find adds no entry for an unset variable, as operator[] would.
    auto it = values.find(variable);
    return it == values.end() ? lk::String() : lk::String(it->second.c_str());
  }

  bool ExpandEnvironment(lk::String& text) override {
    // Fails before the text is touched, so whatever the first pass produced is still there.
    if (environmentFails) return false;
    for (const auto& [name, value] : environment) ReplaceAllIgnoreCase(text, name.c_str(), lk::String(value.c_str()));
    return true;
  }
};

class ExpandVariablesTest : public testing::Test {
 protected:
  void SetUp() override {
    // ProductName and SharedDir each contain another placeholder. One refers to a later table row
    // and the other to an earlier one, which makes the order of the walk visible.
    provider.values = {
        {InstallVariable::InstallDir, "D:\\Apps"},
        {InstallVariable::ProductName, "Tool %Version%"},
        {InstallVariable::Version, "2.1"},
        {InstallVariable::Temp, "C:\\Temp"},
        {InstallVariable::WinDir, "C:\\Windows"},
        {InstallVariable::SharedDir, "%InstallDir%\\Shared"},
        {InstallVariable::Bits, "32"},
    };
    // %TEMP% has a different value here than the Temp variable, so the output shows which pass
    // replaced it.
    provider.environment = {{"%ProgramFiles%", "C:\\Program Files"}, {"%TEMP%", "C:\\Users\\me\\Temp\\"}};
  }

  // The text is changed in place and returned even on failure; the success flag is reported only
  // to callers that pass a pointer.
  std::string Expand(const char* input, bool* result = nullptr) {
    lk::String text(input);
    const bool ok = ExpandVariables(text, provider);
    if (result != nullptr) *result = ok;
    return Str(text);
  }

  FakeProvider provider;
};

TEST_F(ExpandVariablesTest, ReplacesNamesWithoutRegardToCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"%InstallDir%\\bin", "D:\\Apps\\bin"},
      {"%installdir%\\bin", "D:\\Apps\\bin"},
      {"%INSTALLDIR%\\bin", "D:\\Apps\\bin"},
      {"%InstallDir%;%InstallDir%", "D:\\Apps;D:\\Apps"},
      {"%Temp%\\x.tmp", "C:\\Temp\\x.tmp"},
      {"%TEMP%\\x.tmp", "C:\\Temp\\x.tmp"},  // taken by the variable pass first
      {"%windir%\\system32", "C:\\Windows\\system32"},
      {"%Bits%-bit", "32-bit"},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(output, Expand(input)) << input;
}

TEST_F(ExpandVariablesTest, LeavesUnknownNamesAndStrayPercentSigns) {
  // Only complete, known names are replaced. Anything else stays as written and is not blanked.
  const std::pair<const char*, const char*> cases[] = {
      {"%NoSuchThing%\\x", "%NoSuchThing%\\x"},
      {"100% sure", "100% sure"},
      {"%", "%"},
      {"%InstallDir", "%InstallDir"},
      {"InstallDir%", "InstallDir%"},
      {"no percent sign", "no percent sign"},
      {"", ""},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(output, Expand(input)) << input;
}

TEST_F(ExpandVariablesTest, EnvironmentPassRunsAfterTheVariables) {
  // The first pass turns %ProductName% into "Tool %Version%" and then "Tool 2.1". It does not know
  // %ProgramFiles%, which is left for the environment pass.
  EXPECT_EQ("C:\\Program Files\\Tool 2.1", Expand("%ProgramFiles%\\%ProductName%"));
}

// InstallDir is row 14, ProductName 22 and Version 34. Text inserted by one row is seen only by
// the rows after it.
TEST_F(ExpandVariablesTest, LaterRowsApplyToEarlierValuesOnly) {
  // ProductName comes before Version: the inserted product name is expanded.
  EXPECT_EQ("Tool 2.1", Expand("%ProductName%"));
  // SharedDir comes after InstallDir: its inserted %InstallDir% stays.
  EXPECT_EQ("%InstallDir%\\Shared", Expand("%SharedDir%"));
}

TEST_F(ExpandVariablesTest, ValueContainingItsOwnNameIsNotRescanned) {
  // Searching the inserted value again would find the name each time and never finish.
  provider.values[InstallVariable::InstallDir] = "x%InstallDir%y";
  EXPECT_EQ("x%InstallDir%y-x%InstallDir%y", Expand("%InstallDir%-%InstallDir%"));
}

TEST_F(ExpandVariablesTest, AsksOnlyForNamesThatOccur) {
  Expand("plain text");
  EXPECT_TRUE(provider.asked.empty());
  Expand("%InstallDir% %installdir%");
  // Two spellings of one name lead to a single request, whose value is used in both places.
  EXPECT_EQ(1u, provider.asked.count(InstallVariable::InstallDir));
  EXPECT_EQ(1u, provider.asked.size());
}

// Nothing is remembered between calls; a folder chosen later takes effect at the next expansion.
TEST_F(ExpandVariablesTest, ValuesAreThoseOfTheMoment) {
  EXPECT_EQ("D:\\Apps", Expand("%InstallDir%"));
  provider.values[InstallVariable::InstallDir] = "E:\\Chosen";
  EXPECT_EQ("E:\\Chosen", Expand("%InstallDir%"));
}

TEST_F(ExpandVariablesTest, FailingEnvironmentPassKeepsTheFirstPass) {
  provider.environmentFails = true;
  // Starts as true so that the false checked below must come from the call.
  bool ok = true;
  EXPECT_EQ("D:\\Apps\\%ProgramFiles%", Expand("%InstallDir%\\%ProgramFiles%", &ok));
  EXPECT_FALSE(ok);
}

TEST_F(ExpandVariablesTest, MarkedAndAnsiTextsCombineInMarkedForm) {
  // "\xE9" is an ANSI e-acute; the marked folder holds a u-umlaut in UTF-8.
  provider.values[InstallVariable::InstallDir] = "|D:\\\xC3\xBC";
  // The bar marks a text as UTF-8. Once a marked value enters an ANSI text, the whole result
  // becomes UTF-8: \xE9 turns into \xC3\xA9 and the single marker moves to the front.
  EXPECT_EQ("|\xC3\xA9 D:\\\xC3\xBC", Expand("\xE9 %InstallDir%"));
  EXPECT_EQ("|x D:\\\xC3\xBC", Expand("|x %InstallDir%"));
  provider.values[InstallVariable::InstallDir] = "D:\\\xE9";
  // The other direction: the text is marked already, so the ANSI value is converted as it goes in.
  EXPECT_EQ("|x D:\\\xC3\xA9", Expand("|x %InstallDir%"));
  // With no marker on either side the bytes stay as they are.
  EXPECT_EQ("\xE9 D:\\\xE9", Expand("\xE9 %InstallDir%"));
}

TEST(InstallVariableTable, HasEveryNameOnceInAlphabeticalOrder) {
  std::set<std::string> seen;
  for (int i = 0; i < kInstallVariableCount; ++i) {
    const InstallVariableRow& row = kInstallVariables[i];
    // A row's position has to equal its enum value; a new variable needs the same place in both.
    EXPECT_EQ(static_cast<int>(row.variable), i) << row.name;
    const std::string name = row.name;
    // Two percent signs and at least one character between them. ASSERT also guards front and
    // back, which must not be called on an empty string.
    ASSERT_GE(name.size(), 3u);
    EXPECT_EQ('%', name.front());
    EXPECT_EQ('%', name.back());
    EXPECT_TRUE(seen.insert(name).second) << name;
  }
  // Adding a name to the table shifts the rows behind it, and these positions have to move along.
  EXPECT_STREQ("%AppDataAllDir%", kInstallVariables[0].name);
  EXPECT_STREQ("%InstallDir%", kInstallVariables[14].name);
  EXPECT_STREQ("%ProductName%", kInstallVariables[22].name);
  EXPECT_STREQ("%Version%", kInstallVariables[34].name);
  EXPECT_STREQ("%WinDir%", kInstallVariables[35].name);
}

TEST(InstallVariableRules, Drives) {
  struct Case {
    const char* path;
    const char* withColon;
    const char* letter;
  };
  // The letter keeps its case. Server paths, relative paths and a digit before the colon have no
  // drive and give an empty string.
  const Case cases[] = {
      {"D:\\Apps", "D:", "D"},   {"d:", "d:", "d"},       {"\\\\server\\share", "", ""},
      {"Apps\\x", "", ""},       {"1:\\x", "", ""},       {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.withColon, DriveWithColon(c.path).c_str()) << c.path;
    EXPECT_STREQ(c.letter, DriveLetterOnly(c.path).c_str()) << c.path;
  }
}

TEST(InstallVariableRules, BootDrive) {
  // Here the letter is put in upper case, and a value without a letter and colon at its start
  // falls back to "C:". A lone "D" is not enough.
  const std::pair<const char*, const char*> cases[] = {
      {"d:\\", "D:"}, {"E:", "E:"}, {"", "C:"}, {"\\\\x", "C:"}, {"1:", "C:"}, {"D", "C:"},
  };
  for (const auto& [value, drive] : cases) EXPECT_STREQ(drive, BootDriveFromValue(value).c_str()) << value;
}

TEST(InstallVariableRules, FolderHelpers) {
  // The entry is cut at the first semicolon and its placeholder is left unexpanded.
  EXPECT_STREQ("%SystemRoot%\\inf", FirstDevicePathEntry("%SystemRoot%\\inf;C:\\Drivers").c_str());
  EXPECT_STREQ("C:\\Drivers", FirstDevicePathEntry("C:\\Drivers").c_str());
  EXPECT_STREQ("", FirstDevicePathEntry("").c_str());
  EXPECT_STREQ("c:\\Inetpub", ParentFolder("c:\\Inetpub\\wwwroot").c_str());
  // A trailing separator does not count as a level, so both spellings have the same parent.
  EXPECT_STREQ("c:\\Inetpub", ParentFolder("c:\\Inetpub\\wwwroot\\").c_str());
  EXPECT_STREQ("", ParentFolder("wwwroot").c_str());
  EXPECT_STREQ("D:\\Setup", FolderOfFile("D:\\Setup\\setup.exe").c_str());
  EXPECT_STREQ("D:\\Apps\\Uninstall", JoinFolder("D:\\Apps", "Uninstall").c_str());
  // Separators on both sides still give just one in the result.
  EXPECT_STREQ("D:\\Apps\\Uninstall", JoinFolder("D:\\Apps\\", "\\Uninstall").c_str());
  EXPECT_STREQ("D:\\Apps", JoinFolder("D:\\Apps", "").c_str());
  // Marked folders and names: one marker, at the front.
  EXPECT_STREQ("|C:\\Soci\xc3\xa9t\xc3\xa9\\Uninstall", JoinFolder("|C:\\Soci\xc3\xa9t\xc3\xa9", "Uninstall").c_str());
  // The ANSI folder is converted to UTF-8 because the name is marked, and the name's own bar does
  // not end up in the middle of the path.
  EXPECT_STREQ("|C:\\Caf\xc3\xa9\\\xce\xa9", JoinFolder("C:\\Caf\xe9", "|\\\xce\xa9").c_str());
  EXPECT_STREQ("C:", DriveWithColon("|C:\\Soci\xc3\xa9t\xc3\xa9").c_str());
  EXPECT_STREQ("D", DriveLetterOnly("|D:\\\xce\xa9").c_str());
  EXPECT_STREQ("E:", BootDriveFromValue("|e:\\\xce\xa9").c_str());
  lk::String temp("C:\\Temp\\");
  RemoveTrailingSeparator(temp);
  EXPECT_STREQ("C:\\Temp", temp.c_str());
}

}  // namespace
}  // namespace sea
