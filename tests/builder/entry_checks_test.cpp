// The builder's refusals of entries, sources and outputs: each names the
// project line (or the file at fault) and the reason, and the build stops.
#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/stat.h>

#include <filesystem>

#include "builder/EntryChecks.h"
#include "builder/OutputChecks.h"
#include "builder/PayloadWriter.h"
#include "builder/Project.h"
#include "tests/builder/BuilderFixture.h"

namespace builder {
namespace {

using builder_test::MakeEngineImage;
using builder_test::TempFolder;

const std::string kProduct = "[product]\nname = \"P\"\n";

// The first diagnostic of a project, without the project's path.
std::string FirstProblem(const TempFolder& folder, const std::string& text) {
  // The text is passed in directly and p.toml need not exist on disk; its path supplies the name
  // in messages and the folder in which relative sources are found. An empty result means that the
  // project was accepted.
  Diagnostics diagnostics;
  const std::string path = folder.Join("p.toml");
  ReadProjectText(path, text, diagnostics);
  if (!diagnostics.HasErrors()) return "";
  std::string first = diagnostics.Items().front().Text();
  // Searching backwards from position 0 tests for a prefix only. What remains starts at the line
  // number, such as ":3: error: ...", and does not depend on the temporary folder.
  return first.rfind(path, 0) == 0 ? first.substr(path.size()) : first;
}

std::string FileWithName(const std::string& name, const std::string& extra = "") {
  // The name stands in single quotes, a TOML literal string, so backslashes reach the builder
  // unchanged. It must not contain a single quote itself.
  return kProduct + "[[file]]\nsource = \"a.txt\"\nname = '" + name + "'\n" + extra;
}

// Each row gives a name and the middle part of its message; the start and the ending are the same
// for all. The error points at the [[file]] line, 3, and not at the line with the name.
TEST(EntryChecks, StoredNamesThatLeaveTheFolderOrCannotExistAreRefused) {
  TempFolder folder;
  folder.Write("a.txt", "a");
  const std::string inside = "; it must name a file inside the installation folder";
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {"..\\..\\Windows\\evil.txt", "contains a \"..\" component"},
      {"../../x", "contains a \"..\" component"},
      {"\\x.txt", "begins with a path separator"},
      {"C:\\x.txt", "begins with a drive"},
      {"C:x", "begins with a drive"},
      {"\\\\server\\share\\x", "is a UNC or device path"},
      {"a<b.txt", "contains one of the characters < > : \" | ? *"},
      {"a\tb.txt", "contains a control character"},
      {"CON", "names a reserved device (CON, PRN, AUX, NUL, COM1-9, LPT1-9)"},
      {"sub\\nul.txt", "names a reserved device (CON, PRN, AUX, NUL, COM1-9, LPT1-9)"},
      {"a.", "has a component that ends with a dot or a space"},
      {"a ", "has a component that ends with a dot or a space"},
      {std::string(256, 'x'), "has a component longer than 255 characters"},
  };
  for (const auto& c : cases) {
    std::string expected = ":3: error: stored name '" + c.name + "' " + c.reason + inside;
    // Names are reported with Windows separators, so "../../x" is expected as "..\..\x". The
    // replacement runs over the whole message, which works because the fixed wording contains no
    // slash.
    for (char& ch : expected)
      if (ch == '/') ch = '\\';
    EXPECT_EQ(expected, FirstProblem(folder, FileWithName(c.name))) << c.name;
  }
  // 200 + 1 + 60 = 261 characters, with both components below 255, so only the limit on the whole
  // path can refuse it. The shortest folder adds 5 more, which makes 266 against 259.
  const std::string deep = std::string(200, 'd') + "\\" + std::string(60, 'f');
  EXPECT_EQ(":3: error: stored name '" + deep + "' has 261 characters; below even the shortest folder (\"C:\\x\\\") "
                "the path passes Windows' limit of 259 characters",
            FirstProblem(folder, FileWithName(deep)));
  // The counterpart to the refusals: a subfolder and a space inside a name are allowed.
  EXPECT_EQ("", FirstProblem(folder, FileWithName("sub\\ok name.txt")));
}

TEST(EntryChecks, DestinationsAreFreeButForCharactersAndDevices) {
  TempFolder folder;
  folder.Write("a.txt", "a");
  // Single quotes again keep the backslashes as written.
  auto with = [&](const std::string& destination) {
    return FirstProblem(folder, kProduct + "[[file]]\nsource = \"a.txt\"\ndestination = '" + destination + "'\n");
  };
  // Absolute paths, "..", and server shares are refused as stored names but accepted here, since a
  // destination may lie outside the installation folder.
  for (const char* free : {"C:\\Data\\", "..\\Other\\", "%InstallDir%\\bin\\", "\\\\server\\share\\", "renamed.txt"})
    EXPECT_EQ("", with(free)) << free;
  // The message has no ending about the installation folder, because that rule does not apply to
  // destinations.
  EXPECT_EQ(":3: error: destination '%InstallDir%\\a|b\\' contains one of the characters < > : \" | ? *",
            with("%InstallDir%\\a|b\\"));
  EXPECT_EQ(":3: error: destination '%InstallDir%\\CON\\' names a reserved device (CON, PRN, AUX, NUL, COM1-9, LPT1-9)",
            with("%InstallDir%\\CON\\"));
  // A bare name renames the entry: it is a stored name.
  EXPECT_EQ(":3: error: destination 'x.' has a component that ends with a dot or a space", with("x."));
}

TEST(EntryChecks, TwoEntriesOnOneFileNameBothLines) {
  TempFolder folder;
  folder.Write("a.txt", "a");
  folder.Write("b.txt", "b");
  const std::string a = folder.Join("a.txt"), b = folder.Join("b.txt");
  EXPECT_EQ(":6: error: stored name 'A.TXT' (from '" + b + "') is already used by the [[file]] at line 3 (from '" + a +
                "'); Windows does not tell names apart by letter case",
            FirstProblem(folder, kProduct + "[[file]]\nsource = \"a.txt\"\n\n[[file]]\nsource = \"b.txt\"\nname = \"A.TXT\"\n"));
  EXPECT_EQ(":5: error: stored name 'a.txt' (from '" + a + "') is already used by the [[file]] at line 3 (from '" + a +
                "'); Windows does not tell names apart by letter case",
            FirstProblem(folder, kProduct + "[[file]]\nsource = \"a.txt\"\n[[file]]\nsource = \"a.txt\"\n"));
  // Outside ASCII too, and a rename onto another entry's name.
  EXPECT_NE("", FirstProblem(folder, kProduct + "[[file]]\nsource = \"a.txt\"\nname = \"\xc3\xa9.txt\"\n"
                                                "[[file]]\nsource = \"b.txt\"\nname = \"\xc3\x89.TXT\"\n"));
  // The bare destination renames b.txt to A.txt, which differs from the first entry's name only by
  // case.
  EXPECT_NE("", FirstProblem(folder, kProduct + "[[file]]\nsource = \"a.txt\"\n[[file]]\nsource = \"b.txt\"\n"
                                                "destination = \"A.txt\"\n"));
  // The same name in other folders is no clash.
  EXPECT_EQ("", FirstProblem(folder, kProduct + "[[file]]\nsource = \"a.txt\"\n[[file]]\nsource = \"a.txt\"\n"
                                                "type = \"shared\"\n[[file]]\nsource = \"a.txt\"\n"
                                                "destination = \"%InstallDir%\\\\docs\\\\\"\n"));
}

TEST(EntryChecks, SourcesThatCannotBeReadAreReportedNotCrashedOn) {
  TempFolder folder;
  folder.Write("tree/ok.txt", "ok");
  folder.Write("tree/locked/x.txt", "x");
  folder.Write("named/a.txt", "a");
  // A symbolic link can be created without its target, which gives a source that is listed but
  // cannot be opened.
  std::filesystem::create_symlink(folder.Join("missing.txt"), folder.Join("dangling.txt"));
  std::filesystem::create_symlink(folder.Join("gone"), folder.Join("named/link"));
  // Problems with a source are reported at its own line, not at the [[file]] line: the blank line
  // moves [[file]] to 4 and the source to 5. A source named directly is quoted as the project
  // wrote it.
  EXPECT_EQ(":5: error: source 'dangling.txt' is a link to '" + folder.Join("missing.txt") + "', which does not exist",
            FirstProblem(folder, kProduct + "\n[[file]]\nsource = \"dangling.txt\"\n"));
  // Here the link is met while the folder is walked, so the message gives its full path.
  EXPECT_EQ(":4: error: source '" + folder.Join("named/link") + "' is a link to '" + folder.Join("gone") +
                "', which does not exist",
            FirstProblem(folder, kProduct + "[[file]]\nsource = \"named\"\n"));
  // The bytes FF and FE never occur in valid UTF-8, though the file system of the build machine
  // accepts them in a name.
  folder.Write("bad/\xff\xfe.txt", "x");
  EXPECT_EQ(":4: error: the name of source file '" + folder.Join("bad/\xff\xfe.txt") + "' is not valid UTF-8",
            FirstProblem(folder, kProduct + "[[file]]\nsource = \"bad\"\n"));
  // An unreadable subfolder: only a user without the right to override
  // permissions sees it (root reads every folder).
  if (::geteuid() != 0) {
    ::chmod(folder.Join("tree/locked").c_str(), 0);
    // An EXPECT and not an ASSERT, so that the permissions are restored below even on a failure;
    // otherwise TempFolder could not empty the folder.
    EXPECT_EQ(":4: error: cannot read folder '" + folder.Join("tree/locked") + "': Permission denied",
              FirstProblem(folder, kProduct + "[[file]]\nsource = \"tree\"\n"));
    ::chmod(folder.Join("tree/locked").c_str(), 0755);
  }
}

// The project path "p.toml" has no folder part, so the wildcard has to be matched in the current
// folder. The test therefore moves the whole process into the temporary folder for the duration of
// the read.
TEST(EntryChecks, AWildcardMatchesInTheProjectsOwnFolder) {
  TempFolder folder;
  folder.Write("a.txt", "a");
  folder.Write("b.txt", "b");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  Diagnostics diagnostics;
  Project project = ReadProjectText("p.toml", kProduct + "[[file]]\nsource = \"*.txt\"\n", diagnostics);
  // Restored before the first assertion, so that a failure cannot leave later tests in a folder
  // that has been deleted.
  std::filesystem::current_path(before);
  ASSERT_FALSE(diagnostics.HasErrors()) << diagnostics.Items().front().Text();
  // The count must be right before the two elements are read.
  ASSERT_EQ(2u, project.Files.size());
  // The entries come in name order and carry no folder part.
  EXPECT_EQ("a.txt", project.Files[0].Name);
  EXPECT_EQ("b.txt", project.Files[1].Name);
}

TEST(OutputChecks, TheOutputMayNotBeAnInput) {
  TempFolder folder;
  // The inputs are real files, so the check can recognise one under another spelling.
  folder.Write("p.toml", kProduct);
  folder.Write("a.txt", "a");
  folder.Write("engine.exe", "MZ");
  Diagnostics read;
  Project project = ReadProjectText(folder.Join("p.toml"), kProduct + "[[file]]\nsource = \"a.txt\"\n", read);
  ASSERT_FALSE(read.HasErrors());
  const std::string engine = folder.Join("engine.exe");
  const struct {
    // The "./p.toml" row names the project file by a different string, which a plain comparison of
    // text would miss. Only the source row has a line number, that of its [[file]].
    std::string output;
    std::string expected;
  } cases[] = {
      {folder.Join("p.toml"), ": error: the output '" + folder.Join("p.toml") + "' is the project file"},
      {folder.Join("./p.toml"), ": error: the output '" + folder.Join("./p.toml") + "' is the project file"},
      {engine, ": error: the output '" + engine + "' is the engine executable"},
      {folder.Join("a.txt"), ":3: error: the output '" + folder.Join("a.txt") + "' is the source '" +
                                 folder.Join("a.txt") + "'"},
  };
  for (const auto& c : cases) {
    // Fresh for each row, so that front() is the problem of this row and not of an earlier one.
    Diagnostics diagnostics;
    CheckOutputPath(c.output, project, engine, diagnostics);
    ASSERT_TRUE(diagnostics.HasErrors()) << c.output;
    // The message starts with the project's path even when the engine is the file at risk.
    EXPECT_EQ(folder.Join("p.toml") + c.expected + "; choose another output file with -o",
              diagnostics.Items().front().Text());
  }
  Diagnostics fine;
  // A path that matches no input passes, although no such file exists yet.
  CheckOutputPath(folder.Join("setup.exe"), project, engine, fine);
  EXPECT_FALSE(fine.HasErrors());
}

TEST(OutputChecks, TheEngineMustBeAnEngine) {
  // Gives the first problem as text, or an empty string when the image is accepted.
  auto problem = [](const std::vector<uint8_t>& bytes) {
    Diagnostics diagnostics;
    CheckEngineImage("engine.exe", bytes, diagnostics);
    return diagnostics.HasErrors() ? diagnostics.Items().front().Text() : std::string();
  };
  // Shows that the synthetic image passes, so the refusals below come from what differs in their
  // bytes.
  EXPECT_EQ("", problem(MakeEngineImage()));
  const std::string text = "[product]\nname = \"P\"\n";
  // A project file passed by mistake: its bytes do not begin with "MZ".
  EXPECT_EQ("engine.exe: error: not an engine executable: the engine is not a Windows executable",
            problem(std::vector<uint8_t>(text.begin(), text.end())));
  // An installer given as the engine.
  TempFolder folder;
  folder.Write("a.txt", "a");
  Diagnostics diagnostics;
  // a.txt must exist by now, because the build reads it.
  Project project = ReadProjectText(folder.Join("p.toml"), kProduct + "[[file]]\nsource = \"a.txt\"\n", diagnostics);
  BuiltInstaller built;
  // The same image that was accepted above goes in, and the result is still a Windows executable.
  // Only the section added by the build tells it from an engine, and that is what the check must
  // find.
  ASSERT_TRUE(BuildInstaller(project, MakeEngineImage(), 1700000000, built, diagnostics));
  EXPECT_EQ("engine.exe: error: this is a built installer (it has a .setup section), not the engine", problem(built.Image));
}

}  // namespace
}  // namespace builder
