/*
 * Takes the uninstall data through its text form and back: one builder fills a content object, and
 * the tests compose it, parse the text and compare the two. Other tests give the parser
 * hand-written text to pin down what it trims, drops or refuses, and a table covers the CSV rows
 * on their own. The last test goes through record lists that outlive a single call, so it clears
 * them before filling, before reading back and at the end.
 */
#include "installer/UninstallData.h"

#include <gtest/gtest.h>

namespace sea {
namespace {

// Both filtered lists hold a pair: one record meant for the uninstaller and a copy with only
// install flags. A round trip can then tell filtering from plain copying. The commas in the
// program name and the log path force quoted fields.
UninstallDataContent SampleContent() {
  UninstallDataContent content;
  content.FileList = "C:\\App\\a.txt\r\n~C:\\App\\Sub\r\n";
  // Messages are indexed by their number, so the size has to exceed the highest index assigned
  // below, 58.
  content.Messages.resize(102);
  content.Messages[10] = "Failures:\r\n%s";
  content.Messages[53] = "Remove it?";
  content.Messages[58] = "Failed to delete";
  content.BannerText = "Banner";
  ApplicationToClose keep;
  keep.WindowClass = "Notepad";
  keep.WindowTitle = "*Untitled";
  keep.ProgramName = "Notepad, the editor";
  keep.Mode = 2;
  keep.Flags = kPassBeforeQuestion | 1;
  ApplicationToClose installOnly = keep;
  installOnly.WindowClass = "InstallOnly";
  installOnly.Flags = 1;
  content.WindowsToClose = {keep, installOnly};
  content.Rows(UninstallSection::kAssociations) = ComposeAssociationRow(".abc", "abcfile", "open");
  content.Rows(UninstallSection::kMsi) = "\"C:\\App\\x.msi\",2\r\n";
  content.Rows(UninstallSection::kRegistry2) = "\\HKLM\\Software\\Test\r\n";
  FileDeletion deletion;
  // The comma would split the row into one field too many if composing did not quote it.
  deletion.Path = "logs\\a,b.log";
  deletion.Condition = 4;
  deletion.Value = "12";
  deletion.Flags = kDeleteAtUninstall | 2;
  FileDeletion installDeletion = deletion;
  // Without kDeleteAtUninstall this copy must not reach the text, so one deletion is expected
  // back, not two.
  installDeletion.Flags = 4;
  content.Deletions = {deletion, installDeletion};
  return content;
}

TEST(UninstallData, RoundTripKeepsEverySection) {
  const UninstallDataContent content = SampleContent();
  const lk::String text = ComposeUninstallData(content);
  const UninstallDataContent back = ParseUninstallData(text);
  EXPECT_STREQ(content.FileList.c_str(), back.FileList.c_str());
  // Index 58 is the highest message set, so at least 59 elements are needed. ASSERT stops here
  // because the indexing below would otherwise run past the end.
  ASSERT_GE(back.Messages.size(), 59u);
  EXPECT_STREQ("Failures:\r\n%s", back.Messages[10].c_str());
  EXPECT_STREQ("Remove it?", back.Messages[53].c_str());
  // Number 15 was never filled in; it comes back as an empty string, not as the text of a
  // neighbouring message.
  EXPECT_STREQ("", back.Messages[15].c_str());
  EXPECT_STREQ("Banner", back.BannerText.c_str());
  ASSERT_EQ(1u, back.WindowsToClose.size());
  EXPECT_STREQ("*Untitled", back.WindowsToClose[0].WindowTitle.c_str());
  EXPECT_STREQ("Notepad, the editor", back.WindowsToClose[0].ProgramName.c_str());
  EXPECT_EQ(2, back.WindowsToClose[0].Mode);
  // The flags do not come back bit for bit: kPassBeforeQuestion | 1 went in, and this row with
  // mode 2 reads back as kPassAfterQuestion. The row ending in 1 in the malformed rows test gives
  // kPassBeforeQuestion.
  EXPECT_EQ(kPassAfterQuestion, back.WindowsToClose[0].Flags);
  EXPECT_STREQ(".abc~!~abcfile~!~open\r\n", back.Rows(UninstallSection::kAssociations).c_str());
  EXPECT_STREQ(content.Rows(UninstallSection::kMsi).c_str(), back.Rows(UninstallSection::kMsi).c_str());
  EXPECT_STREQ(content.Rows(UninstallSection::kRegistry2).c_str(), back.Rows(UninstallSection::kRegistry2).c_str());
  ASSERT_EQ(1u, back.Deletions.size());
  EXPECT_STREQ("logs\\a,b.log", back.Deletions[0].Path.c_str());
  EXPECT_EQ(4, back.Deletions[0].Condition);
  EXPECT_STREQ("12", back.Deletions[0].Value.c_str());
  // Here the extra bit 2 survives beside kDeleteAtUninstall, unlike the bits of a window to close.
  EXPECT_EQ(kDeleteAtUninstall | 2, back.Deletions[0].Flags);
  // The rewrite of what was read is the same file.
  EXPECT_STREQ(text.c_str(), ComposeUninstallData(back).c_str());
}

TEST(UninstallData, LayoutWritesOnlyNonEmptySectionsInOrder) {
  UninstallDataContent content;
  content.Rows(UninstallSection::kRegistry) = "\\HKLM\\Software\\X\\Value\r\n";
  content.Rows(UninstallSection::kFirewall) = "8080;Web;1;0\r\n";
  const lk::String text = ComposeUninstallData(content);
  // With no file list the text starts with the line ends that precede a header. [Strings] is
  // written even though no message was set: each number gets its line, and an empty message leaves
  // an empty line after it.
  EXPECT_TRUE(text.BeginsWith("\r\n\r\n[Strings]\r\n~10\r\n\r\n~15\r\n"));
  const int32_t strings = text.Find("~999\r\n\r\n");
  const int32_t firewall = text.Find("\r\n\r\n[Firewall]\r\n8080;Web;1;0\r\n");
  const int32_t registry = text.Find("\r\n\r\n[Registry]\r\n\\HKLM\\Software\\X\\Value\r\n");
  // Find answers below zero for absent text, so a lost [Firewall] or [Registry] header fails these
  // comparisons as well.
  EXPECT_GT(firewall, strings);
  EXPECT_GT(registry, firewall);
  for (const char* absent : {"[AutoClose]", "[Associations]", "[INF]", "[MSI]", "[Registry2]", "[ConditionalDelete]"})
    EXPECT_LT(text.Find(absent), 0) << absent;
  EXPECT_TRUE(text.EndsWith("Value\r\n"));
}

TEST(UninstallData, StringsRules) {
  // Mixes three line ends, "\n", "\r\n" and "\n\r", which all have to be understood. The numbers 0
  // and 1001 lie outside the accepted range, and the text under them must vanish instead of being
  // added to message 20.
  const lk::String text =
      "C:\\x\n"
      "[Strings]\r\n"
      "~20\r\n"
      "  first line\r\n"
      "second line   \r\n"
      "\r\n"
      "~0\r\n"
      "ignored with ~0\r\n"
      "~1001\r\n"
      "ignored with ~1001\r\n"
      "~1000\r\n"
      "top\r\n"
      "~999\r\n"
      "banner\n\r"
      "[MSI]\r\n"
      "row";
  const UninstallDataContent back = ParseUninstallData(text);
  EXPECT_STREQ("C:\\x\r\n", back.FileList.c_str());
  // The highest accepted number is 1000, which needs 1001 elements; ~1001 must not enlarge the
  // vector.
  ASSERT_EQ(1001u, back.Messages.size());
  // Leading spaces belong to the message, while trailing spaces and the blank line after it are
  // cut. The line break between its two lines stays.
  EXPECT_STREQ("  first line\r\nsecond line", back.Messages[20].c_str());
  EXPECT_STREQ("top", back.Messages[1000].c_str());
  EXPECT_STREQ("", back.Messages[0].c_str());
  EXPECT_STREQ("banner", back.BannerText.c_str());
  // The last line may lack its end.
  EXPECT_STREQ("row\r\n", back.Rows(UninstallSection::kMsi).c_str());
}

TEST(UninstallData, HeaderInsideMessageEndsIt) {
  const UninstallDataContent back = ParseUninstallData("[Strings]\r\n~34\r\nDone\r\n[INF]x\r\n[INF]\r\nC:\\a.inf\r\n");
  // The "[INF]x" line still closes message 34; otherwise it would follow "Done" in the text.
  EXPECT_STREQ("Done", back.Messages[34].c_str());
  // "[INF]x" is not a header, and a [Strings] line that opens no message is skipped.
  EXPECT_STREQ("C:\\a.inf\r\n", back.Rows(UninstallSection::kInf).c_str());
}

TEST(UninstallData, MalformedRowsAreDropped) {
  // Of the associations, .a has an empty third part, .b a blank second and .c just two parts. The
  // first window row is a field short, the second has a letter for its number and the third a
  // field too many. The first deletion is a field short and the second has the condition "z". One
  // row of each section remains.
  const UninstallDataContent back = ParseUninstallData(
      "[Associations]\r\n.a~!~afile~!~\r\n.b~!~ ~!~open\r\n.c~!~cfile\r\n.d~!~dfile~!~edit~!~x\r\n"
      "[AutoClose]\r\nA,B,C\r\nA,B,C,x\r\nA,B,C,0,5\r\nK,T,P,1\r\n"
      "[ConditionalDelete]\r\np,1,v\r\np,z,v,8\r\n\"a\"\"b\",0,,8\r\n");
  // The third part of the last association row keeps what follows it.
  EXPECT_STREQ(".d~!~dfile~!~edit~!~x\r\n", back.Rows(UninstallSection::kAssociations).c_str());
  ASSERT_EQ(1u, back.WindowsToClose.size());
  EXPECT_STREQ("K", back.WindowsToClose[0].WindowClass.c_str());
  EXPECT_EQ(kPassBeforeQuestion, back.WindowsToClose[0].Flags);
  ASSERT_EQ(1u, back.Deletions.size());
  // A doubled quote inside a quoted field stands for one quote. The empty value in the same row is
  // no reason to drop it.
  EXPECT_STREQ("a\"b", back.Deletions[0].Path.c_str());
  const std::vector<FileAssociation> records = ParseAssociationRows(back.Rows(UninstallSection::kAssociations));
  ASSERT_EQ(1u, records.size());
  EXPECT_STREQ(".d", records[0].Extension.c_str());
  EXPECT_STREQ("dfile", records[0].Label.c_str());
  EXPECT_STREQ("edit~!~x", records[0].Verb.c_str());
}

TEST(CsvRow, QuotingRules) {
  // Each pair is a raw field and its written form. Separators, quotes, tabs and outer spaces call
  // for quoting, and so does an apostrophe in front, but not one further inside.
  const char* rows[][2] = {
      {"plain", "plain"},     {"a,b", "\"a,b\""},   {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"tab\there", "\"tab\there\""}, {"a;b", "\"a;b\""}, {"a|b", "\"a|b\""},
      {" lead", "\" lead\""}, {"trail ", "\"trail \""}, {"'quote", "\"'quote\""},
      {"in'side", "in'side"}, {"", ""},
  };
  for (const auto& row : rows) {
    const lk::String composed = ComposeCsvRow({row[0], "x"});
    EXPECT_STREQ((lk::String(row[1]) + ",x\r\n").c_str(), composed.c_str()) << row[0];
    lk::String line = composed;
    // The composed row ends in "\r\n", which the splitter is not meant to see.
    line.RemoveLast(2);
    const std::vector<lk::String> back = SplitCsvRow(line);
    ASSERT_EQ(2u, back.size()) << row[0];
    // Reading trims unquoted white space only; quoted fields keep theirs.
    EXPECT_STREQ(row[0], back[0].c_str());
  }
  // A comma at the end opens one more, empty field: two commas make three fields.
  EXPECT_EQ(3u, SplitCsvRow("a,b,").size());
  EXPECT_STREQ("", SplitCsvRow("a,b,")[2].c_str());
  EXPECT_STREQ("b", SplitCsvRow("a ,  b  ")[1].c_str());
}

TEST(UninstallData, ProcessListsRoundTrip) {
  ClearUninstallRecords();
  EXPECT_TRUE(AddUninstallRecord("C:\\App\\a.txt", UninstallRecordKind::kFile));
  EXPECT_TRUE(AddUninstallRecord("C:\\App\\Data", UninstallRecordKind::kFolder));
  // Folders are compared without regard to case, so this is a duplicate of the one above.
  EXPECT_FALSE(AddUninstallRecord("c:\\app\\DATA", UninstallRecordKind::kFolder));
  // A drive root is refused as a folder to remove.
  EXPECT_FALSE(AddUninstallRecord("C:\\", UninstallRecordKind::kFolder));
  UninstallSectionRows(UninstallSection::kInf) = "C:\\Windows\\INF\\oem1.inf\r\n";
  SetupConfig config;
  config.BannerText = "My banner";
  const lk::String text = ComposeCurrentUninstallData(config);
  ClearUninstallRecords();
  SetupConfig read;
  EXPECT_FALSE(ReadUninstallData("C:\\App\\a.txt\r\n", read));
  // The explicit length of 12 keeps the zero byte: 9 characters of header, 2 of line end and the
  // zero itself. Without it the string would end before the byte that makes the text unacceptable.
  EXPECT_FALSE(ReadUninstallData(lk::String("[Strings]\r\n\0", 12), read));
  ASSERT_TRUE(ReadUninstallData(text, read));
  EXPECT_STREQ("C:\\App\\a.txt\r\n~C:\\App\\Data\r\n", UninstallFileList().c_str());
  // Reading also restores the count: two accepted records, with the duplicate and the root left
  // out.
  EXPECT_EQ(2, UninstallRecordCount());
  EXPECT_STREQ("C:\\Windows\\INF\\oem1.inf\r\n", UninstallSectionRows(UninstallSection::kInf).c_str());
  EXPECT_STREQ("My banner", read.BannerText.c_str());
  ClearUninstallRecords();
}

}  // namespace
}  // namespace sea
