// The portable rules of associations and shortcuts.
#include <gtest/gtest.h>

#include "installer/AssociationRules.h"
#include "installer/ShortcutRules.h"

namespace sea {
namespace {

TEST(AssociationRulesTest, BackupNameAndDecision) {
  // Backslashes, line ends and tabs are dropped rather than replaced, so the words close up before
  // " Backup" is added.
  EXPECT_TRUE(AssociationBackupName(lk::String("Acme\\Edit\r\n\tPro")) == "AcmeEditPro Backup");
  EXPECT_TRUE(IsBlankText(lk::String(" \t\r\n")));
  EXPECT_FALSE(IsBlankText(lk::String(" x")));
  // A backup is needed only if the old label has visible text and differs from the new one by more
  // than letter case.
  EXPECT_TRUE(NeedsBackup(lk::String("txtfile"), lk::String("Acme.Doc")));
  EXPECT_FALSE(NeedsBackup(lk::String("ACME.doc"), lk::String("Acme.Doc")));
  EXPECT_FALSE(NeedsBackup(lk::String("  "), lk::String("Acme.Doc")));
  EXPECT_TRUE(DottedExtension(lk::String("acme")) == ".acme");
  EXPECT_TRUE(DottedExtension(lk::String(".acme")) == ".acme");
  // A label counts as free when it is empty or starts with "!".
  EXPECT_TRUE(IsFreeLabel(lk::String("")));
  EXPECT_TRUE(IsFreeLabel(lk::String("!doc.type")));
  EXPECT_FALSE(IsFreeLabel(lk::String("doc.type")));
}

TEST(AssociationRulesTest, RowsRoundTrip) {
  // The three parts are joined by "~!~" and the row ends with a line end. Parsing has to undo
  // exactly this.
  const lk::String row = AssociationRow(lk::String(".acme"), lk::String("Acme.Doc"), lk::String("open"));
  EXPECT_TRUE(row == ".acme~!~Acme.Doc~!~open\r\n");
  AssociationRowParts parts;
  ASSERT_TRUE(ParseAssociationRow(row, parts));
  EXPECT_TRUE(parts.Extension == ".acme" && parts.Label == "Acme.Doc" && parts.Verb == "open");
  EXPECT_FALSE(parts.Joined);
  // A joined row marks its label with "!".
  const lk::String joined = AssociationRow(lk::String(".acme"), lk::String("Other.Doc"), lk::String("view"), true);
  EXPECT_TRUE(joined == ".acme~!~!Other.Doc~!~view\r\n");
  ASSERT_TRUE(ParseAssociationRow(joined, parts));
  EXPECT_TRUE(parts.Joined && parts.Label == "Other.Doc");
  // The label here is only the "!" marker, so nothing is left once it is taken off and the row is
  // refused. The next two rows fail on a blank verb and on a missing one.
  EXPECT_FALSE(ParseAssociationRow(lk::String(".acme~!~!~!~view\r\n"), parts));
  EXPECT_FALSE(ParseAssociationRow(lk::String(".acme~!~Acme.Doc~!~ \r\n"), parts));
  EXPECT_FALSE(ParseAssociationRow(lk::String(".acme~!~Acme.Doc"), parts));
}

TEST(ShortcutRulesTest, LinkTexts) {
  // The extension is added only if it is not there yet, in any letter case.
  EXPECT_TRUE(LinkFileName(lk::String("C:\\Menu\\Viewer")) == "C:\\Menu\\Viewer.LNK");
  EXPECT_TRUE(LinkFileName(lk::String("C:\\Menu\\Viewer.lnk")) == "C:\\Menu\\Viewer.lnk");
  // Outer blanks and the closing backslash go, except at a drive root. "C:" even gains one,
  // because on Windows a bare drive means the current folder of that drive.
  EXPECT_TRUE(LinkWorkingFolder(lk::String("  C:\\Acme\\ ")) == "C:\\Acme");
  EXPECT_TRUE(LinkWorkingFolder(lk::String("C:\\")) == "C:\\");
  EXPECT_TRUE(LinkWorkingFolder(lk::String("C:")) == "C:\\");
  // The number is left out only for 1 with the flag set; 2 is written even then.
  EXPECT_TRUE(TextFileName("readme", 1, true) == "readme.txt");
  EXPECT_TRUE(TextFileName("readme", 1, false) == "readme1.txt");
  EXPECT_TRUE(TextFileName("eula", 2, true) == "eula2.txt");
}

TEST(ShortcutRulesTest, TargetInsideArguments) {
  // A leading "~" followed by a quoted path replaces the target. Doubled quotes inside stand for
  // one, and what follows the closing quote becomes the new arguments, trimmed at both ends.
  lk::String arguments("~\"C:\\Prog \"\"x\"\"\\run.exe\"  /x \t");
  lk::String target("C:\\old.exe");
  ASSERT_TRUE(TakeTargetFromArguments(arguments, target));
  EXPECT_TRUE(target == "C:\\Prog \"x\"\\run.exe");
  EXPECT_TRUE(arguments == "/x");
  lk::String plain("/y");
  EXPECT_FALSE(TakeTargetFromArguments(plain, target));
  lk::String open("~\"C:\\never closed");
  EXPECT_FALSE(TakeTargetFromArguments(open, target));
  // On failure the arguments stay as they were, since the quote is searched for before anything is
  // cut off.
  EXPECT_TRUE(open == "~\"C:\\never closed");
}

}  // namespace
}  // namespace sea
