/*
 * Checks the texts an installation leaves behind: the log's header and ending, the decision to
 * write it, the command that shows it, the body gathered during the run, and the path records for
 * the uninstaller. The header, ending and decision tests pass in all they need as arguments. The
 * log body, the failure summary and the path records are shared state that outlives a single test,
 * so their fixtures clear it before and after each one.
 */
#include "installer/InstallLogFile.h"

#include <gtest/gtest.h>

#include "installer/InstallRun.h"
#include "installer/UninstallRecords.h"

namespace sea {
namespace {

// Every optional line has a value here, so a test can change one field and see just that line go
// or change.
InstallLogHeader FullHeader() {
  InstallLogHeader header;
  header.ProductName = "Tool";
  header.InstallDate = "5-Mar-2026 1:02:03p";
  header.HasUninstaller = true;
  header.Reinstall = false;
  header.InstallLocation = "C:\\Programs\\Tool";
  header.EngineVersion = "27.0.5";
  header.ProductVersion = "1.2";
  header.OverwritingVersion = "1.1";
  header.OperatingSystem = "Windows 7";
  return header;
}

TEST(InstallLogHeaderTest, AllLinesInOrderThenAnEmptyLine) {
  EXPECT_EQ(ComposeInstallLogHeader(FullHeader()),
            "Installation log for: Tool\r\n"
            "Install date: 5-Mar-2026 1:02:03p\r\n"
            "Install type: New\r\n"
            "Install location: C:\\Programs\\Tool\r\n"
            "Installer version: 27.0.5\r\n"
            "Product version: 1.2\r\n"
            "Overwriting version: 1.1\r\n"
            "Operating system: Windows 7\r\n"
            "\r\n");
}

// A version of spaces, tabs and line ends counts as empty and drops its line. Without an
// uninstaller the install type is left out altogether, whatever Reinstall says.
TEST(InstallLogHeaderTest, OptionalLines) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(InstallLogHeader&);
    const char* present;  // must occur, or null
    const char* absent;   // must not occur, or null
  };
  const Case cases[] = {
      {"reinstall", [](InstallLogHeader& h) { h.Reinstall = true; }, "Install type: Reinstall\r\n", "New"},
      {"no uninstaller, no install type", [](InstallLogHeader& h) { h.HasUninstaller = false; }, nullptr,
       "Install type"},
      {"empty product version", [](InstallLogHeader& h) { h.ProductVersion = ""; }, nullptr, "Product version"},
      {"blank product version", [](InstallLogHeader& h) { h.ProductVersion = " \t\r\n"; }, nullptr,
       "Product version"},
      {"blank overwritten version", [](InstallLogHeader& h) { h.OverwritingVersion = "  "; }, nullptr,
       "Overwriting version"},
  };
  for (const Case& c : cases) {
    InstallLogHeader header = FullHeader();
    c.change(header);
    const lk::String text = ComposeInstallLogHeader(header);
    if (c.present) {
      EXPECT_GE(text.Find(c.present), 0) << c.what;
    }
    if (c.absent) {
      // Find gives a negative result when the text does not occur.
      EXPECT_LT(text.Find(c.absent), 0) << c.what;
    }
    // The first line, the last line and the closing empty line must survive whichever optional
    // line is missing.
    EXPECT_TRUE(text.BeginsWith("Installation log for: Tool\r\n")) << c.what;
    EXPECT_TRUE(text.EndsWith("Operating system: Windows 7\r\n\r\n")) << c.what;
  }
}

// A failure summary that is not empty takes the place of the completion text. It goes in as it
// stands, with its own line ends, while the completion text gets one added.
TEST(InstallLogEndingTest, CompletionOrFailureSummary) {
  EXPECT_EQ(ComposeInstallLogEnding("", "Installation complete"), "\r\nInstallation complete\r\n");
  EXPECT_EQ(ComposeInstallLogEnding("Drive Q: is not present.\r\n\r\n", "Installation complete"),
            "\r\n*** FAILURE SUMMARY ***\r\nDrive Q: is not present.\r\n\r\n");
}

TEST(InstallLogEndingTest, SeparatorHoldsFortySixAsterisks) {
  const lk::String separator(kInstallLogSeparator);
  EXPECT_TRUE(separator.BeginsWith("\r\n\r\n"));
  EXPECT_TRUE(separator.EndsWith("*\r\n"));
  EXPECT_EQ(separator.CountByte('*'), 46);
  // Two line ends, 46 asterisks and one line end make 52 bytes; with the counts above, this leaves
  // no room for any other character.
  EXPECT_EQ(separator.Length(), 4 + 46 + 2);
}

// The second argument is the failure summary. The flag decides only while that is empty.
TEST(InstallLogDecisionTest, SuccessWritesOnlyWithAlwaysLogFailuresAlways) {
  EXPECT_FALSE(ShouldWriteInstallLog(false, ""));
  EXPECT_TRUE(ShouldWriteInstallLog(true, ""));
  EXPECT_TRUE(ShouldWriteInstallLog(false, "x\r\n"));
  EXPECT_TRUE(ShouldWriteInstallLog(true, "x\r\n"));
}

// The log path is quoted because it may contain spaces. A program path given as second argument is
// quoted for the same reason, while the default program name stands bare.
TEST(InstallLogDecisionTest, NotepadFallbackQuotesThePath) {
  EXPECT_EQ(NotepadCommandForLog("C:\\Program Files\\T\\Install.LOG"),
            "notepad.exe \"C:\\Program Files\\T\\Install.LOG\"");
  EXPECT_EQ(NotepadCommandForLog("C:\\T\\Install.LOG", "C:\\Windows\\system32\\notepad.exe"),
            "\"C:\\Windows\\system32\\notepad.exe\" \"C:\\T\\Install.LOG\"");
}

// The log body and the failure summary that every step writes to.
class LogBodyTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInstallRunForTesting(); }
  void TearDown() override {
    // The sink is a local of the test body and is already destroyed when this runs, so the pointer
    // must go before anything is logged again.
    SetLogBodySink(nullptr);
    ResetInstallRunForTesting();
  }
};

// Appends each piece in the order it arrives, so the whole text can be compared with the log body.
class CollectingSink : public LogBodySink {
 public:
  void Write(const char* bytes, int32_t length) override { text.Append(bytes, length); }
  lk::String text;
};

TEST_F(LogBodyTest, EveryWriteFormReachesBodyAndSink) {
  CollectingSink sink;
  SetLogBodySink(&sink);
  Log("Creating restore point...");
  LogF("FAILED code %d: %s\r\n\r\n", 3, "The system cannot find the path specified.");
  // The nullptr closes the list and adds no text.
  LogTexts("a", "b", nullptr);
  Log(lk::String("c\r\n"));
  const char* expected =
      "Creating restore point...FAILED code 3: The system cannot find the path specified.\r\n\r\nabc\r\n";
  EXPECT_EQ(LogBodyText(), expected);
  EXPECT_EQ(sink.text, expected);
  // The word FAILED in a log line does not make a failure: the summary stays empty until
  // AppendFailureF is called.
  EXPECT_TRUE(FailureSummary().IsEmpty());
  AppendFailureF("Failed to register \"%s\" for deletion: %s\r\n", "C:\\a", "Access is denied.");
  EXPECT_EQ(FailureSummary(), "Failed to register \"C:\\a\" for deletion: Access is denied.\r\n");
}

// The in-memory store of the uninstall path records.
class UninstallRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearUninstallRecords(); }
  void TearDown() override { ClearUninstallRecords(); }
};

TEST_F(UninstallRecordsTest, FilesAlwaysFoldersOnceRootsNever) {
  struct Step {
    const char* path;
    UninstallRecordKind kind;
    // Expected return value: false means that nothing was added.
    bool recorded;
  };
  const Step steps[] = {
      {"C:\\P\\T", UninstallRecordKind::kFolder, true},
      {"c:\\p\\t", UninstallRecordKind::kFolder, false},  // same folder in other letters
      {"C:\\P\\T\\a.txt", UninstallRecordKind::kFile, true},
      {"C:\\P\\T\\a.txt", UninstallRecordKind::kFile, true},  // files are not de-duplicated
      {"C:\\", UninstallRecordKind::kFolder, false},
      {"C:\\", UninstallRecordKind::kFile, false},
      {"C:", UninstallRecordKind::kFile, false},
      {"", UninstallRecordKind::kFile, false},
      {"C:\\P\\T\\bin", UninstallRecordKind::kFolder, true},
  };
  // The steps build on each other: the second is refused because the first has already recorded
  // the folder.
  for (const Step& s : steps) EXPECT_EQ(AddUninstallRecord(s.path, s.kind), s.recorded) << s.path;
  // Records stand in the order they were added, one to a line, with a ~ in front of folders. Of
  // the nine steps four are accepted, and the folder keeps the spelling of its first record.
  EXPECT_EQ(UninstallFileList(), "~C:\\P\\T\r\nC:\\P\\T\\a.txt\r\nC:\\P\\T\\a.txt\r\n~C:\\P\\T\\bin\r\n");
  EXPECT_EQ(UninstallRecordCount(), 4);
  // Clearing must also forget which folders were seen, or the same folder would be refused
  // afterwards.
  ClearUninstallRecords();
  EXPECT_TRUE(UninstallFileList().IsEmpty());
  // After clearing, the folder may be recorded again.
  EXPECT_TRUE(AddUninstallRecord("C:\\P\\T", UninstallRecordKind::kFolder));
}

}  // namespace
}  // namespace sea
