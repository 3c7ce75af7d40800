/*
 * Checks how [[firewall]] and [[file]] tables turn into the values the installer works with, and
 * how wrong keys are reported. Good tables are compared with the resulting firewall text or file
 * fields. Bad ones must name the line at fault, right behind the path of the project.
 */
#include "builder/ProjectComponents.h"

#include <gtest/gtest.h>

#include "installer/ArchiveRecord.h"
#include "tests/builder/BuilderFixture.h"

namespace builder {
namespace {

using builder_test::TempFolder;

const std::string kProduct = "[product]\nname = \"P\"\n";

Project Read(const TempFolder& folder, const std::string& text, Diagnostics& diagnostics) {
  return ReadProjectText(folder.Join("p.toml"), kProduct + text, diagnostics);
}

TEST(ProjectFirewall, TablesBecomeRowsOfFourFields) {
  TempFolder folder;
  Diagnostics diagnostics;
  const Project project = Read(folder,
                               "[[firewall]]\nport = 8080\nprotocol = \"both\"\nname = \"Server\"\n"
                               "[[firewall]]\nport = 53\nprotocol = \"udp\"\nname = \"DNS\"\nscope = \"permanent\"\n"
                               "[[firewall]]\nport = 21\nname = \"FTP\"\n"
                               "[[firewall]]\nprogram = \"%InstallDir%\\\\srv.exe\"\nname = \"Server app\"\n",
                               diagnostics);
  ASSERT_FALSE(diagnostics.HasErrors());
  // A row holds the port or program, the name, the protocol and the scope. TCP is 1, UDP 2 and
  // both 3, with TCP as the default for a port, as the FTP row shows; a program has 0 there. The
  // scope is 1 for permanent and 0 when it is not given.
  EXPECT_EQ(project.FirewallText,
            "8080;Server;3;0\r\n53;DNS;2;1\r\n21;FTP;1;0\r\n%InstallDir%\\srv.exe;Server app;0;0\r\n");
}

// A single [firewall] table with 'text' passes its rows through unchanged, in contrast to the
// [[firewall]] list.
TEST(ProjectFirewall, TheRawTextStillWorks) {
  TempFolder folder;
  Diagnostics diagnostics;
  const Project project = Read(folder, "[firewall]\ntext = \"8080;Server;1;0\\r\\n\"\n", diagnostics);
  ASSERT_FALSE(diagnostics.HasErrors());
  EXPECT_EQ(project.FirewallText, "8080;Server;1;0\r\n");
}

TEST(ProjectFirewall, WrongTablesNameTheirLine) {
  const struct {
    const char* title;
    std::string text;
    std::string expected;
  } cases[] = {
      {"neither", "[[firewall]]\nname = \"S\"\n", ":4: error: [[firewall]] needs either 'program' or 'port'"},
      {"both", "[[firewall]]\nname = \"S\"\nprogram = \"a.exe\"\nport = 80\n",
       ":6: error: [[firewall]] needs either 'program' or 'port'"},
      {"port range", "[[firewall]]\nname = \"S\"\nport = 70000\n",
       ":5: error: 'port' in [[firewall]] must be 1 to 65535, not 70000"},
      {"protocol", "[[firewall]]\nname = \"S\"\nport = 80\nprotocol = \"icmp\"\n",
       ":6: error: 'protocol' in [[firewall]] must be 'tcp', 'udp' or 'both', not 'icmp'"},
      {"protocol of a program", "[[firewall]]\nname = \"S\"\nprogram = \"a.exe\"\nprotocol = \"tcp\"\n",
       ":6: error: 'protocol' in [[firewall]] applies to 'port' only"},
      {"separator in a name", "[[firewall]]\nname = \"a;b\"\nport = 80\n",
       ":4: error: 'name' in [[firewall]] must not contain ';' or line breaks"},
      {"no name", "[[firewall]]\nport = 80\n", ":3: error: [[firewall]] needs 'name'"},
      {"scope", "[[firewall]]\nname = \"S\"\nport = 80\nscope = \"forever\"\n",
       ":6: error: 'scope' in [[firewall]] must be 'installation' or 'permanent', not 'forever'"},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Diagnostics diagnostics;
    const std::string path = folder.Join("p.toml");
    ReadProjectText(path, kProduct + c.text, diagnostics);
    ASSERT_TRUE(diagnostics.HasErrors());
    const std::string text = diagnostics.Items().front().Text();
    EXPECT_EQ(text.substr(path.size(), c.expected.size()), c.expected) << text;
  }
}

TEST(ProjectComponents, MsiLevelsAndAppletNamesByName) {
  TempFolder folder;
  folder.Write("p.msi", "m");
  folder.Write("a.cpl", "c");
  Diagnostics diagnostics;
  // The second MSI entry uses the same source as the first and gets a name of its own. Its level
  // is given as a number, which is accepted beside the names.
  const Project project = Read(folder,
                               "[[file]]\nsource = \"p.msi\"\ntype = \"msi\"\nui_level = \"none\"\n"
                               "ui_options = [\"progress_only\", \"hide_cancel\"]\n"
                               "[[file]]\nsource = \"p.msi\"\nname = \"q.msi\"\ntype = \"msi\"\nui_level = 5\n"
                               "[[file]]\nsource = \"a.cpl\"\ntype = \"applet\"\napplet_name = \"Tool\"\n",
                               diagnostics);
  ASSERT_FALSE(diagnostics.HasErrors());
  ASSERT_EQ(project.Files.size(), 3u);
  // The level and the options share one value: 'none' is 2, 'progress_only' adds 0x40 and
  // 'hide_cancel' 0x20, together 0x62.
  EXPECT_EQ(project.Files[0].UiLevel, 2u | 0x40u | 0x20u);
  EXPECT_EQ(project.Files[1].UiLevel, 5u);
  EXPECT_EQ(project.Files[2].Type, sea::kEntryControlPanelApplet);
  EXPECT_EQ(project.Files[2].Text1, "Tool");
}

TEST(ProjectComponents, KeysOfOtherTypesAreErrors) {
  // What counts is the 'type' key, not the extension: a.txt is taken as an MSI or a font when the
  // table says so. Without a type, 'ui_level' is refused even though its value is a valid name.
  const struct {
    const char* title;
    std::string text;
    std::string expected;
  } cases[] = {
      {"level name", "[[file]]\nsource = \"a.txt\"\ntype = \"msi\"\nui_level = \"silent\"\n",
       ":6: error: 'ui_level' in [[file]] must be 'unchanged', 'default', 'none', 'basic', 'reduced' or 'full', not "
       "'silent'"},
      {"level of a plain file", "[[file]]\nsource = \"a.txt\"\nui_level = \"none\"\n",
       ":5: error: 'ui_level' in [[file]] needs the type 'msi'"},
      {"option", "[[file]]\nsource = \"a.txt\"\ntype = \"msi\"\nui_options = [\"quiet\"]\n",
       ":6: error: unknown MSI option 'quiet'"},
      {"applet name of a font", "[[file]]\nsource = \"a.txt\"\ntype = \"font\"\nfont_name = \"F\"\napplet_name = \"x\"\n",
       ":7: error: 'applet_name' in [[file]] needs the type 'applet'"},
  };
  TempFolder folder;
  // The source has to exist, or a missing file could be the first error instead of the key under
  // test.
  folder.Write("a.txt", "a");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Diagnostics diagnostics;
    const std::string path = folder.Join("p.toml");
    ReadProjectText(path, kProduct + c.text, diagnostics);
    ASSERT_TRUE(diagnostics.HasErrors());
    const std::string text = diagnostics.Items().front().Text();
    EXPECT_EQ(text.substr(path.size(), c.expected.size()), c.expected) << text;
  }
}

}  // namespace
}  // namespace builder
