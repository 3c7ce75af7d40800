/*
 * Tables of cases fix when a file to be installed replaces one already at its destination, what is
 * logged, and whether the existing file is recorded for removal. Each row becomes an
 * OverwriteQuestion in Check, goes through DecideOverwrite and is held against all three parts of
 * the answer. The mode bits of the flags are asked first; a file they let through still faces the
 * test of its type, by date for types 1 and 4, by version and then date for types 6 to 9. Rows
 * share nothing but constant stamps, so their order is free. The last test covers the helpers that
 * tidy version texts.
 */
#include "installer/OverwritePolicy.h"

#include <gtest/gtest.h>

namespace sea {
namespace {

// The expected log texts spell this path out again, so a change here must be made in each of them
// too.
constexpr const char* kPath = "C:\\P\\f.dll";

// An hour of -1 marks a stamp without a time, which the decisions treat differently from midnight.
lk::FileStamp Stamp(int y, int mo, int d, int h, int mi, int s) {
  lk::FileStamp stamp;
  stamp.year = y;
  stamp.month = mo;
  stamp.day = d;
  stamp.hour = h;
  stamp.minute = mi;
  stamp.second = s;
  return stamp;
}

// The single digits show how the log pads a stamp: this one prints as 2020/1/02 3:04:05, with the
// day, minute and second padded to two digits but not the month and hour.
const lk::FileStamp kOld = Stamp(2020, 1, 2, 3, 4, 5);
const lk::FileStamp kNew = Stamp(2024, 6, 7, 8, 9, 10);
const lk::FileStamp kNoDate;                          // month 0, hour -1
// The same day as kNew but with no time, so a row using it shows that an incomplete stamp is not
// compared by its day alone.
const lk::FileStamp kDateOnly = Stamp(2024, 6, 7, -1, 0, 0);

// The mode takes bits 2 to 4 of the flags: Mode(3) is 12 and Mode(7) is 0x1C. The permanent flag
// 0x20 is the next bit up and can be joined with any mode.
uint32_t Mode(uint32_t m) { return m << 2; }

// Rows are filled by position, so a new or moved field must be followed in all three tables. A
// false hasStamp with exists true stands for a file whose stamp could not be read; an empty log
// means nothing may be logged.
struct Case {
  const char* what;
  uint32_t type;
  uint32_t flags;
  lk::FileStamp entryStamp;
  const char* entryVersion;
  bool exists;
  bool hasStamp;
  lk::FileStamp existingStamp;
  const char* existingVersion;
  bool write;
  const char* log;
  bool record;
};

// The checks are EXPECTs and carry the row's label, so one wrong answer shows all its differing
// parts and the later rows still run.
void Check(const Case& c) {
  OverwriteQuestion q;
  q.Type = c.type;
  q.Flags = c.flags;
  q.Stamp = c.entryStamp;
  q.Version = c.entryVersion;
  q.Destination = kPath;
  q.Existing.Exists = c.exists;
  q.Existing.HasStamp = c.hasStamp;
  q.Existing.Stamp = c.existingStamp;
  q.Existing.Version = c.existingVersion;
  const OverwriteAnswer a = DecideOverwrite(q);
  EXPECT_EQ(c.write, a.Write) << c.what;
  EXPECT_STREQ(c.log, a.Log.c_str()) << c.what;
  EXPECT_EQ(c.record, a.RecordForRemoval) << c.what;
}

// Mode 4 refuses only when the existing file is strictly newer: kOld against kNew is refused,
// equal stamps install. A stamp that is missing or incomplete on either side installs as well.
// Refusals under modes 3 and 4 record an existing file of type 0, but mode 1 refuses without a log
// or a record.
TEST(DecideOverwrite, Modes) {
  const Case cases[] = {
      {"mode 0, new file", 0, Mode(0), kNew, "", false, false, kNoDate, "", true, "", false},
      {"mode 0, existing plain file is replaced silently", 0, Mode(0), kOld, "", true, true, kNew, "", true, "", false},
      {"mode 1 leaves an existing file", 0, Mode(1), kNew, "", true, true, kOld, "", false, "", false},
      {"mode 1 leaves a missing file", 7, Mode(1), kNew, "", false, false, kNoDate, "", false, "", false},
      {"mode 2, missing", 0, Mode(2), kNew, "", false, false, kNoDate, "", false,
       "C:\\P\\f.dll was not installed because it does not already exist.\r\n", false},
      {"mode 2, existing", 0, Mode(2), kNew, "", true, true, kOld, "", true, "", false},
      {"mode 3, existing plain file is recorded", 0, Mode(3), kNew, "", true, true, kOld, "", false,
       "C:\\P\\f.dll was not installed because it already exists.\r\n", true},
      {"mode 3, existing permanent file is not recorded", 0, Mode(3) | 0x20, kNew, "", true, true, kOld, "", false,
       "C:\\P\\f.dll was not installed because it already exists.\r\n", false},
      {"mode 3, existing shared file is not recorded", 1, Mode(3), kNew, "", true, true, kOld, "", false,
       "C:\\P\\f.dll was not installed because it already exists.\r\n", false},
      {"mode 3, missing", 0, Mode(3), kNew, "", false, false, kNoDate, "", true, "", false},
      {"mode 4, existing newer", 0, Mode(4), kOld, "", true, true, kNew, "", false,
       "C:\\P\\f.dll was not installed because the existing file is newer.\r\n", true},
      {"mode 4, equal stamps install", 0, Mode(4), kNew, "", true, true, kNew, "", true, "", false},
      {"mode 4, existing older", 0, Mode(4), kNew, "", true, true, kOld, "", true, "", false},
      {"mode 4, entry without time installs", 0, Mode(4), kDateOnly, "", true, true, kNew, "", true, "", false},
      {"mode 4, unreadable existing stamp installs", 0, Mode(4), kOld, "", true, false, kNoDate, "", true, "", false},
      {"modes 5 to 7 act as 0", 0, Mode(5), kNew, "", false, false, kNoDate, "", true, "", false},
      {"mode 7 as 0", 0, Mode(7), kOld, "", true, true, kNew, "", true, "", false},
  };
  for (const Case& c : cases) Check(c);
}

// Equality goes the other way than in mode 4: an existing file with the same stamp counts as up to
// date and stays. None of these answers records the file, not even a refusal.
TEST(DecideOverwrite, SharedFilesAndFontsByDate) {
  const Case cases[] = {
      {"existing equal is up to date", 1, 0, kNew, "", true, true, kNew, "", false, "C:\\P\\f.dll is up to date.\r\n",
       false},
      {"existing newer is up to date", 4, 0, kOld, "", true, true, kNew, "", false, "C:\\P\\f.dll is up to date.\r\n",
       false},
      {"existing older is replaced", 1, 0, kNew, "", true, true, kOld, "", true,
       "C:\\P\\f.dll is out of date and will be replaced.\r\n", false},
      {"entry without a complete stamp always replaces", 1, 0, kDateOnly, "", true, true, kNew, "", true,
       "C:\\P\\f.dll is out of date and will be replaced.\r\n", false},
      {"entry without date always replaces", 1, 0, kNoDate, "", true, true, kNew, "", true,
       "C:\\P\\f.dll is out of date and will be replaced.\r\n", false},
      {"unreadable existing stamp replaces", 4, 0, kNew, "", true, false, kNoDate, "", true,
       "C:\\P\\f.dll is out of date and will be replaced.\r\n", false},
      {"missing file is written without a test", 1, 0, kOld, "", false, false, kNoDate, "", true, "", false},
      {"the version does not matter for shared files", 1, 0, kNew, "1.0", true, true, kOld, "2.0", true,
       "C:\\P\\f.dll is out of date and will be replaced.\r\n", false},
  };
  for (const Case& c : cases) Check(c);
}

// Both tests must be won when both can be made, and a tie loses either one. Versions compare
// number by number, so 1.10 is newer than 1.9, and a further part counts even when it is zero:
// 1.2.0 beats 1.2 and the row then fails on its equal date. A test that lacks a value on the
// existing side is skipped. Of the refused types here only 9 is recorded, and not with flag 0x20.
TEST(DecideOverwrite, VersionedTypesByVersionAndDate) {
  const Case cases[] = {
      {"equal version: no full stop, type 9 recorded", 9, 0, kNew, "1.2.3", true, true, kOld, "1.2.3", false,
       "C:\\P\\f.dll was not installed because its version (1.2.3) is not newer than 1.2.3\r\n", true},
      {"older version of a system file", 6, 0, kNew, "1.9", true, true, kOld, "1.10", false,
       "C:\\P\\f.dll was not installed because its version (1.9) is not newer than 1.10\r\n", false},
      {"permanent versioned file is not recorded", 9, 0x20, kNew, "1.0", true, true, kOld, "1.0", false,
       "C:\\P\\f.dll was not installed because its version (1.0) is not newer than 1.0\r\n", false},
      {"newer version and newer date", 7, 0, kNew, "1.10", true, true, kOld, "1.9", true,
       "C:\\P\\f.dll needs replacement because its version (1.10) is newer than 1.9 and its date "
       "(2024/6/07 8:09:10) is newer than 2020/1/02 3:04:05\r\n",
       false},
      {"newer version but older date", 9, 0, kOld, "2.0", true, true, kNew, "1.0", false,
       "C:\\P\\f.dll was not installed because its date (2020/1/02 3:04:05) is not newer than 2024/6/07 8:09:10.\r\n",
       true},
      {"newer version, equal date", 8, 0, kNew, "1.2.0", true, true, kNew, "1.2", false,
       "C:\\P\\f.dll was not installed because its date (2024/6/07 8:09:10) is not newer than 2024/6/07 8:09:10.\r\n",
       false},
      {"letter makes it newer, unreadable date", 9, 0, kOld, "3.0b", true, false, kNoDate, "3.0", true,
       "C:\\P\\f.dll needs replacement because its version (3.0b) is newer than 3.0\r\n", false},
      {"no versions, newer date", 9, 0, kNew, "", true, true, kOld, "", true,
       "C:\\P\\f.dll needs replacement because its date (2024/6/07 8:09:10) is newer than 2020/1/02 3:04:05\r\n",
       false},
      {"blank entry version skips the version test", 6, 0, kNew, " \t", true, true, kOld, "9.9", true,
       "C:\\P\\f.dll needs replacement because its date (2024/6/07 8:09:10) is newer than 2020/1/02 3:04:05\r\n",
       false},
      {"existing without version: date decides", 9, 0, kOld, "5.0", true, true, kNew, "", false,
       "C:\\P\\f.dll was not installed because its date (2020/1/02 3:04:05) is not newer than 2024/6/07 8:09:10.\r\n",
       true},
      {"entry without date counts as later", 9, 0, kNoDate, "", true, true, kNew, "", true,
       "C:\\P\\f.dll needs replacement because its date (0/0/00 -1:00:00) is newer than 2024/6/07 8:09:10\r\n", false},
      {"nothing to compare", 9, 0, kNew, "", true, false, kNoDate, "", true,
       "C:\\P\\f.dll is out of date and will be replaced.\r\n", false},
      {"existing newer file of a COM server", 7, 0, kOld, "", true, true, kNew, "", false,
       "C:\\P\\f.dll was not installed because its date (2020/1/02 3:04:05) is not newer than 2024/6/07 8:09:10.\r\n",
       false},
      {"missing versioned file is written without a test", 9, 0, kOld, "1.0", false, false, kNoDate, "", true, "",
       false},
      {"mode 4 runs first, then the version test", 9, Mode(4), kNew, "1.0", true, true, kOld, "1.0", false,
       "C:\\P\\f.dll was not installed because its version (1.0) is not newer than 1.0\r\n", true},
  };
  for (const Case& c : cases) Check(c);
}

// A comma with its following space becomes one full stop, and white space around the text is
// dropped. A text of nothing but white space is blank, which is what lets the version test be
// skipped.
TEST(VersionText, NormalisedAndBlank) {
  EXPECT_STREQ("1.2.3.4", NormaliseVersionText("1, 2, 3, 4").c_str());
  EXPECT_STREQ("6.1.7601.17514", NormaliseVersionText(" 6.1.7601.17514\t\r\n").c_str());
  EXPECT_STREQ("", NormaliseVersionText(" \t").c_str());
  EXPECT_TRUE(IsBlankVersion(""));
  EXPECT_TRUE(IsBlankVersion(" \t\r\n"));
  EXPECT_FALSE(IsBlankVersion(" 1 "));
}

}  // namespace
}  // namespace sea
