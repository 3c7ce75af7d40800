/*
 * Exercises the binary form of SetupConfig, a fixed sequence of rows that WriteConfigRows produces
 * and ReadConfigRows takes apart. Most tests write the configuration from FullConfig(), then alter
 * either the configuration or the bytes and check the result. The reader answers with a kCorrupt
 * code, the writer with false and an error text. The reader also calls an optional hook with each
 * row and the offset where it ends; OffsetOfRow builds on that to find the place to patch, so no
 * offsets are fixed in the tests.
 */
#include "installer/ConfigRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "installer/OptionBits.h"
#include "installer/PayloadFormat.h"

namespace sea {
namespace {

// A configuration in which every field differs from its default, so a
// field that is skipped or read in the wrong order shows up.
SetupConfig FullConfig() {
  SetupConfig c;
  // The upper 32 bits are filled as well, so a reader or writer that handled only half of the
  // value would be noticed. The two named flags also bring in the rows for the master names and
  // the uninstaller icon.
  c.ProductFlags = FlagMask(kAddOnProduct) | FlagMask(kUninstaller) | (uint64_t{0x12345678} << 32);
  c.ProductFlags2 = 0xA5A5;
  c.AutomaticSetting = 2;
  c.TaskbarText = "Taskbar";
  c.DisplayTitle = "Title";
  c.TitleSize = 28.5;
  c.ProgressPosition = 7;
  c.StepDelay = 9999;
  c.ShortcutMode = 1;
  c.UninstallerStamp = {2024, 5, 6, 7, 8, 9};
  c.Publisher = "Pub";
  c.ProductName = "Prod";
  c.Description = "Desc";
  c.Bitness = 1;
  c.SharedInAppData = 1;
  c.SharedPath = "Shared";
  c.ProductStartMenu = "Menu";
  c.DisplayVersion = "1.2.3";
  c.DefaultDir = "<os>\\Dir";
  c.ProductRegistry = "Software\\Pub";
  c.Registry2Text = "reg2";
  c.BitmapSize = 100;
  c.StretchMode = 3;
  // The length is passed because a plain literal would end at its zero byte. Licence texts may
  // contain zeros, unlike texts such as Publisher, which the writer refuses with one inside.
  c.LicenceTexts = {"L1", lk::String("L\0two", 5)};
  c.ReadmeTexts = {"R1"};
  c.UninstallSubdir = "uninst";
  c.UninstallerName = "uninstall.exe";
  c.UninstallKey = "Key";
  c.LegacyDirValue = "Legacy";
  c.BannerText = "Banner";
  c.DialogImageFrame = 2;
  c.TitleColor = 0x112233;
  c.TitleShadow = 1;
  c.TitlePosition = 2;
  c.TitleFont = "Arial";
  c.TopColor = 0x10;
  c.BottomColor = 0x20;
  c.Bitmap = lk::String("BM\0\1", 4);
  c.BitmapTPI = 5;
  c.CopyrightPos = 3;
  c.CopyrightColor = 0xFF;
  c.CopyrightSize = 9.25;
  c.CopyrightText = "(c)";
  c.CopyrightFont = "Tahoma";
  c.MasterKey = "MK";
  c.MasterName = "MN";
  c.DesktopFolderText = "Desk";
  c.DesktopFolderIcon = lk::String("\0\0\1\0", 4);
  c.PreInstallBatch = "b1";
  c.PostInstallBatch = "b2";
  c.InstallExitBatch = "b3";
  c.UninstallBatch1 = "u1";
  c.UninstallBatch2 = "u2";
  c.UpgradeBatch = "up";
  c.ReinstallBatch = "re";
  // Each byte gets a different value, so a shift by one position inside the array shows up.
  for (size_t i = 0; i < c.DateValue.size(); ++i) c.DateValue[i] = static_cast<uint8_t>(i + 1);
  c.ExcludedSystems = 4096;
  c.ExternalArchive = 1;
  c.AdminRequirement = 2;
  c.OpenAfterInstall = "open";
  c.RunAfterInstall = "run";
  c.OpenAfterInstall2 = "open2";
  c.OutcomeNotifyURLs = {"n1", "n2", "n3", "n4"};
  c.NotifyURL = "http://x/%version%";
  c.MinUpgradeVersion = "1.0";
  c.Password = "pw";
  c.MustUninstallBelow = "0.9";
  c.FirewallText = "fw";
  c.Pages = {1, 2, 2, 3, 4, 5, 6, 7, 8};
  c.UninstallerIcon = "ICO";
  c.ConditionalDeletions = {{"a.txt", 1, "2020", 4}, {"b.*", 5, "100", 8}};
  FileAssociation a;
  a.Kind = 1;
  a.Extension = ".abc";
  a.Label = "Abc.File";
  a.Description = "d";
  a.Verb = "open";
  a.VerbText = "&Open";
  a.Command = "\"%InstallDir%\\a.exe\" \"%1\"";
  a.Language = "English";
  a.Icon = "a.ico";
  c.Associations = {a};
  ConfigShortcut s;
  s.Texts = {"t1", "t2", "t3", "t4", "t5"};
  s.Byte1 = 1;
  s.Byte2 = 2;
  s.Byte3 = 3;
  s.Text6 = "t6";
  s.Byte4 = 4;
  s.Byte5 = 5;
  c.Shortcuts = {s, s};
  c.RootShortcutTarget = "root";
  c.RootShortcutName = "rootname";
  c.UninstallValues = {{"HelpLink", 1, "http://help"}};
  c.ApplicationsToClose = {{"Cls", "Win", "Prog", 2, 3}};
  c.LanguageNames = {"Deutsch", "English"};
  c.Messages.clear();
  // The table is flat, with all languages of one message side by side: message m in language l is
  // element m * 2 + l. Message(2, 1) is therefore element 5, "m2 l1". The number of elements must
  // be a multiple of the number of languages.
  for (int m = 0; m < 3; ++m)
    for (int l = 0; l < 2; ++l) c.Messages.push_back(lk::String::Formatted("m%d l%d", m, l));
  return c;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a refused
// write the test goes on with whatever is in the block, so look at this failure first.
lk::String Write(const SetupConfig& c) {
  lk::String block, error;
  EXPECT_TRUE(WriteConfigRows(c, block, error)) << error.c_str();
  return block;
}

int Read(const lk::String& block, SetupConfig& out) {
  return ReadConfigRows(block.Bytes(), block.Length(), out);
}

// Offset at which the named row starts in a good block.
int32_t OffsetOfRow(const lk::String& block, const char* name) {
  // The hook is told only where a row ends, so a row's start is the end of the row before it, or 0
  // for the first. The result is -1 when the name does not occur or reading stops before reaching
  // it.
  struct Context {
    const char* Name;
    int32_t Previous = 0;
    int32_t Found = -1;
  } context{name};
  SetupConfig scratch;
  ReadConfigRows(
      block.Bytes(), block.Length(), scratch,
      [](void* ctx, const ConfigRow& row, SetupConfig&, int32_t end) -> int {
        // The lambda must not capture anything, since it is passed as a plain function pointer;
        // its state travels through ctx.
        auto* c = static_cast<Context*>(ctx);
        // Must come before Previous is moved on, otherwise the result would be the end of the row
        // instead of its start. The test on Found keeps the first match.
        if (c->Found < 0 && std::strcmp(row.Name, c->Name) == 0) c->Found = c->Previous;
        c->Previous = end;
        return 0;
      },
      &context);
  return context.Found;
}

TEST(ConfigRows, RoundTripKeepsEveryField) {
  const SetupConfig original = FullConfig();
  const lk::String block = Write(original);
  SetupConfig back;
  ASSERT_EQ(Read(block, back), kCorruptNone);
  // Writing what was read gives the same bytes: no field is lost or moved.
  EXPECT_TRUE(Write(back) == block);
  EXPECT_EQ(back.ProductFlags, original.ProductFlags);
  EXPECT_EQ(back.TitleSize, 28.5);
  EXPECT_EQ(back.UninstallerStamp, original.UninstallerStamp);
  EXPECT_TRUE(back.LicenceTexts[1] == lk::String("L\0two", 5));
  EXPECT_TRUE(back.MasterName == "MN");
  EXPECT_EQ(back.CopyrightSize, 9.25);
  EXPECT_EQ(back.DateValue, original.DateValue);
  EXPECT_EQ(back.Pages, original.Pages);
  ASSERT_EQ(back.Associations.size(), 1u);
  EXPECT_TRUE(back.Associations[0].Icon == "a.ico");
  ASSERT_EQ(back.Shortcuts.size(), 2u);
  EXPECT_EQ(back.Shortcuts[1].Byte5, 5);
  EXPECT_TRUE(back.ApplicationsToClose[0].ProgramName == "Prog");
  // FullConfig() sets neither the counts, the default language nor the end marker. They come from
  // the lists during writing and reading: six messages over two languages make a MessageCount of
  // 3, and "English" at index 1 becomes the default.
  EXPECT_EQ(back.LanguageCount, 2);
  EXPECT_EQ(back.MessageCount, 3);
  EXPECT_TRUE(back.Message(2, 1) == "m2 l1");
  EXPECT_EQ(back.DefaultLanguage, 1);
  EXPECT_EQ(back.EndMarker, kConfigEndMarker);
}

// Compares two blocks that differ only in the switches. A row that is switched off must leave no
// trace, neither an empty text nor a zero length, because the reader does not expect one there.
TEST(ConfigRows, ConditionalRowsFollowTheirSwitches) {
  SetupConfig c = FullConfig();
  c.CopyrightPos = 0;
  c.ProductFlags &= ~(FlagMask(kAddOnProduct) | FlagMask(kUninstaller));
  const lk::String without = Write(c);
  SetupConfig back;
  ASSERT_EQ(Read(without, back), kCorruptNone);
  EXPECT_TRUE(back.CopyrightText.IsEmpty());
  EXPECT_TRUE(back.CopyrightFont.IsEmpty());
  EXPECT_TRUE(back.MasterKey.IsEmpty());
  EXPECT_TRUE(back.UninstallerIcon.IsEmpty());
  // The absent rows take exactly their bytes out of the block.
  const int32_t copyright = 4 + 8 + 4 + 7;  // colour, size, "(c)", "Tahoma"
  // "MK" and "MN", each two letters and a closing zero.
  const int32_t master = 3 + 3;
  // Four bytes of length, then the three bytes of "ICO".
  const int32_t icon = 4 + 3;
  // 23 + 6 + 7 = 36 bytes in all.
  EXPECT_EQ(Write(FullConfig()).Length() - without.Length(), copyright + master + icon);
}

TEST(ConfigRows, EmptyBitmapReadsNoPaletteIndex) {
  SetupConfig c = FullConfig();
  // BitmapTPI is still 5 in the configuration, but the index is stored only behind a bitmap with
  // data, so the reader leaves it at -1.
  c.Bitmap.Clear();
  SetupConfig back;
  ASSERT_EQ(Read(Write(c), back), kCorruptNone);
  EXPECT_TRUE(back.Bitmap.IsEmpty());
  EXPECT_EQ(back.BitmapTPI, -1);
}

// With no English in the list the first language, index 0, is the fallback. The third case tells
// the last match from the first: a search that stopped early would give 0 instead of 2.
TEST(ConfigRows, DefaultLanguageIsTheLastEnglish) {
  struct Case {
    std::vector<lk::String> Names;
    int32_t Expected;
  } cases[] = {
      {{"Deutsch", "Français"}, 0},
      {{"Deutsch", "English"}, 1},
      {{"English", "Deutsch", "English"}, 2},
      {{"english"}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindDefaultLanguage(c.Names), c.Expected);
}

// The range checks, provoked by patching one row of a good block.
TEST(ConfigRows, RangeChecksRaiseTheirCodes) {
  // Numbers are stored with the low byte first: {0x0F, 0x27} is 0x270F, or 9,999, and {0xE9, 0x03}
  // is 1,001. Four FF bytes read as -1, which shows that a count needs a lower bound as well as an
  // upper one. The patches overwrite bytes without changing the block's length.
  struct Case {
    const char* Row;
    std::vector<uint8_t> Bytes;  // written at the row's start
    int Expected;                // 0: accepted (the block stays good)
  } cases[] = {
      {"StepDelay", {0x0F, 0x27}, kCorruptNone},               // 9,999
      {"StepDelay", {0x10, 0x27}, kCorruptStepDelay},          // 10,000
      {"BitmapSize", {0, 0, 0, 0}, kCorruptNone},
      {"BitmapSize", {0xFF, 0xFF, 0xFF, 0xFF}, kCorruptBitmapSize},  // -1
      {"BitmapSize", {101, 0, 0, 0}, kCorruptBitmapSize},
      {"LicenceTexts", {21, 0, 0, 0}, kCorruptLicenceCount},
      {"LicenceTexts", {0xFF, 0xFF, 0xFF, 0xFF}, kCorruptLicenceCount},
      {"ReadmeTexts", {21, 0, 0, 0}, kCorruptReadmeCount},
      {"Associations", {0xE9, 0x03, 0, 0}, kCorruptAssociationCount},  // 1,001
      {"Associations", {0xFF, 0xFF, 0xFF, 0xFF}, kCorruptAssociationCount},
      {"Shortcuts", {0xE9, 0x03, 0, 0}, kCorruptShortcutCount},
      {"UninstallValues", {0xE9, 0x03, 0, 0}, kCorruptUninstallValueCount},
      {"LanguageCount", {0}, kCorruptLanguageCount},
      {"LanguageCount", {201}, kCorruptLanguageCount},
      {"MessageCount", {0, 0, 0, 0}, kCorruptMessageCount},
      {"MessageCount", {0x11, 0x27, 0, 0}, kCorruptMessageCount},  // 10,001
      {"EndMarker", {0x97, 0x2B, 0xE8, 0xD4}, kCorruptEndMarker},
  };
  const lk::String good = Write(FullConfig());
  for (const Case& c : cases) {
    // A new copy for each case, so that an earlier patch cannot cause the code a later case
    // expects.
    lk::String block = good;
    const int32_t at = OffsetOfRow(good, c.Row);
    // An unknown row name gives -1, and patching would then start before the block.
    ASSERT_GE(at, 0) << c.Row;
    for (size_t i = 0; i < c.Bytes.size(); ++i) block.SetAt(at + static_cast<int32_t>(i), c.Bytes[i]);
    SetupConfig back;
    EXPECT_EQ(Read(block, back), c.Expected) << c.Row << " at " << at;
  }
}

TEST(ConfigRows, TwoHundredLanguagesAreAccepted) {
  SetupConfig c = FullConfig();
  c.LanguageNames.assign(200, lk::String("L"));
  // One message in 200 languages; the table must match the new language count or the writer
  // refuses it. None of the names is "English", hence default language 0.
  c.Messages.assign(200, lk::String("m"));
  SetupConfig back;
  ASSERT_EQ(Read(Write(c), back), kCorruptNone);
  EXPECT_EQ(back.LanguageCount, 200);
  EXPECT_EQ(back.DefaultLanguage, 0);
}

TEST(ConfigRows, RepeatedListsStopAtTheirLimits) {
  // 1,001 deletions are accepted, 1,002 are code 38; 1,000 applications to
  // close are accepted, 1,001 are code 41. The writer refuses the longer
  // lists, so they are spliced in by hand.
  struct Case {
    // A deletion record is a text, a byte, a text and a byte: "p\\0\\1v\\0\\2" is 6 bytes. A close
    // record is three texts and two bytes, 8 in all.
    const char* Row;
    int Records;
    lk::String Record;
    const char* End;
    int Expected;
  } cases[] = {
      {"ConditionalDeletions", 1001, lk::String("p\0\1v\0\2", 6), kDeletionListEnd, kCorruptNone},
      {"ConditionalDeletions", 1002, lk::String("p\0\1v\0\2", 6), kDeletionListEnd, kCorruptDeletionCount},
      {"ApplicationsToClose", 1000, lk::String("c\0t\0p\0\1\2", 8), kCloseListEnd, kCorruptNone},
      {"ApplicationsToClose", 1001, lk::String("c\0t\0p\0\1\2", 8), kCloseListEnd, kCorruptCloseCount},
  };
  SetupConfig c = FullConfig();
  // With both lists empty, each of these rows consists of its end text alone. Records inserted at
  // the row's start therefore stand in front of that end text and form a well-formed list.
  c.ConditionalDeletions.clear();
  c.ApplicationsToClose.clear();
  const lk::String good = Write(c);
  for (const Case& k : cases) {
    const int32_t at = OffsetOfRow(good, k.Row);
    lk::String list;
    for (int i = 0; i < k.Records; ++i) list.Append(k.Record);
    lk::String block = good;
    block.Insert(at, list.Data(), list.Length());
    SetupConfig back;
    EXPECT_EQ(Read(block, back), k.Expected) << k.Row << " " << k.Records;
  }
}

TEST(ConfigRows, TruncatedBlocksNeverPass) {
  SetupConfig full = FullConfig();
  full.CrashReportURL = "http://example.com/formmail.php";
  const lk::String good = Write(full);
  // Where the end marker ends: the engine's own rows follow it.
  int32_t markerEnd = -1;
  SetupConfig probe;
  ReadConfigRows(
      good.Bytes(), good.Length(), probe,
      [](void* ctx, const ConfigRow& row, SetupConfig&, int32_t position) -> int {
        // The hook receives the offset just behind the row, so for row 65 this is the length of a
        // block that ends with the marker.
        if (row.Number == 65) *static_cast<int32_t*>(ctx) = position;
        return 0;
      },
      &markerEnd);
  ASSERT_GT(markerEnd, 0);
  // Tries every shorter length, so the cut falls between rows as well as inside numbers, texts and
  // lists.
  for (int32_t length = 0; length < markerEnd; ++length) {
    SetupConfig back;
    EXPECT_NE(ReadConfigRows(good.Bytes(), length, back), kCorruptNone) << length;
  }
  // A block that ends at the marker (an older builder's) reads the engine's
  // settings as empty.
  SetupConfig older;
  EXPECT_EQ(ReadConfigRows(good.Bytes(), markerEnd, older), kCorruptNone);
  EXPECT_TRUE(older.CrashReportURL.IsEmpty());
  SetupConfig whole;
  EXPECT_EQ(ReadConfigRows(good.Bytes(), good.Length(), whole), kCorruptNone);
  EXPECT_STREQ(whole.CrashReportURL.c_str(), "http://example.com/formmail.php");
}

TEST(ConfigRows, HookSeesRowsInOrderAndCanStop) {
  const lk::String good = Write(FullConfig());
  struct Context {
    std::vector<std::string> Seen;
  } context;
  SetupConfig back;
  const int code = ReadConfigRows(
      good.Bytes(), good.Length(), back,
      [](void* ctx, const ConfigRow& row, SetupConfig&, int32_t) -> int {
        static_cast<Context*>(ctx)->Seen.push_back(row.Name);
        // A result other than 0 stops the reader and becomes its own return value. Row 7 has been
        // seen by then, which is why seven names are recorded.
        return row.Number == 7 ? kCorruptConfigChecksum : 0;
      },
      &context);
  EXPECT_EQ(code, kCorruptConfigChecksum);
  ASSERT_EQ(context.Seen.size(), 7u);
  EXPECT_EQ(context.Seen.front(), "ProductFlags");
  EXPECT_EQ(context.Seen.back(), "ProgressPosition");
  // The block holds 9,999 for this row, so the 0 can only be the untouched default.
  EXPECT_EQ(back.StepDelay, 0);  // row 8 was never read
}

// Each case breaks one rule in an otherwise writable configuration. Texts end at a zero, so
// "a\\0b" would read back as "a" and shift everything behind it. A record whose first text equals
// the list's end text would end the list early. Removing one message leaves five, which two
// languages cannot share evenly.
TEST(ConfigRows, WriterRefusesBlocksThatWouldNotReadBack) {
  struct Case {
    const char* What;
    void (*Break)(SetupConfig&);
  } cases[] = {
      {"zero byte in a text", [](SetupConfig& c) { c.Publisher = lk::String("a\0b", 3); }},
      {"deletion named like the end", [](SetupConfig& c) { c.ConditionalDeletions[0].Path = kDeletionListEnd; }},
      {"window class named like the end", [](SetupConfig& c) { c.ApplicationsToClose[0].WindowClass = kCloseListEnd; }},
      {"21 licence texts", [](SetupConfig& c) { c.LicenceTexts.assign(21, lk::String("x")); }},
      {"1,001 associations", [](SetupConfig& c) { c.Associations.resize(1001); }},
      {"no language", [](SetupConfig& c) { c.LanguageNames.clear(); }},
      {"ragged message table", [](SetupConfig& c) { c.Messages.pop_back(); }},
      {"step delay 10,000", [](SetupConfig& c) { c.StepDelay = 10000; }},
      {"bitmap size 101", [](SetupConfig& c) { c.BitmapSize = 101; }},
  };
  for (const Case& k : cases) {
    SetupConfig c = FullConfig();
    k.Break(c);
    lk::String block, error;
    EXPECT_FALSE(WriteConfigRows(c, block, error)) << k.What;
    EXPECT_FALSE(error.IsEmpty()) << k.What;
  }
}

TEST(ConfigRows, RowLabelsNameTheCopyrightGroup) {
  int32_t count = 0;
  const ConfigRow* rows = ConfigRows(count);
  std::vector<std::string> labels;
  // Five rows share the number 39, so the number alone does not identify a row; the label adds a
  // letter from the second one on.
  for (int32_t i = 0; i < count; ++i)
    if (rows[i].Number == 39) labels.push_back(RowLabel(rows[i]).c_str());
  EXPECT_EQ(labels, (std::vector<std::string>{"39", "39a", "39b", "39c", "39d"}));
  // The end marker closes the published rows; only the engine's own
  // settings (row 66) follow it.
  int32_t marker = 0;
  while (marker < count && rows[marker].Number != 65) ++marker;
  ASSERT_LT(marker, count);
  for (int32_t i = marker + 1; i < count; ++i) EXPECT_EQ(rows[i].Number, 66);
}

}  // namespace
}  // namespace sea
