/*
 * Checks calendar rules, date arithmetic, formatting, parsing, number words and file stamps
 * against fixed tables of expected values. Tests that depend on the current year or on a zone run
 * in a fixture that installs a replacement clock and zone source first and withdraws them
 * afterwards. The zone source reads one global rule set at each call, so a test shifts the offset
 * by assigning to that global before it formats, converts or parses. Many checks go through text:
 * a DateTime is set or parsed, then formatted and compared as a std::string.
 */
#include "core/DateTime.h"

#include <gtest/gtest.h>

#include <string>

#include "core/FileStamp.h"
#include "core/LocalTime.h"

namespace lk {
namespace {

// Copies by length rather than up to the first zero byte, so a wrong Length() shows up in the
// comparison.
std::string Content(const String& s) { return std::string(s.c_str(), static_cast<size_t>(s.Length())); }

// The year steers the windowing of short years: with now in 2016, 16 becomes 2016 and 85 becomes
// 1985.
bool Clock2016(CalendarTime& out) {
  out = CalendarTime{2016, 6, 1, 12, 0, 0};
  return true;
}

// Shared by the fixture and FixedZone. SetUp resets it, so a test must assign its rules in its own
// body, and they do not leak into the next test.
ZoneRules gZone;
// Ignores its first argument and copies gZone when called, so a test can change the zone after
// SetUp has installed this function.
bool FixedZone(int32_t, ZoneRules& out) {
  out = gZone;
  return true;
}

// A fixed "now" in 2016 and a fixed zone, so windowing and offsets do not
// depend on the machine running the tests.
class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLocalClockForTesting(Clock2016);
    gZone = ZoneRules{};
    SetZoneRulesForTesting(FixedZone);
  }
  void TearDown() override {
    // Null withdraws the replacements, so the plain TEST cases in this program do not run on the
    // 2016 clock or the fixed zone.
    SetLocalClockForTesting(nullptr);
    SetZoneRulesForTesting(nullptr);
  }

  // The -1 defaults leave the time unset: At(1, 1, 2016) has a valid date but no valid time. The
  // year goes through SetDate, which takes it literally, so 85 would stay the year 85.
  static DateTime At(int32_t month, int32_t day, int32_t year, int32_t hour = -1, int32_t minute = -1,
                     int32_t second = -1) {
    DateTime t;
    t.SetDate(month, day, year);
    t.SetTime(hour, minute, second);
    return t;
  }
};

// The weekday here counts from 0 for Sunday, while DateTime::Weekday() counts Sunday as 1. Week 5
// stands for the last such weekday of the month, even when the month has only four.
ZoneTransition Rule(int32_t month, int32_t weekday, int32_t week, int32_t hour) {
  ZoneTransition t;
  t.month = month;
  t.weekday = weekday;
  t.week = week;
  t.hour = hour;
  return t;
}

// Up to the 1582 switch each fourth year is a leap year, so 1500 and 1300 are, while 1700, 1900
// and 2100 fall under the century rule. Negative years are tested as they stand, with a year 0 in
// the count: -4 is a leap year and -5 is not.
TEST(Calendar, LeapYearRules) {
  const struct {
    int32_t year;
    bool leap;
  } cases[] = {
      {1900, false}, {2000, true}, {2016, true},  {2100, false}, {1600, true}, {1700, false},
      {1582, false}, {1580, true}, {1500, true},  {1300, true},  {4, true},    {0, true},
      {-4, true},    {-1, false},  {-5, false},   {2015, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
  EXPECT_EQ(DaysInMonth(2, 1500), 29);
  EXPECT_EQ(DaysInMonth(2, 1900), 28);
  // A month that does not exist has 0 days, so no positive day number can fit into it.
  EXPECT_EQ(DaysInMonth(13, 2000), 0);
}

// Years 0 to 100 are moved into the hundred years from 49 before now to 50 after it. For 2016 that
// is 1967 to 2066, so 66 gives 2066 and 67 gives 1967. The value 100 still counts as short and
// gives 2000, but 101 is kept.
TEST(Calendar, TwoDigitYearWindow) {
  const struct {
    int32_t year;
    int32_t now;
    int32_t expected;
  } cases[] = {
      {16, 2016, 2016}, {85, 2016, 1985}, {5, 2016, 2005}, {99, 2016, 1999}, {100, 2016, 2000},
      {66, 2016, 2066}, {67, 2016, 1967}, {0, 2016, 2000}, {101, 2016, 101}, {2016, 2016, 2016},
      {99, 2001, 1999}, {50, 1990, 1950},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowYear(c.year, c.now), c.expected) << c.year << " in " << c.now;
  // The marker for a missing year must pass through unchanged, or an unset year would turn into a
  // real one.
  EXPECT_EQ(WindowYear(kInvalidYear, 2016), kInvalidYear);
}

// Day numbers are consecutive integers, and 0 means no date. The weekday follows from the number:
// for the values tested here it equals (n + 2) % 7 + 1, so 2451544 leaves 4 modulo 7 and gives 7,
// a Saturday.
TEST_F(DateTimeTest, DayNumbersWeekdaysAndValidity) {
  DateTime t = At(1, 1, 2000);
  EXPECT_EQ(t.DayNumber(), 2451544);
  EXPECT_EQ(t.Weekday(), 7);
  EXPECT_TRUE(t.IsDateValid());
  DateTime back;
  back.SetDayNumber(2451544);
  EXPECT_EQ(back.Month(), 1);
  EXPECT_EQ(back.Day(), 1);
  EXPECT_EQ(back.Year(), 2000);
  EXPECT_EQ(back.Weekday(), 7);
  back.SetTime(6, 40, 30);
  back.SetDayNumber(0);  // clears the date, keeps the time
  EXPECT_EQ(back.DayNumber(), 0);
  EXPECT_EQ(back.Month(), 0);
  EXPECT_EQ(back.Day(), 0);
  EXPECT_EQ(back.Year(), 0);
  EXPECT_EQ(back.Weekday(), 0);
  EXPECT_FALSE(back.IsDateValid());
  EXPECT_TRUE(back.IsTimeValid());

  // The same day and month pass or fail by year: 1900 lacks a 29 February under the century rule,
  // while 1500 still has one.
  EXPECT_FALSE(At(2, 29, 1900).IsDateValid());
  EXPECT_TRUE(At(2, 29, 1500).IsDateValid());
  EXPECT_TRUE(At(2, 29, 2016).IsDateValid());
  EXPECT_FALSE(At(4, 31, 2016).IsDateValid());
  EXPECT_FALSE(At(13, 1, 2016).IsDateValid());
  EXPECT_FALSE(At(1, 0, 2016).IsDateValid());
  EXPECT_FALSE(DateTime().IsDateValid());
  EXPECT_FALSE(DateTime().IsTimeValid());
  EXPECT_EQ(At(3, 13, 2016).Quarter(), 1);
  EXPECT_EQ(At(12, 1, 2016).Quarter(), 4);

  // Far-out years cannot have a 32-bit day number: invalid, not garbage.
  DateTime far = At(1, 1, 2000000000);
  // Two billion years of about 365 days make some 730 billion days, far above the 32-bit limit of
  // 2147483647.
  EXPECT_FALSE(far.IsDateValid());
  EXPECT_EQ(far.DayNumber(), 0);
}

// The ten days from 5 to 14 October 1582 do not exist. Day numbers and weekdays run on without a
// gap across the switch, so adding one day to the 4th must land on the 15th.
TEST_F(DateTimeTest, GregorianSwitchIn1582) {
  const DateTime lastJulian = At(10, 4, 1582);
  const DateTime firstGregorian = At(10, 15, 1582);
  EXPECT_EQ(lastJulian.DayNumber(), 2299159);
  EXPECT_EQ(firstGregorian.DayNumber(), 2299160);
  EXPECT_EQ(lastJulian.Weekday(), 5);      // Thursday
  EXPECT_EQ(firstGregorian.Weekday(), 6);  // Friday
  DateTime t = lastJulian;
  t.AddDays(1);
  EXPECT_EQ(t.Month(), 10);
  EXPECT_EQ(t.Day(), 15);
  EXPECT_EQ(t.Year(), 1582);
}

// A step of 367 days is one year plus a day or two, so the samples drift through the calendar. The
// range crosses day 2299160 and so covers both leap year rules.
TEST_F(DateTimeTest, DayNumberRoundTripsAcrossEras) {
  // From 4000 BC to AD 4000 in steps that hit every month position.
  for (int32_t n = 260000; n < 3182000; n += 367) {
    DateTime t;
    t.SetDayNumber(n);
    // ASSERT stops at the first bad day; EXPECT could report thousands of them.
    ASSERT_TRUE(t.IsDateValid()) << n;
    // Building a second value from the fields computes its number afresh, which checks the two
    // conversions against each other.
    DateTime again = At(t.Month(), t.Day(), t.Year());
    ASSERT_EQ(again.DayNumber(), n) << t.Month() << "/" << t.Day() << "/" << t.Year();
  }
}

// Set() windows a short year by the fixture's clock, while SetDate() stores it as given: the same
// 85 becomes 1985 in one and stays 85 in the other.
TEST_F(DateTimeTest, WindowedSetters) {
  DateTime t;
  t.Set(3, 13, 16, 6, 40, 30);
  EXPECT_EQ(t.Year(), 2016);
  t.Set(3, 13, 85, 6, 40, 30);
  EXPECT_EQ(t.Year(), 1985);
  t.SetDate(3, 13, 85);
  EXPECT_EQ(t.Year(), 85);

  FileStamp stamp{2016, 3, 13, 6, 40, 30};
  DateTime fromStamp = DateTime::FromFileStamp(stamp);
  EXPECT_EQ(Content(fromStamp.Format("yy-mm-dd HH:ii:ss")), "2016-03-13 06:40:30");
  // An hour of -1 alone marks the time as missing, although minute and second hold the valid value
  // 0.
  FileStamp noTime{2016, 3, 13, -1, 0, 0};
  EXPECT_FALSE(DateTime::FromFileStamp(noTime).IsTimeValid());
}

TEST_F(DateTimeTest, ArithmeticCarriesBothWays) {
  DateTime t = At(3, 1, 2016, 0, 10, 0);
  // 0:10 minus 20 minutes is -10 minutes, so the date moves back a day and the time becomes 23:50.
  // The day before 1 March is the 29th because 2016 is a leap year.
  t.AddMinutes(-20);
  EXPECT_EQ(Content(t.Format("m/d/yy HH:ii")), "2/29/2016 23:50");
  t.AddHours(48);
  EXPECT_EQ(Content(t.Format("m/d/yy HH:ii")), "3/2/2016 23:50");
  t.AddMinutes(10);
  EXPECT_EQ(Content(t.Format("m/d/yy HH:ii")), "3/3/2016 00:00");
  // The span back to 3 March 2015 contains 29 February 2016, so a full year takes 366 days here.
  t.AddDays(-366);
  EXPECT_EQ(Content(t.Format("m/d/yy")), "3/3/2015");
  // 1440 minutes make a day, so this is exactly 365 days, and the time must stay at 00:00.
  t.AddMinutes(-1440 * 365);
  EXPECT_EQ(Content(t.Format("m/d/yy HH:ii")), "3/3/2014 00:00");

  DateTime noDate;
  // Adding to a missing date must leave it missing; otherwise 0 plus 5 would pass for day number
  // 5.
  noDate.AddDays(5);
  EXPECT_EQ(noDate.DayNumber(), 0);
  DateTime noTime = At(1, 1, 2016);
  // Without a time there is nothing to carry from, so 30 hours do not move the date either.
  noTime.AddHours(30);
  EXPECT_EQ(noTime.Day(), 1);
  EXPECT_FALSE(noTime.IsTimeValid());
}

TEST_F(DateTimeTest, Comparisons) {
  const DateTime invalid;
  const DateTime early = At(1, 1, 2016, 10, 0, 0);
  const DateTime late = At(1, 2, 2016, 9, 0, 0);
  const DateTime midnight = At(1, 1, 2016, 0, 0, 0);
  const DateTime noTime = At(1, 1, 2016);
  // A missing date equals another missing date and sorts before a valid one.
  EXPECT_EQ(DateTime::CompareDate(invalid, invalid), 0);
  EXPECT_LT(DateTime::CompareDate(invalid, early), 0);
  EXPECT_GT(DateTime::CompareDate(early, invalid), 0);
  EXPECT_LT(DateTime::CompareDate(early, late), 0);
  EXPECT_GT(DateTime::CompareTime(early, late), 0);
  // A missing time compares as midnight, in both argument orders.
  EXPECT_EQ(DateTime::CompareTime(noTime, midnight), 0);
  EXPECT_EQ(DateTime::CompareTime(midnight, noTime), 0);
  EXPECT_LT(DateTime::CompareTime(noTime, early), 0);
  EXPECT_GT(DateTime::CompareTime(early, noTime), 0);
  // The last argument decides whether the time counts; without it two values on the same day are
  // equal.
  EXPECT_EQ(DateTime::Compare(early, midnight, false), 0);
  EXPECT_GT(DateTime::Compare(early, midnight, true), 0);

  // Seconds are the day number times 86400 plus the time of day, 36000 for 10:00. INT64_C is
  // needed because the product, about 212 billion, does not fit into 32 bits.
  EXPECT_EQ(early.Seconds(), INT64_C(2457388) * 86400 + 36000);
  EXPECT_EQ(noTime.Seconds(), INT64_C(2457388) * 86400);
  EXPECT_EQ(DateTime::DifferenceSeconds(late, early), 23 * 3600);
  // Differences in minutes are cut toward zero: 59 seconds give 0, and -119 seconds give -1, where
  // rounding down would give -2.
  EXPECT_EQ(DateTime::DifferenceMinutes(At(1, 1, 2016, 0, 0, 59), midnight), 0);
  EXPECT_EQ(DateTime::DifferenceMinutes(midnight, At(1, 1, 2016, 0, 1, 59)), -1);
}

// A bias is the number of minutes to add to local time to reach UTC, so the offset is the negated
// sum of the biases in force: -(300 - 60) = -240 for eastern daylight time. A value without a date
// gets offset 0.
TEST_F(DateTimeTest, LocalOffsetFollowsTransitionRules) {
  ZoneRules eastern;
  eastern.bias = 300;
  eastern.daylightBias = -60;
  eastern.daylightStart = Rule(3, 0, 2, 2);  // second Sunday of March, 2:00
  eastern.standardStart = Rule(11, 0, 1, 2);  // first Sunday of November
  ZoneRules europe;
  europe.bias = -60;
  europe.daylightBias = -60;
  // March 2016 has only four Sundays, the 6th, 13th, 20th and 27th, so week 5 must settle on the
  // 27th.
  europe.daylightStart = Rule(3, 0, 5, 2);   // last Sunday of March
  europe.standardStart = Rule(10, 0, 5, 3);  // last Sunday of October
  ZoneRules sydney;
  sydney.bias = -600;
  sydney.daylightBias = -60;
  // Daylight time starts later in the year than it ends, so it spans the turn of the year: January
  // gets 660 and June 600.
  sydney.daylightStart = Rule(10, 0, 1, 2);
  sydney.standardStart = Rule(4, 0, 1, 3);
  const struct {
    const ZoneRules* rules;
    DateTime when;
    int32_t offset;
  } cases[] = {
      {&eastern, At(3, 13, 2016, 1, 59, 0), -300}, {&eastern, At(3, 13, 2016, 3, 0, 0), -240},
      {&eastern, At(7, 1, 2016), -240},            {&eastern, At(12, 1, 2016, 8, 0, 0), -300},
      {&europe, At(3, 27, 2016, 1, 0, 0), 60},     {&europe, At(3, 27, 2016, 2, 0, 0), 120},
      {&europe, At(10, 30, 2016, 2, 59, 0), 120},  {&europe, At(10, 30, 2016, 3, 0, 0), 60},
      {&sydney, At(1, 15, 2016), 660},             {&sydney, At(6, 15, 2016), 600},
      {&eastern, DateTime(), 0},
      // Without a time the day counts at noon: after both changes of the day.
      {&eastern, At(3, 13, 2016), -240},           {&europe, At(10, 30, 2016), 60},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.when.LocalOffsetWith(*c.rules), c.offset) << Content(c.when.Format("m/d/yy HH:ii"));

  // LocalOffsetWith took its rules as an argument; ToUtc and ToLocal use the installed zone
  // source, hence this assignment. At offset -240, 02:00 becomes 06:00 UTC and then returns.
  gZone = eastern;
  DateTime t = At(7, 1, 2016, 2, 0, 0);
  t.ToUtc();
  EXPECT_EQ(Content(t.Format("m/d/yy HH:ii")), "7/1/2016 06:00");
  t.ToLocal();
  EXPECT_EQ(Content(t.Format("m/d/yy HH:ii b")), "7/1/2016 02:00 -0400");
}

TEST_F(DateTimeTest, FormatTokens) {
  gZone.bias = -90;  // UTC+1:30
  const DateTime t = At(3, 13, 2016, 6, 40, 30);
  // FormatDate leaves time letters as plain text, so "h:ii ap" comes back unchanged. Letter case
  // and repetition choose the form: M is a short month name, MM the full one, D has a suffix and
  // DD is in words. An empty format gives a short numeric default.
  const struct {
    const char* format;
    const char* expected;
  } dateCases[] = {
      {"d-M-yy", "13-Mar-2016"},
      {"MM D, yy", "March 13th, 2016"},
      {"", "3/13/16"},
      {"dd.mm.y", "13.03.16"},
      {"W WW w ww", "Sun Sunday 1 01"},
      {"Q", "Q1"},
      {"DD", "Thirteenth"},
      {"YY", "Twenty Sixteen"},
      {"Y", "Sixteen"},
      {"h:ii ap", "h:ii ap"},  // no time tokens in a date format
      {"A a x", "A a x"},
  };
  for (const auto& c : dateCases) EXPECT_EQ(Content(t.FormatDate(c.format)), c.expected) << c.format;
  // Format also knows time letters, with ii for minutes since mm is the month. Q works only in
  // FormatDate and stays a letter here. The bias of -90 gives +0130, which shows that hours and
  // minutes are split rather than printed as 90.
  const struct {
    const char* format;
    const char* expected;
  } timeCases[] = {
      {"d-M-yy h:ii:ssap", "13-Mar-2016 6:40:30a"},
      {"", "3/13/16 6:40:30a"},
      {"HH:ii:ss", "06:40:30"},
      {"H:i:s", "6:40:30"},
      {"hh AP", "06 a.m."},
      {"b", "+0130"},
      {"Q", "Q"},
  };
  for (const auto& c : timeCases) EXPECT_EQ(Content(t.Format(c.format)), c.expected) << c.format;

  // With ap, h counts on a 12-hour clock: hours 0 and 12 both show 12, and 13 shows 1. HH keeps
  // counting to 23 even beside AP.
  const struct {
    int32_t hour;
    const char* expected;
  } clock[] = {{0, "12a 00:00 a.m."}, {11, "11a 11:00 a.m."}, {12, "12p 12:00 p.m."}, {13, "1p 13:00 p.m."},
               {23, "11p 23:00 p.m."}};
  for (const auto& c : clock) EXPECT_EQ(Content(At(1, 1, 2016, c.hour, 0, 0).Format("hap HH:ii AP")), c.expected);

  // Changing the bias after t was built must change the output, so the offset is looked up when
  // formatting and not stored with the value.
  gZone.bias = 300;
  EXPECT_EQ(Content(t.Format("b")), "-0500");
  EXPECT_EQ(Content(At(1, 1, 2005).FormatDate("Y")), "Oh Five");
  EXPECT_EQ(Content(At(1, 1, 2000).FormatDate("yy y")), "2000 00");
}

TEST(NumberWords, OrdinalSuffixAndWords) {
  // 11, 12 and 13 take "th" despite their last digits, while 21, 22 and 23 follow them. January
  // has 31 days, so each day in the table is a valid date.
  const struct {
    int32_t day;
    const char* suffixed;
    const char* words;
  } cases[] = {
      {1, "1st", "First"},         {2, "2nd", "Second"},         {3, "3rd", "Third"},
      {4, "4th", "Fourth"},        {10, "10th", "Tenth"},        {11, "11th", "Eleventh"},
      {12, "12th", "Twelfth"},     {13, "13th", "Thirteenth"},   {19, "19th", "Nineteenth"},
      {20, "20th", "Twentieth"},   {21, "21st", "Twenty First"}, {22, "22nd", "Twenty Second"},
      {23, "23rd", "Twenty Third"}, {30, "30th", "Thirtieth"},   {31, "31st", "Thirty First"},
  };
  for (const auto& c : cases) {
    DateTime t;
    t.SetDate(1, c.day, 2016);
    EXPECT_EQ(Content(t.FormatDate("D")), c.suffixed);
    EXPECT_EQ(Content(t.FormatDate("DD")), c.words);
  }
}

TEST(NumberWords, CardinalOrdinalAndYearStyles) {
  // Only the last word turns ordinal. Million is the largest unit, and a greater count of millions
  // is itself spelled out in the same way, which is why the word occurs three times for INT64_MIN.
  // That value also has no positive counterpart in 64 bits, so it cannot simply be negated.
  const struct {
    int64_t n;
    const char* cardinal;
    const char* ordinal;
  } numbers[] = {
      {0, "Zero", "Zeroth"},
      {-5, "Negative Five", "Negative Fifth"},
      {40, "Forty", "Fortieth"},
      {100, "One Hundred", "One Hundredth"},
      {101, "One Hundred One", "One Hundred First"},
      {112, "One Hundred Twelve", "One Hundred Twelfth"},
      {120, "One Hundred Twenty", "One Hundred Twentieth"},
      {1000000, "One Million", "One Millionth"},
      {1234567, "One Million Two Hundred Thirty Four Thousand Five Hundred Sixty Seven",
       "One Million Two Hundred Thirty Four Thousand Five Hundred Sixty Seventh"},
      {INT64_MIN, "Negative Nine Million Two Hundred Twenty Three Thousand Three Hundred Seventy Two Million "
                  "Thirty Six Thousand Eight Hundred Fifty Four Million Seven Hundred Seventy Five Thousand Eight "
                  "Hundred Eight",
       nullptr},
  };
  for (const auto& c : numbers) {
    EXPECT_EQ(Content(CardinalWords(c.n)), c.cardinal);
    // A null ordinal leaves out the second check for that row.
    if (c.ordinal) {
      EXPECT_EQ(Content(OrdinalWords(c.n)), c.ordinal);
    }
  }
  // Four-digit years are read as two pairs, with "Oh" before a single digit, as in 1905. 2000 to
  // 2009 are read as plain numbers, and so are 100, 12345 and negative years.
  const struct {
    int64_t year;
    const char* words;
  } years[] = {
      {1987, "Nineteen Eighty Seven"}, {1905, "Nineteen Oh Five"}, {2009, "Two Thousand Nine"},
      {2010, "Twenty Ten"},            {2000, "Two Thousand"},     {1900, "Nineteen Hundred"},
      {1066, "Ten Sixty Six"},         {100, "One Hundred"},       {12345, "Twelve Thousand Three Hundred Forty Five"},
      {-44, "Negative Forty Four"},
  };
  for (const auto& c : years) EXPECT_EQ(Content(YearWords(c.year)), c.words) << c.year;
}

TEST_F(DateTimeTest, ParseForms) {
  // Parse returns whether a time was read, not whether the text was understood: "2016-03-13" gives
  // false with a good date. The year-first form ignores dayFirst, a month without a day means its
  // first, and a bad time such as 25:00 leaves the date intact.
  const struct {
    const char* text;
    bool dayFirst;
    bool timeRead;
    const char* expected;  // "m/d/yy HH:ii:ss", with -1 fields for the parts not read
  } cases[] = {
      {"2016-03-13", false, false, "3/13/2016 -1:-1:-1"},
      {"2016-03-13", true, false, "3/13/2016 -1:-1:-1"},
      {"3/13/16 11:05 pm", false, true, "3/13/2016 23:05:00"},
      {"13/3/2016", true, false, "3/13/2016 -1:-1:-1"},
      {"13.03.85", true, false, "3/13/1985 -1:-1:-1"},
      {"March 13th, 2016 10:30:15", false, true, "3/13/2016 10:30:15"},
      {"Sunday, March 13, 2016", false, false, "3/13/2016 -1:-1:-1"},
      {"sun mar 13 2016 7:00", false, true, "3/13/2016 07:00:00"},
      {"13-Mar-2016 6:40:30a", false, true, "3/13/2016 06:40:30"},
      {"13 March 2016", false, false, "3/13/2016 -1:-1:-1"},
      {"March 2016 10:30", false, true, "3/1/2016 10:30:00"},
      {"3/2016", false, false, "3/1/2016 -1:-1:-1"},
      {"2016-03-13, 10:00", false, true, "3/13/2016 10:00:00"},
      {"10:30", false, true, "0/0/0000 10:30:00"},
      {"  12:15 a.m.", false, true, "0/0/0000 00:15:00"},
      {"12:00 PM", false, true, "0/0/0000 12:00:00"},
      {"7:05:09 P.M.", false, true, "0/0/0000 19:05:09"},
      {"3/13/2016 25:00", false, false, "3/13/2016 -1:-1:-1"},
      {"3/13/2016 10", false, false, "3/13/2016 -1:-1:-1"},
      {"garbage", false, false, "0/0/0000 -1:-1:-1"},
      {"Smarch 13", false, false, "0/0/0000 -1:-1:-1"},
      {"", false, false, "0/0/0000 -1:-1:-1"},
      {"99999999999/99999999999/99999999999 99999999999:99999999999", false, false, nullptr},
  };
  for (const auto& c : cases) {
    DateTime t;
    // The old date must not survive a failed parse: "garbage" has to end with 0/0/0000, not with
    // 1999.
    t.SetDate(1, 1, 1999);
    EXPECT_EQ(t.Parse(c.text, c.dayFirst), c.timeRead) << c.text;
    // The row of overlong numbers has no expected text; it checks only that Parse returns false.
    if (c.expected) {
      EXPECT_EQ(Content(t.Format("m/d/yy HH:ii:ss")), c.expected) << c.text;
    }
  }
  DateTime leapless;
  leapless.Parse("2/30/2016", false);
  EXPECT_FALSE(leapless.IsDateValid());
  EXPECT_TRUE(leapless.Parse(nullptr, false) == false);
}

TEST_F(DateTimeTest, ParseLongDigitRunsStayOutOfRange) {
  // Each number here is 2^32 plus a sound field value; read modulo 2^32 it
  // would pass for that value.
  const struct {
    const char* text;
    bool dateValid;
    bool timeRead;
  } cases[] = {
      {"March 13, 4294969312", false, false},  // 2^32 + 2016
      {"4294967299/13/2016", false, false},    // 2^32 + 3
      {"3/13/2016 4294967306:05", true, false},  // 2^32 + 10
      {"3/13/2016 10:4294967301", true, false},  // 2^32 + 5
  };
  // A bad date field spoils the date, while a bad hour or minute drops the whole time and keeps
  // the date.
  for (const auto& c : cases) {
    DateTime t;
    EXPECT_EQ(t.Parse(c.text, false), c.timeRead) << c.text;
    EXPECT_EQ(t.IsDateValid(), c.dateValid) << c.text;
    EXPECT_FALSE(t.IsTimeValid()) << c.text;
  }
}

// The offset in the text is taken off to reach UTC, then the local one is added. 23:30 -0100 is
// 00:30 UTC on the next day and 01:30 local, so the date moves too. With +0100 both steps cancel
// out.
TEST_F(DateTimeTest, ParseZoneTurnsIntoLocalTime) {
  gZone.bias = -60;  // UTC+1
  DateTime t;
  EXPECT_TRUE(t.Parse("3/13/2016 10:00 +0000", false));
  EXPECT_EQ(Content(t.Format("m/d/yy HH:ii")), "3/13/2016 11:00");
  EXPECT_TRUE(t.Parse("3/13/2016 23:30 -0100", false));
  EXPECT_EQ(Content(t.Format("m/d/yy HH:ii")), "3/14/2016 01:30");
  EXPECT_TRUE(t.Parse("3/13/2016 10:00 +0100", false));
  EXPECT_EQ(Content(t.Format("m/d/yy HH:ii")), "3/13/2016 10:00");
}

TEST(FileStampTest, CompareTable) {
  const FileStamp base{2016, 3, 13, 6, 40, 30};
  // The result is a difference in seconds only if the stamps agree down to the minute, as with 45
  // - 30 = 15; otherwise it is just 1 or -1. Minute and second are ignored when neither stamp has
  // a time.
  const struct {
    FileStamp a;
    FileStamp b;
    int expected;
  } cases[] = {
      {base, base, 0},
      {{2016, 3, 13, 6, 40, 45}, base, 15},
      {base, {2016, 3, 13, 6, 40, 45}, -15},
      {{0, 0, 0, 6, 40, 30}, base, 1},  // no date sorts after a date
      {base, {0, 0, 0, 6, 40, 30}, -1},
      {{2016, 3, 13, -1, 0, 0}, base, 1},  // no time sorts after a time
      {base, {2016, 3, 13, -1, 0, 0}, -1},
      {{2016, 3, 13, -1, 0, 0}, {2016, 3, 13, -1, 5, 5}, 0},
      {{2015, 12, 31, 23, 59, 59}, base, -1},
      {{2016, 4, 1, 0, 0, 0}, base, 1},
      {{2016, 3, 14, 0, 0, 0}, base, 1},
      {{2016, 3, 13, 7, 0, 0}, base, 1},
      {{2016, 3, 13, 6, 39, 59}, base, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(FileStamp::Compare(c.a, c.b), c.expected) << Content(c.a.Text());
}

TEST(FileStampTest, TextStoredFormAndFileTime) {
  const FileStamp stamp{2016, 3, 13, 6, 40, 30};
  EXPECT_EQ(Content(stamp.Text()), "2016/3/13 6:40:30");

  uint8_t bytes[FileStamp::kStoredSize];
  stamp.ToBytes(bytes);
  EXPECT_EQ(bytes[0], 0xE0);  // 2016 = 0x7E0, little-endian
  EXPECT_EQ(bytes[1], 0x07);
  // Only the month is 3 in this stamp, so this fixes the month's place at offset 4.
  EXPECT_EQ(bytes[4], 3);
  EXPECT_EQ(FileStamp::FromBytes(bytes), stamp);

  // File times count steps of 100 nanoseconds from the start of 1601 in UTC, so the 1234567 added
  // below is about 0.12 seconds.
  const uint64_t fileTime = UINT64_C(131023248300000000);
  FileStamp fromFile;
  ASSERT_TRUE(FileStamp::FromFileTime(fileTime + 1234567, false, fromFile));  // sub-second part dropped
  EXPECT_EQ(fromFile, stamp);
  uint64_t back = 0;
  ASSERT_TRUE(stamp.ToFileTime(false, back));
  EXPECT_EQ(back, fileTime);
  FileStamp local;
  // The local fields depend on the machine's zone, so only the way there and back is checked.
  ASSERT_TRUE(FileStamp::FromFileTime(fileTime, true, local));
  ASSERT_TRUE(local.ToFileTime(true, back));
  EXPECT_EQ(back, fileTime);
}

}  // namespace
}  // namespace lk
