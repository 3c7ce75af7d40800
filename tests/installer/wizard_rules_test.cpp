/*
 * Pins down the decisions behind the setup wizard's pages by calling each rule directly with plain
 * values, without creating a window. The cases cover dialog templates and layout, disk space,
 * version and language choices, window matching, and the text a page shows. They share no mutable
 * state, so they can run in any order. The text cases go through two small helpers, one that
 * builds byte strings with zeros inside and one that turns the wide result into comparable UTF-16
 * units.
 */
#include "installer/WizardRules.h"

#include <gtest/gtest.h>

#include <string>

namespace sea {
namespace {

TEST(WizardRules, PageTemplatesByVariant) {
  // The variant number is not the template's suffix: 0 gives LicenseDlg2 and 1 the name without a
  // digit.
  EXPECT_STREQ("LicenseDlg2", PageTemplateName(PageKind::kLicence, 0));
  EXPECT_STREQ("LicenseDlg", PageTemplateName(PageKind::kLicence, 1));
  EXPECT_STREQ("LicenseDlg3", PageTemplateName(PageKind::kLicence, 2));
  EXPECT_STREQ("LicenseDlg3", PageTemplateName(PageKind::kLicence, 7));  // any other value: banner
  EXPECT_STREQ("GreetingDlg", PageTemplateName(PageKind::kGreeting, 0));  // no plain greeting
  EXPECT_STREQ("EnterPassword", PageTemplateName(PageKind::kPassword, 2));
  PageSettings pages;
  pages.DialogStyle = 2;
  pages.SummaryPage = 1;
  EXPECT_EQ(2, PageVariant(PageKind::kLanguage, pages));
  // The finish page follows SummaryPage, not DialogStyle, hence 1 here while the language page
  // gets 2.
  EXPECT_EQ(1, PageVariant(PageKind::kFinish, pages));
  pages.DialogStyle = 1;
  EXPECT_EQ(1, PageVariant(PageKind::kGreeting, pages));
}

// A backslash separates levels, so a leading or doubled one, which would leave a level without a
// name, is refused. The semicolon is refused although Windows allows it in file names.
TEST(WizardRules, StartMenuFolderCharacters) {
  const struct {
    const char* folder;
    bool allowed;
  } cases[] = {
      {"Vendor\\Tool", true}, {"", true},          {"Tool 2.0", true},      {"\\Tool", false},
      {"Vendor\\\\Tool", false}, {"A/B", false},   {"A\"B", false},         {"A<B", false},
      {"A>B", false},         {"A|B", false},      {"A*B", false},          {"A?B", false},
      {"A:B", false},         {"A;B", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.allowed, StartMenuFolderAllowed(c.folder)) << c.folder;
}

TEST(WizardRules, RequiredSpaceRoundsEachEntryToClusters) {
  EXPECT_EQ(0, RoundToCluster(0, 4096));
  EXPECT_EQ(4096, RoundToCluster(1, 4096));
  EXPECT_EQ(4096, RoundToCluster(4096, 4096));
  EXPECT_EQ(8192, RoundToCluster(4097, 0));  // unknown cluster size: 4,096
  // The first two amounts are added unrounded. With 512-byte clusters the entries 1, 1000 and 0
  // take 512, 1024 and 0 bytes.
  EXPECT_EQ(100 + 5000 + 512 + 1024 + 0, RequiredSpace(100, 5000, {1, 1000, 0}, 512));
  // Three entries of 1 GiB make 3,221,225,472 bytes, more than a signed 32-bit sum can hold.
  EXPECT_EQ(0x40000000LL * 3, RequiredSpace(0, 0, {0x40000000, 0x40000000, 0x40000000}, 4096));
}

// The arguments are the variant, the number of boxes and the box's index from zero. Each missing
// box moves the start down by half a step, which keeps the plain stack centred: four boxes stand
// at 32 to 74, and a single one at 53, their middle.
TEST(WizardRules, FinishCheckBoxesStackFourteenUnitsApart) {
  // Plain: the first box starts at 32 + (4 - n) * 7.
  EXPECT_EQ(32 + 3 * 7, FinishCheckBoxPlace(0, 1, 0).Top);
  EXPECT_EQ(32, FinishCheckBoxPlace(0, 4, 0).Top);
  EXPECT_EQ(32 + 3 * 14, FinishCheckBoxPlace(0, 4, 3).Top);
  EXPECT_EQ(4, FinishCheckBoxPlace(0, 4, 3).Left);
  const CheckBoxPlace side = FinishCheckBoxPlace(1, 2, 1);
  EXPECT_EQ(102, side.Left);
  EXPECT_EQ(66, side.Top);
  // The right edge stays at 275 whatever the left one is, so the width is 173 here and 255 for the
  // banner variant.
  EXPECT_EQ(275, side.Left + side.Width);
  EXPECT_EQ(9, side.Height);
  const CheckBoxPlace banner = FinishCheckBoxPlace(2, 3, 0);
  EXPECT_EQ(20, banner.Left);
  EXPECT_EQ(78, banner.Top);
  EXPECT_EQ(275, banner.Left + banner.Width);
}

TEST(WizardRules, EarlierInstallationQuestionLine) {
  // 3 is the answer when the flag is off or either version is empty, since nothing can be compared
  // then.
  EXPECT_EQ(3, EarlierQuestionMessage(false, "1.0", "2.0"));
  EXPECT_EQ(3, EarlierQuestionMessage(true, "", "2.0"));
  EXPECT_EQ(3, EarlierQuestionMessage(true, "1.0", ""));
  EXPECT_EQ(4, EarlierQuestionMessage(true, "2.0", "2.0"));
  EXPECT_EQ(5, EarlierQuestionMessage(true, "1.9", "2.0"));
  // Version parts compare as numbers: 10 is above 9, whereas a text comparison would put "2.10"
  // first and give 5.
  EXPECT_EQ(6, EarlierQuestionMessage(true, "2.10", "2.9"));
}

// Both command lines are copied unchanged, while the path arrives bare and is quoted for del. The
// command processor reads a batch file as it runs, so a script that deletes itself must do so in
// its last line.
TEST(WizardRules, MustUninstallBatchHasThreeLines) {
  const lk::String batch =
      MustUninstallBatch("\"C:\\App\\Uninstall.exe\" /u:\"App\"", "\"D:\\setup.exe\" /d:\"C:\\X\"", "C:\\Temp\\utrri.bat");
  EXPECT_STREQ("\"C:\\App\\Uninstall.exe\" /u:\"App\"\r\n\"D:\\setup.exe\" /d:\"C:\\X\"\r\ndel \"C:\\Temp\\utrri.bat\"\r\n",
               batch.c_str());
}

TEST(WizardRules, ApplicationCloseRecordsMatchWindows) {
  auto record = [](const char* cls, const char* title, uint8_t flags = 1) {
    ApplicationToClose r;
    r.WindowClass = cls;
    r.WindowTitle = title;
    r.Flags = flags;
    return r;
  };
  // An empty field sets no condition, so the class alone decides here.
  EXPECT_TRUE(CloseRecordMatches(record("Notepad", ""), "Notepad", "Untitled - Notepad"));
  EXPECT_FALSE(CloseRecordMatches(record("notepad", ""), "Notepad", "x"));  // letter case counts
  EXPECT_TRUE(CloseRecordMatches(record("", "*Notepad"), "Notepad", "Untitled - Notepad"));
  EXPECT_FALSE(CloseRecordMatches(record("", "Notepad"), "Notepad", "Untitled - Notepad"));
  // A leading star means "contains", not "ends with": "Untitled" stands at the start of the title.
  // With both fields filled, both must match.
  EXPECT_TRUE(CloseRecordMatches(record("*pad", "*Untitled"), "Notepad", "Untitled - Notepad"));
  EXPECT_FALSE(CloseRecordMatches(record("*pad", "*Saved"), "Notepad", "Untitled - Notepad"));
  EXPECT_FALSE(CloseRecordMatches(record("", ""), "Notepad", "Untitled"));  // both empty: nothing
  EXPECT_FALSE(CloseRecordMatches(record("Notepad", "", 2), "Notepad", "x"));  // not for installing
}

TEST(WizardRules, PreselectedLanguage) {
  // The literal is split because the "a" of "ais" would otherwise be read as another digit of the
  // hex escape.
  const std::vector<lk::String> names = {"English", "Deutsch", "Fran\xc3\xa7" "ais"};
  // The listed name only has to begin the longer system name.
  EXPECT_EQ(1, PreselectedLanguage(names, "Deutsch (Deutschland)"));
  EXPECT_EQ(1, PreselectedLanguage(names, "deutsch"));
  EXPECT_EQ(0, PreselectedLanguage(names, "Italiano"));
  EXPECT_EQ(0, PreselectedLanguage(names, ""));
  EXPECT_EQ(2, PreselectedLanguage({"Deutsch", "Nederlands", "English"}, "English (United States)") + 0);
  EXPECT_EQ(0, PreselectedLanguage({"Deutsch", "Nederlands"}, "Italiano"));
}

lk::String Bytes(const std::string& bytes) { return lk::String(bytes.data(), static_cast<int32_t>(bytes.size())); }

// Copies by count, so a zero unit left in the result would fail the comparison instead of ending
// it unseen.
std::u16string Units(const lk::String& wide) {
  return std::u16string(reinterpret_cast<const char16_t*>(wide.Wide()), static_cast<size_t>(wide.WideLength()));
}

TEST(WizardRules, PageTextsAreReadOnlyAsFarAsTheyAreValid) {
  EXPECT_EQ(u"Ab", Units(PageTextAsWide(Bytes(std::string("\xff\xfe" "A\0b\0", 6)), nullptr)));
  // An odd last byte, a lone low surrogate and a zero unit each end the text.
  EXPECT_EQ(u"A", Units(PageTextAsWide(Bytes(std::string("\xff\xfe" "A\0b", 5)), nullptr)));
  // The bytes 00 DC are the unit 0xDC00, a low half with nothing before it, so the "b" behind it
  // is not reached.
  EXPECT_EQ(u"A", Units(PageTextAsWide(Bytes(std::string("\xff\xfe" "A\0\x00\xdc" "b\0", 8)), nullptr)));
  EXPECT_EQ(u"A", Units(PageTextAsWide(Bytes(std::string("\xff\xfe" "A\0\0\0b\0", 8)), nullptr)));
  // A high surrogate needs its low half.
  EXPECT_EQ(u"A", Units(PageTextAsWide(Bytes(std::string("\xff\xfe" "A\0\x00\xd8", 6)), nullptr)));
  // The units D83D and DE00 are a complete pair: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  EXPECT_EQ(u"A\U0001F600", Units(PageTextAsWide(Bytes(std::string("\xff\xfe" "A\0\x3d\xd8\x00\xde", 8)), nullptr)));
  // UTF-8 with its mark, cut at the first invalid or cut-off sequence.
  EXPECT_EQ(u"\u00e9t\u00e9", Units(PageTextAsWide(Bytes("\xef\xbb\xbf\xc3\xa9t\xc3\xa9"), nullptr)));
  EXPECT_EQ(u"a", Units(PageTextAsWide(Bytes("\xef\xbb\xbf" "a\xc3"), nullptr)));
  // C0 80 is an overlong form of zero, which UTF-8 forbids, so the text ends before the "z".
  EXPECT_EQ(u"a", Units(PageTextAsWide(Bytes("\xef\xbb\xbf" "a\xc0\x80z"), nullptr)));
  // Anything else is widened.
  EXPECT_EQ(u"abc", Units(PageTextAsWide(Bytes("abc"), nullptr)));
}

TEST(WizardRules, WideLineEndsBecomeCrLf) {
  // LF CR between "d" and "e" counts as one line end, like CR LF, while the two LFs after "e" stay
  // two and keep the blank line.
  const lk::String wide = lk::String("a\nb\rc\r\nd\n\re\n\nf").Widened();
  EXPECT_EQ(u"a\r\nb\r\nc\r\nd\r\ne\r\n\r\nf", Units(NormaliseWideLineEnds(wide)));
}

}  // namespace
}  // namespace sea
