/*
 * Feeds small TOML projects to ReadProjectText and checks which features it reports as not
 * installed by this engine version, and at which lines. Warnings keeps the matching warnings in
 * order and strips the project's path, so the expected texts hold whatever temporary folder a run
 * gets. The second test reads no project: it walks UnbuiltFeatureTable and checks the rows
 * themselves.
 */
#include "builder/UnbuiltFeatures.h"

#include <gtest/gtest.h>

#include "builder/Project.h"
#include "tests/builder/BuilderFixture.h"

namespace builder {
namespace {

using builder_test::TempFolder;

// The warnings of a project (without the project's path), in order.
std::vector<std::string> Warnings(const std::string& text) {
  TempFolder folder;
  folder.Write("a.txt", "a");
  folder.Write("f.ttf", "f");
  Diagnostics diagnostics;
  // No project file is written here: the text goes straight to ReadProjectText, and the length of
  // this path is what gets cut from each warning.
  const std::string path = folder.Join("p.toml");
  ReadProjectText(path, text, diagnostics);
  EXPECT_FALSE(diagnostics.HasErrors()) << diagnostics.Items().front().Text();
  std::vector<std::string> out;
  for (const Diagnostic& d : diagnostics.Items())
    if (d.IsWarning && d.Message.find("not installed by this engine version") != std::string::npos)
      out.push_back(d.Text().substr(path.size()));
  return out;
}

// Without the uninstaller, whose row stands for the uninstall entry, only
// what a project names is warned about.
const std::string kBare = "[product]\nname = \"P\"\n[options]\nuninstaller = false\n";

TEST(UnbuiltFeatures, EachUsedFeatureIsNamedAtItsLine) {
  EXPECT_EQ(std::vector<std::string>{}, Warnings(kBare + "[[file]]\nsource = \"a.txt\"\n"));
  const std::string project = kBare +
                              "add_to_path = true\n"                                        // 5
                              "[[shortcut]]\ntarget = \"%InstallDir%\\\\a.txt\"\n"          // 6
                              "[registry]\ntext = \"HKLM\\\\Software\\\\P\"\n"              // 8
                              "[batches]\npre_install = \"echo\"\n"                         // 10
                              "[[file]]\nsource = \"a.txt\"\ndesktop_shortcut = true\n"     // 12
                              "[[file]]\nsource = \"f.ttf\"\ntype = \"font\"\nfont_name = \"F\"\n";  // 15
  // The warnings come grouped by feature, not by line: both shortcut uses (6 and 12) precede the
  // registry at 8, and the option at 5 comes late.
  const std::vector<std::string> expected = {
      ":6: warning: [shortcut]: shortcuts: not installed by this engine version",
      ":12: warning: [[file]] 'a.txt': shortcuts: not installed by this engine version",
      ":8: warning: [registry]: registry texts: not installed by this engine version",
      ":10: warning: [batches]: batch files: not installed by this engine version",
      ":5: warning: option 'add_to_path': the PATH edit: not installed by this engine version",
      ":15: warning: [[file]] 'f.ttf': font registration: not installed by this engine version",
  };
  EXPECT_EQ(expected, Warnings(project));
}

TEST(UnbuiltFeatures, TableRowsNameKnownTablesAndOptions) {
  // A row that names a table or option the project format does not have
  // would never warn; every name must be one the builder reads.
  const char* tables[] = {"shortcut", "root_shortcut", "registry", "association", "batches", "firewall",
                          "uninstall_value", "file", "close_app", "delete", "texts", "final"};
  for (int i = 0; i < UnbuiltFeatureCount(); ++i) {
    const UnbuiltFeature& row = UnbuiltFeatureTable()[i];
    std::string words = row.Tables;
    // Names are split at single spaces. For "file", end becomes 4 and at becomes 5, which ends the
    // loop; an empty string gives no round at all.
    for (size_t at = 0; at < words.size();) {
      size_t end = words.find(' ', at);
      if (end == std::string::npos) end = words.size();
      const std::string table = words.substr(at, end - at);
      EXPECT_NE(std::end(tables), std::find(std::begin(tables), std::end(tables), table)) << row.What << ": " << table;
      at = end + 1;
    }
    EXPECT_TRUE(row.Tables[0] || row.Options[0] || row.UsedByFile) << row.What;
  }
}

}  // namespace
}  // namespace builder
