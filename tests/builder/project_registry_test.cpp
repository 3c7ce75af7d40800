// [[registry]] tables become the installer's registry-text rows.
#include <gtest/gtest.h>

#include "builder/Project.h"
#include "tests/builder/BuilderFixture.h"

namespace builder {
namespace {

using builder_test::TempFolder;

const std::string kProduct = "[product]\nname = \"P\"\n";

TEST(ProjectRegistry, TablesBecomeRows) {
  TempFolder folder;
  Diagnostics diagnostics;
  // In a raw string the backslashes reach the TOML parser as written, and TOML then turns each
  // pair into one. The qword is given as text because 18446744073709551615 is 2^64 - 1, beyond
  // TOML's signed 64-bit integers.
  const std::string text = kProduct + R"(
[[registry]]
key = "HKLM\\Software\\Acme"

[[registry]]
key = "HKEY_CURRENT_USER\\Software\\Acme"
name = "Path"
data = "%InstallDir%"

[[registry]]
key = "hkau\\Software\\Acme\\Settings"
name = "Size, Colour"
type = "dword"
data = -1
flags = ["keep_at_uninstall"]

[[registry]]
key = "HKLM\\Software\\Acme"
name = "Blob"
type = "binary"
data = [1, 255, 16]

[[registry]]
key = "HKLM\\Software\\Acme"
name = "Hex"
type = "binary"
data = "01 ff 10"

[[registry]]
key = "HKLM\\Software\\Acme"
name = "Big"
type = "qword"
data = "18446744073709551615"

[[registry]]
key = "HKLM\\Software\\Acme"
name = "List"
type = "multi"
data = ["a", "b \"c\""]

[[registry]]
key = "HKLM\\Software\\Acme"
name = "Later"
type = "expand"
data = "%TEMP%\\acme"
flags = ["only_at_uninstall"]
)";
  Project project = ReadProjectText(folder.Join("p.toml"), text, diagnostics);
  // The streamed text is evaluated only when the assertion fails, so front() is not called on an
  // empty list.
  ASSERT_FALSE(diagnostics.HasErrors()) << diagnostics.Items().front().Text();
  // A row is key, name, type number, data, then one column for only_at_uninstall and one for
  // keep_at_uninstall; a table with just a key gives the key alone. Roots are shortened and put in
  // upper case, so HKEY_CURRENT_USER becomes HKCU and hkau becomes HKAU. Both ways of writing
  // binary data give 01ff10. A field with a comma, quote or line break is quoted with inner quotes
  // doubled, and multi strings are joined by a line feed: a and b "c" become "a\nb ""c""".
  const std::string expected =
      "\\HKLM\\Software\\Acme\r\n"
      "\\HKCU\\Software\\Acme,Path,1,%InstallDir%,0,0\r\n"
      "\\HKAU\\Software\\Acme\\Settings,\"Size, Colour\",4,-1,0,1\r\n"
      "\\HKLM\\Software\\Acme,Blob,3,01ff10,0,0\r\n"
      "\\HKLM\\Software\\Acme,Hex,3,01ff10,0,0\r\n"
      "\\HKLM\\Software\\Acme,Big,11,18446744073709551615,0,0\r\n"
      "\\HKLM\\Software\\Acme,List,7,\"a\nb \"\"c\"\"\",0,0\r\n"
      "\\HKLM\\Software\\Acme,Later,2,%TEMP%\\acme,1,0\r\n";
  EXPECT_EQ(expected, project.RegistryText);
}

TEST(ProjectRegistry, WrongValuesNameWhatIsAllowed) {
  const struct {
    const char* title;
    std::string rows;
    std::string expected;
  } cases[] = {
      {"no root", "[[registry]]\nkey = \"Software\\\\Acme\"\n",
       ":4: error: 'key' in [[registry]] must begin with a root: HKLM, HKCU, HKCR, HKU, HKCC or HKAU (every user)"},
      {"root alone", "[[registry]]\nkey = \"HKLM\"\n", ":4: error: 'key' in [[registry]] needs a key below the root"},
      {"long key part", "[[registry]]\nkey = \"HKLM\\\\" + std::string(256, 'k') + "\"\n",
       ":4: error: 'key' in [[registry]]: the part"},
      {"unknown type", "[[registry]]\nkey = \"HKLM\\\\A\"\nname = \"N\"\ntype = \"sz\"\n",
       ":6: error: 'type' in [[registry]] must be 'string', 'expand', 'binary', 'dword', 'multi' or 'qword', not 'sz'"},
      {"odd binary", "[[registry]]\nkey = \"HKLM\\\\A\"\ntype = \"binary\"\ndata = \"0a0\"\n",
       ":6: error: 'data' in [[registry]] of a binary value has an odd number of hexadecimal digits"},
      {"dword range", "[[registry]]\nkey = \"HKLM\\\\A\"\ntype = \"dword\"\ndata = 4294967296\n",
       ":6: error: 'data' in [[registry]] must fit 32 bits"},
      {"dword text", "[[registry]]\nkey = \"HKLM\\\\A\"\ntype = \"dword\"\ndata = \"7\"\n",
       ":6: error: 'data' in [[registry]] must be a number for this type"},
      {"association extension", "[[association]]\nextension = \"my ext\"\ncommand = \"x\"\n",
       ":4: error: 'extension' in [[association]] must be one name such as \"txt\" or \".txt\", not 'my ext'"},
      {"association label", "[[association]]\nextension = \"a\"\nlabel = \"A\\\\B\"\ncommand = \"x\"\n",
       ":5: error: 'label' in [[association]] must not hold a backslash"},
      {"unknown flag", "[[registry]]\nkey = \"HKLM\\\\A\"\nname = \"N\"\nflags = [\"keep\"]\n",
       ":6: error: 'flags' in [[registry]] may hold 'keep_at_uninstall' and 'only_at_uninstall', not 'keep'"},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Diagnostics diagnostics;
    const std::string path = folder.Join("p.toml");
    ReadProjectText(path, kProduct + c.rows, diagnostics);
    ASSERT_TRUE(diagnostics.HasErrors());
    const std::string text = diagnostics.Items().front().Text();
    // The message starts with the path, which is cut off here. Only as many characters as expected
    // holds are compared, so a case may give just the start of a message, as the long key part
    // does.
    EXPECT_EQ(c.expected, text.substr(path.size(), c.expected.size())) << text;
  }
}

TEST(ProjectRegistry, RawTextTableStillWorks) {
  TempFolder folder;
  Diagnostics diagnostics;
  // Two levels of escapes apply: C++ leaves \\HKLM\\X\r\n for TOML, which turns it into \HKLM\X
  // and a real line end. The text then has to arrive in RegistryText unchanged.
  Project project = ReadProjectText(folder.Join("p.toml"), kProduct + "[registry]\ntext = \"\\\\HKLM\\\\X\\r\\n\"\n",
                                    diagnostics);
  ASSERT_FALSE(diagnostics.HasErrors());
  EXPECT_EQ("\\HKLM\\X\r\n", project.RegistryText);
}

}  // namespace
}  // namespace builder
