/*
 * Pins the exact text of a composed batch file: the opening echo and SET lines, the commands that
 * follow them, and the helpers that drop pause lines and append extra commands. A stub provider
 * answers with fixed values, so the expected text does not depend on the machine. Find gives a
 * negative number for absent text, which the EXPECT_LT checks rely on.
 */
#include "installer/BatchText.h"

#include <gtest/gtest.h>

namespace sea {
namespace {

class FixedVariables : public VariableProvider {
 public:
  lk::String Value(InstallVariable variable) override {
    switch (variable) {
      case InstallVariable::InstallerDrive:
        return "Z";
      case InstallVariable::Version:
        return "2.0";
      default:
        return "";
    }
  }
  // Reports success and leaves the text as it was.
  bool ExpandEnvironment(lk::String&) override { return true; }
};

TEST(BatchText, FileStartsWithEchoOffAndSetLinesInOrder) {
  FixedVariables variables;
  const lk::String text = ComposeBatchFile("C:\\App", "@echo on\necho hi", false, variables);
  EXPECT_TRUE(text.BeginsWith("@echo off\r\nSET InstallDir=C:\\App\r\nSET InstallDrive=C:\r\nSET Bits=\r\n"
                              "SET UninstallDir=\r\n"));
  EXPECT_GT(text.Find("SET InstallerDrive=Z:\r\n"), 0);
  // The body keeps its own @echo on, its bare LF becomes CRLF, and the last line gains a line end.
  EXPECT_GT(text.Find("SET Version=2.0\r\nSET OldVersion=\r\n@echo on\r\necho hi\r\n"), 0);
  EXPECT_TRUE(text.EndsWith("echo hi\r\n"));
  EXPECT_LT(text.Find("SET Temp="), 0);
  EXPECT_LT(text.Find("SET WinDir="), 0);
  // A UNC folder has no drive.
  EXPECT_GT(ComposeBatchFile("\\\\srv\\share\\App", "x", false, variables).Find("SET InstallDrive=\r\n"), 0);
  EXPECT_LT(ComposeBatchFile("", "x", false, variables).Find("InstallDir"), 0);
}

TEST(BatchText, PauseFilterAndExtraCommands) {
  // A line goes when nothing but pause, in upper or lower case, is left besides blanks, tabs and a
  // leading @; "pause now" stays.
  EXPECT_STREQ("echo one\r\npause now\r\nrem\r\n",
               RemovePauseLines("echo one\r\n  @pause  \n\tPAUSE\npause now\r\n@ Pause\nrem").c_str());
  EXPECT_STREQ("echo one\r\necho two", AppendExtraCommands("echo one", "echo two").c_str());
  EXPECT_STREQ("echo one\r\necho two", AppendExtraCommands("echo one\r\n", "echo two").c_str());
  EXPECT_STREQ("echo one", AppendExtraCommands("echo one", "").c_str());
  EXPECT_TRUE(IsBlankBatch(AppendExtraCommands("", "")));
  EXPECT_TRUE(IsBlankBatch(" \t\r\n\r\n"));
  EXPECT_FALSE(IsBlankBatch(" x "));
  FixedVariables variables;
  const lk::String filtered = ComposeBatchFile("C:\\A", "echo a\r\n pause \r\n", true, variables);
  EXPECT_TRUE(filtered.EndsWith("SET OldVersion=\r\necho a\r\n"));
}

}  // namespace
}  // namespace sea
