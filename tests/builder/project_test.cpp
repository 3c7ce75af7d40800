/*
 * Checks how project text becomes a Project: the errors and warnings with their line numbers, the
 * defaults, the option bits, the expansion of file sources and the mask of excluded systems. The
 * later tests cover the message tables, both the built-in English one and the parser for language
 * files. Most tests write a short TOML text, parse it under a path in a temporary folder and
 * compare either the fields or the first diagnostic. Sources are looked up in that folder, so
 * files a case refers to must be written before the parse.
 */
#include "builder/Project.h"

#include <gtest/gtest.h>

#include "builder/Messages.h"
#include "installer/OptionBits.h"
#include "tests/builder/BuilderFixture.h"

namespace builder {
namespace {

using builder_test::TempFolder;

// One refused project: Text is the whole input, and Expected needs to be only the start of the
// message after the path.
struct BadProject {
  const char* Title;
  std::string Text;
  std::string Expected;  // the first diagnostic, without the file name
};

// Builds inputs that go just past a limit, such as 21 licences where 20 are allowed. The comma
// left after the last licence is valid in a TOML array.
std::string Repeat(const std::string& row, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += row;
  return out;
}

TEST(ProjectErrors, EachBadInputNamesLineAndExpectation) {
  const std::string product = "[product]\nname = \"P\"\n";
  const std::vector<BadProject> cases = {
      {"missing product", "[options]\ncompress = true\n", ":1: error: missing [product] table with at least 'name'"},
      {"missing name", "[product]\nversion = \"1\"\n", ":1: error: [product] needs 'name'"},
      {"unknown option", product + "[options]\ncompres = true\n", ":4: error: unknown option 'compres' in [options]"},
      {"option not a boolean", product + "[options]\ncompress = 1\n", ":4: error: 'compress' in [options] must be true or false"},
      {"unknown product key", product + "nmae = \"x\"\n", ":3: error: unknown key 'nmae' in [product]"},
      {"unknown table", product + "[optoins]\n", ":3: error: unknown table 'optoins' in the project"},
      {"missing source", product + "[[file]]\nsource = \"nope.txt\"\n", ":4: error: source file 'nope.txt' not found"},
      {"bad file type", product + "[[file]]\nsource = \"a.txt\"\ntype = \"dll\"\n",
       ":5: error: 'type' in [[file]] must be 'plain', 'shared', 'font', 'startup', 'system', 'com', 'typelib', "
       "'versioned', 'driver', 'msi' or 'applet', not 'dll'"},
      {"step delay range", product + "[appearance]\nstep_delay = 10000\n",
       ":4: error: 'step_delay' in [appearance] must be 0 to 9999, not 10000"},
      {"bitmap size range", product + "[appearance]\nbitmap_size = 101\n",
       ":4: error: 'bitmap_size' in [appearance] must be 0 to 100, not 101"},
      {"too many licences", product + "[texts]\nlicence = [" + Repeat("\"a.txt\",", 21) + "]\n",
       ":4: error: at most 20 licence texts, not 21"},
      {"too many shortcuts", product + Repeat("[[shortcut]]\ntarget = \"x\"\n", 1001),
       ":3: error: at most 1000 [[shortcut]] records, not 1001"},
      {"bad deletion date", product + "[[delete]]\npath = \"old.txt\"\ncondition = \"modified_on\"\nvalue = \"2023-02-30\"\n",
       ":6: error: 'value' in [[delete]] must be a date \"YYYY-MM-DD\" or \"YYYY-MM-DD hh:mm:ss\""},
      {"block size range", product + "[build]\nblock_size = 100\n",
       ":4: error: 'block_size' in [build] must be 4096 to 67108864, not 100"},
      {"unknown message number", product + "[messages]\n103 = \"x\"\n",
       ":4: error: unknown message '103' in [messages]; expected a number 0 to 102"},
      {"unknown attribute", product + "[[file]]\nsource = \"a.txt\"\nattributes = [\"secret\"]\n",
       ":5: error: unknown attribute 'secret'; expected readonly, hidden, system, archive, temporary or offline"},
      {"password too long", product + "password = \"" + std::string(65, 'x') + "\"\n",
       ":3: error: 'password' in [product] must have at most 64 characters (the password page accepts no more)"},
      {"toml syntax", "[product\nname = \"P\"\n", ":1: error: "},
  };
  TempFolder folder;
  folder.Write("a.txt", "a");
  for (const BadProject& bad : cases) {
    SCOPED_TRACE(bad.Title);
    Diagnostics diagnostics;
    std::string path = folder.Join("p.toml");
    ReadProjectText(path, bad.Text, diagnostics);
    ASSERT_TRUE(diagnostics.HasErrors());
    std::string text = diagnostics.Items().front().Text();
    // rfind with position 0 matches only at the very start, so this proves the message begins with
    // the path before the next line cuts it off.
    EXPECT_EQ(text.rfind(path, 0), 0u) << text;
    EXPECT_EQ(text.substr(path.size(), bad.Expected.size()), bad.Expected);
  }
}

TEST(ProjectDefaults, BareProjectGetsTheSoundDefaults) {
  TempFolder folder;
  Diagnostics diagnostics;
  Project project = ReadProjectText(folder.Join("p.toml"), "[product]\nname = \"P\"\n", diagnostics);
  ASSERT_FALSE(diagnostics.HasErrors());
  // The options are spread over two flag words, each with its own test function: HasFlag goes with
  // ProductFlags, HasFlag2 with ProductFlags2.
  EXPECT_TRUE(sea::HasFlag(project.ProductFlags, sea::kCompress));
  EXPECT_TRUE(sea::HasFlag(project.ProductFlags, sea::kVerifyChecksums));
  EXPECT_TRUE(sea::HasFlag(project.ProductFlags, sea::kUninstaller));
  EXPECT_TRUE(sea::HasFlag2(project.ProductFlags2, sea::kUninstallerWithoutPayload));
  ASSERT_EQ(project.Languages.size(), 1u);
  EXPECT_EQ(project.Languages[0].Name, "English");
  // 8 << 20 is 8388608 bytes, or 8 MiB.
  EXPECT_EQ(ArchiveBlockSize(project), 8 << 20);
  // The maximal level takes the largest block unless one is named.
  project.MaxLevel = true;
  // 64 << 20 is 67108864, the same number as the upper limit in the block_size error above.
  EXPECT_EQ(ArchiveBlockSize(project), 64 << 20);
  // MaxLevel is still set here, so this shows that a named block size wins over the maximal level.
  project.BlockSize = 1 << 20;
  EXPECT_EQ(ArchiveBlockSize(project), 1 << 20);
}

TEST(ProjectOptions, NamedOptionsSetAndClearTheirBits) {
  TempFolder folder;
  Diagnostics diagnostics;
  // compress is on by default, so false has to clear a bit that is already set. The other two
  // start from their keys and land in different flag words.
  Project project = ReadProjectText(folder.Join("p.toml"),
                                    "[product]\nname = \"P\"\n[options]\ncompress = false\nalways_log = true\n"
                                    "restore_point = true\n",
                                    diagnostics);
  ASSERT_FALSE(diagnostics.HasErrors());
  EXPECT_FALSE(sea::HasFlag(project.ProductFlags, sea::kCompress));
  EXPECT_TRUE(sea::HasFlag(project.ProductFlags, sea::kAlwaysLog));
  EXPECT_TRUE(sea::HasFlag2(project.ProductFlags2, sea::kRestorePoint));
}

TEST(ProjectOptions, RightsForEveryoneAreWarnedAboutAtTheirLine) {
  TempFolder folder;
  struct Case {
    std::string options;
    std::vector<std::string> warnings;  // line and the start of the text
  };
  // An option set to false draws no warning. The last case names the shared folder first, yet its
  // warning is expected second: the order of the warnings is fixed and does not follow the lines.
  const Case cases[] = {
      {"always_log = true\n", {}},
      {"grant_folder_rights = false\n", {}},
      {"always_log = true\ngrant_folder_rights = true\n", {":5: warning: grant_folder_rights gives every user"}},
      {"shared_folder_writable = true\ngrant_folder_rights = true\n",
       {":5: warning: grant_folder_rights gives every user", ":4: warning: shared_folder_writable gives every user"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Diagnostics diagnostics;
    const std::string path = folder.Join("p.toml");
    ReadProjectText(path, "[product]\nname = \"P\"\n[options]\n" + c.options, diagnostics);
    EXPECT_FALSE(diagnostics.HasErrors());
    // Only the rights warnings; a bare project may draw others.
    std::vector<std::string> rights;
    for (const Diagnostic& item : diagnostics.Items())
      if (item.Text().find("gives every user") != std::string::npos) rights.push_back(item.Text());
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the same
    // count.
    ASSERT_EQ(c.warnings.size(), rights.size());
    for (size_t i = 0; i < c.warnings.size(); ++i)
      EXPECT_EQ(c.warnings[i], rights[i].substr(path.size(), c.warnings[i].size()));
  }
}

TEST(ProjectFiles, FolderAndWildcardExpandSortedWithStoredNames) {
  TempFolder folder;
  // b.dll is written before a.dll, so the expected order cannot simply be the order of writing.
  folder.Write("bin/b.dll", "b");
  folder.Write("bin/a.dll", "a");
  folder.Write("bin/readme.txt", "r");
  folder.Write("docs/sub/x.txt", "x");
  Diagnostics diagnostics;
  // The pattern is in upper case and the files in lower case, so matching must ignore case, while
  // readme.txt has to stay out. For a wildcard, name is the folder under which the matches are
  // stored.
  Project project = ReadProjectText(folder.Join("p.toml"),
                                    "[product]\nname = \"P\"\n"
                                    "[[file]]\nsource = \"bin/*.DLL\"\nname = \"lib\"\n"
                                    "[[file]]\nsource = \"docs\"\n",
                                    diagnostics);
  ASSERT_FALSE(diagnostics.HasErrors()) << diagnostics.Items().front().Text();
  std::vector<std::string> names;
  for (const ProjectFile& file : project.Files) names.push_back(file.Name);
  // Sorting applies within one source: lib stays ahead of docs because its table comes first. A
  // folder without a name keeps its own name and its subfolders, and stored names use backslashes.
  EXPECT_EQ(names, (std::vector<std::string>{"lib\\a.dll", "lib\\b.dll", "docs\\sub\\x.txt"}));
}

TEST(ProjectProduct, ExcludedSystemsByNameOrNumber) {
  TempFolder folder;
  // Each call parses with fresh diagnostics, so an error from one value cannot show up in the
  // next. problem becomes empty when the value is accepted.
  auto read = [&](const std::string& value, std::string* problem = nullptr) {
    Diagnostics diagnostics;
    Project project = ReadProjectText(folder.Join("p.toml"), "[product]\nname = \"P\"\nexcluded_systems = " + value + "\n",
                                      diagnostics);
    if (problem) *problem = diagnostics.HasErrors() ? diagnostics.Items().front().Text() : "";
    return project.ExcludedSystems;
  };
  // A plain number is taken as the finished mask.
  EXPECT_EQ(1022u, read("1022"));
  // Names are combined as bits, and the bit matches the place of the name in the list below,
  // counted from 0: other is 1 << 0 = 1, windows_xp 1 << 8 = 256 and vista 1 << 10 = 1024.
  // windows_10 at place 15 gives 32768.
  EXPECT_EQ(256u + 1024u + 1u, read("[\"windows_xp\", \"vista\", \"other\"]"));
  EXPECT_EQ(32768u, read("[\"windows_10\"]"));
  std::string problem;
  read("[\"windows_11\"]", &problem);
  EXPECT_EQ(folder.Join("p.toml") + ":3: error: unknown system 'windows_11' in 'excluded_systems'; expected other, "
                "win32s, windows_95, windows_98, windows_me, nt3, nt4, windows_2000, windows_xp, server_2003, vista, "
                "server_2008, windows_7, windows_8, server_2012, windows_10",
            problem);
}

TEST(Messages, EnglishTableCoversEveryNumberWithItsFormatFields) {
  ProjectLanguage english = EnglishMessages();
  // Stops the test if the table has the wrong size, since the checks below index it by message
  // number.
  ASSERT_EQ(static_cast<int>(english.Messages.size()), kMessageCount);
  const struct {
    int Number;
    // The format letters in the order they occur in the message: "scs" stands for a string, a
    // character and a string, and "" for a text without fields. A changed text that drops or swaps
    // a field fails here.
    const char* Fields;
  } uses[] = {{10, "s"}, {12, "ss"}, {13, "d"}, {16, "c"}, {18, "s"}, {19, "scs"}, {22, "s"}, {23, "s"},
              {38, "s"}, {40, "s"}, {56, "s"}, {59, "s"}, {61, "s"}, {73, "s"}, {81, "d"}, {96, "c"}, {99, "s"},
              {0, ""}, {48, ""}, {49, ""}, {79, ""}, {80, ""}, {100, ""}};
  for (const auto& use : uses) {
    SCOPED_TRACE(use.Number);
    EXPECT_FALSE(english.Messages[use.Number].empty());
    EXPECT_EQ(FormatFields(english.Messages[use.Number]), use.Fields);
  }
  // Messages 63 and 64 are licence and readme pages of their own: a default
  // text would add a page to every installer.
  EXPECT_EQ(english.Messages[63], "");
  EXPECT_EQ(english.Messages[64], "");
}

TEST(Messages, LanguageFileErrorsHaveLines) {
  const struct {
    const char* Text;
    const char* Expected;
  } cases[] = {
      {"language: Deutsch\n0: Hallo\n0: again\n", "de.txt:3: error: message 0 is given twice"},
      {"language: Deutsch\n200: x\n", "de.txt:2: error: message number 200 is not used; expected 0 to 102"},
      {"language: Deutsch\nhello\n", "de.txt:2: error: expected \"number: text\" or \"language: name\""},
      {"0: Hallo\n", "de.txt: error: missing \"language: name\" line"},
  };
  for (const auto& c : cases) {
    Diagnostics diagnostics;
    ProjectLanguage language;
    // Failure has to show in both ways, as a false result and as an error in the diagnostics.
    EXPECT_FALSE(ParseLanguageText("de.txt", c.Text, language, diagnostics));
    ASSERT_TRUE(diagnostics.HasErrors());
    EXPECT_EQ(diagnostics.Items().front().Text(), c.Expected);
  }
}

}  // namespace
}  // namespace builder
