/*
 * Checks the decision whether a file is deleted, judged by its modification time or size, and the
 * log lines about deletions. One table runs against a single fixed file, so each row varies just
 * the condition and its value. The verdict is delete, keep, or one of two errors for a value that
 * cannot be read as a date or as a size.
 */
#include "installer/ConditionalDeletion.h"

#include <gtest/gtest.h>

namespace sea {
namespace {

// Sets the six fields from year to second; anything else in the stamp keeps its default.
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

// The time of day lies well away from midnight, so a date without a time matches only if the time
// is left out of the comparison.
const lk::FileStamp kFileTime = Stamp(2024, 3, 13, 15, 30, 0);
constexpr int64_t kFileSize = 1000;

// The value is text, as its meaning depends on the condition: a date, a size, or nothing that
// matters.
struct Case {
  const char* what;
  uint8_t condition;
  const char* value;
  DeletionVerdict verdict;
};

// The bound comes from the value and the file is measured against it: "on or after" 2024-03-14
// keeps this file of 13 March, and "at least" 1001 keeps its 1000 bytes. Once the value has a
// time, one second decides: 15:30:01 no longer matches 15:30:00. A condition code outside the
// known ones deletes, without reading the value.
TEST(ConditionalDeletionTest, Conditions) {
  const Case cases[] = {
      {"always", kDeleteAlways, "", DeletionVerdict::kDelete},
      {"unknown condition deletes", 9, "whatever", DeletionVerdict::kDelete},
      // Dates without a time compare the day alone.
      {"on the day", kDeleteModifiedOn, "2024-03-13", DeletionVerdict::kDelete},
      {"not on the day", kDeleteModifiedOn, "2024-03-12", DeletionVerdict::kKeep},
      {"on or after, same day", kDeleteModifiedOnOrAfter, "2024-03-13", DeletionVerdict::kDelete},
      {"on or after, earlier day", kDeleteModifiedOnOrAfter, "2024-03-01", DeletionVerdict::kDelete},
      {"on or after, later day", kDeleteModifiedOnOrAfter, "2024-03-14", DeletionVerdict::kKeep},
      {"on or before, same day", kDeleteModifiedOnOrBefore, "2024-03-13", DeletionVerdict::kDelete},
      {"on or before keeps the day after", kDeleteModifiedOnOrBefore, "2024-03-12", DeletionVerdict::kKeep},
      // With a time of day the time counts too.
      {"exact time", kDeleteModifiedOn, "2024-03-13 15:30:00", DeletionVerdict::kDelete},
      {"other time same day", kDeleteModifiedOn, "2024-03-13 15:30:01", DeletionVerdict::kKeep},
      {"on or after, a second later", kDeleteModifiedOnOrAfter, "2024-03-13 15:30:01", DeletionVerdict::kKeep},
      {"on or before, a minute later", kDeleteModifiedOnOrBefore, "2024-03-13 15:31:00", DeletionVerdict::kDelete},
      {"slash date", kDeleteModifiedOn, "3/13/2024", DeletionVerdict::kDelete},
      {"no date", kDeleteModifiedOn, "soon", DeletionVerdict::kInvalidDate},
      {"empty date", kDeleteModifiedOnOrBefore, "", DeletionVerdict::kInvalidDate},
      {"time without a date", kDeleteModifiedOnOrAfter, "10:30", DeletionVerdict::kInvalidDate},
      // Sizes.
      {"size equal", kDeleteSizeEquals, "1000", DeletionVerdict::kDelete},
      {"size not equal", kDeleteSizeEquals, "999", DeletionVerdict::kKeep},
      {"size at least, equal", kDeleteSizeAtLeast, "1000", DeletionVerdict::kDelete},
      {"size at least, larger bound", kDeleteSizeAtLeast, "1001", DeletionVerdict::kKeep},
      {"size at most, equal", kDeleteSizeAtMost, "1000", DeletionVerdict::kDelete},
      {"size at most, smaller bound", kDeleteSizeAtMost, "999", DeletionVerdict::kKeep},
      {"size with spaces", kDeleteSizeEquals, " 1000 ", DeletionVerdict::kDelete},
      {"size beyond 32 bits", kDeleteSizeAtMost, "5000000000", DeletionVerdict::kDelete},
      {"size no number", kDeleteSizeAtLeast, "big", DeletionVerdict::kInvalidSize},
      {"size empty", kDeleteSizeAtMost, "", DeletionVerdict::kInvalidSize},
      {"size with a tail", kDeleteSizeAtLeast, "10kb", DeletionVerdict::kInvalidSize},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TestDeletionCondition(c.condition, c.value, kFileTime, kFileSize), c.verdict) << c.what;
}

// A default stamp counts as no date, so even a bound as late as 2030 does not delete the file.
// Size conditions ignore the stamp and still apply.
TEST(ConditionalDeletionTest, FileWithoutDateIsKeptByDateConditions) {
  const lk::FileStamp none;
  EXPECT_EQ(TestDeletionCondition(kDeleteModifiedOnOrBefore, "2030-01-01", none, 1), DeletionVerdict::kKeep);
  EXPECT_EQ(TestDeletionCondition(kDeleteSizeEquals, "1", none, 1), DeletionVerdict::kDelete);
}

TEST(ConditionalDeletionTest, LogTexts) {
  EXPECT_EQ(DeletedFileLine("C:\\T\\old.dll"), "Deleted file: C:\\T\\old.dll\r\n");
  EXPECT_EQ(DeleteFailedLine("C:\\T\\old.dll", "Access is denied."),
            "Failed to delete file \"C:\\T\\old.dll\": Access is denied.\r\n");
  // With true the line ends after "rebooting"; with false the error text follows a colon.
  EXPECT_EQ(DeleteAtRestartLine("C:\\T\\old.dll", true, ""), "File \"C:\\T\\old.dll\" will be deleted after rebooting.\r\n");
  EXPECT_EQ(DeleteAtRestartLine("C:\\T\\old.dll", false, "The process cannot access the file."),
            "File \"C:\\T\\old.dll\" will be deleted after rebooting: The process cannot access the file.\r\n");
  EXPECT_EQ(RegisterDeletionFailedReport("C:\\T\\old.dll", "Access is denied."),
            "Failed to register \"C:\\T\\old.dll\" for deletion: Access is denied.\r\n");
}

}  // namespace
}  // namespace sea
