/*
 * Checks conversions between FILETIME counts and calendar fields on Windows. One fixed instant,
 * kSample, is turned into fields and back, first as UTC and then through the machine's own time
 * zone, and the last test reaches the same number through FileStamp. Fields that form no valid
 * date or time have to be refused.
 */
#include "core/LocalTime.h"

#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "core/FileStamp.h"
#include "core/win/WinApi.h"

namespace lk {
namespace {

// 2016-03-13 06:40:30 UTC in 100-ns units since 1601.
constexpr uint64_t kSample = UINT64_C(131023248300000000);

TEST(LocalTimeWin, UtcFileTimeConversionsRoundTrip) {
  CalendarTime time;
  // 9999999 units are one short of a full second, so the seconds stay 30 and the way back gives
  // kSample itself.
  ASSERT_TRUE(FileTimeToCalendar(kSample + 9999999, false, time));  // fraction dropped
  EXPECT_EQ(time.year, 2016);
  EXPECT_EQ(time.month, 3);
  EXPECT_EQ(time.day, 13);
  EXPECT_EQ(time.hour, 6);
  EXPECT_EQ(time.minute, 40);
  EXPECT_EQ(time.second, 30);
  uint64_t back = 0;
  ASSERT_TRUE(CalendarToFileTime(time, false, back));
  EXPECT_EQ(back, kSample);
}

TEST(LocalTimeWin, LocalConversionMatchesTheZoneOffsetOfThatDate) {
  CalendarTime local;
  ASSERT_TRUE(FileTimeToCalendar(kSample, true, local));
  DateTime asLocal;
  asLocal.SetDate(local.month, local.day, local.year);
  asLocal.SetTime(local.hour, local.minute, local.second);
  DateTime asUtc;
  asUtc.SetDate(3, 13, 2016);
  asUtc.SetTime(6, 40, 30);
  // At UTC+1 the local fields read 07:40:30, sixty minutes from UTC. No fixed zone is needed,
  // because the difference is compared with the library's own offset.
  EXPECT_EQ(DateTime::DifferenceMinutes(asLocal, asUtc), asLocal.LocalOffset());
  uint64_t back = 0;
  ASSERT_TRUE(CalendarToFileTime(local, true, back));
  EXPECT_EQ(back, kSample);
}

TEST(LocalTimeWin, RejectsFieldsTheSystemCannotHold) {
  uint64_t fileTime = 0;
  // 1600 lies before the FILETIME start in 1601, and February 30 fails even in the leap year 2016.
  const CalendarTime cases[] = {
      {1600, 1, 1, 0, 0, 0}, {2016, 13, 1, 0, 0, 0}, {2016, 1, 0, 0, 0, 0}, {2016, 1, 1, 24, 0, 0},
      {2016, 1, 1, -1, 0, 0}, {2016, 2, 30, 0, 0, 0},
  };
  for (const CalendarTime& c : cases)
    EXPECT_FALSE(CalendarToFileTime(c, false, fileTime)) << c.year << "-" << c.month << "-" << c.day << " " << c.hour;
}

TEST(LocalTimeWin, ClockAndZoneAreAvailable) {
  const DateTime now = DateTime::NowLocal();
  EXPECT_TRUE(now.IsDateValid());
  EXPECT_TRUE(now.IsTimeValid());
  EXPECT_GE(now.Year(), 2016);
  ZoneRules rules;
  EXPECT_TRUE(ZoneRulesForYear(now.Year(), rules));
  FileStamp stamp{2016, 3, 13, 6, 40, 30};
  uint64_t fileTime = 0;
  ASSERT_TRUE(stamp.ToFileTime(false, fileTime));
  EXPECT_EQ(fileTime, kSample);
}

}  // namespace
}  // namespace lk
