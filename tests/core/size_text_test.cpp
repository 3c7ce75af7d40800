/*
 * Pins the wording of size and duration texts, with values chosen on both sides of the points
 * where the unit changes. Durations have separate entries for seconds and milliseconds, whose
 * limits differ.
 */
#include "core/SizeText.h"

#include <gtest/gtest.h>

#include <string>

namespace lk {
namespace {

// Uses the stored length, so a wrong Length() or a stray zero byte shows up as a difference.
std::string Content(const String& s) { return std::string(s.c_str(), static_cast<size_t>(s.Length())); }

struct TextCase {
  int64_t value;
  const char* expected;
};

TEST(SizeText, UnitBoundaries) {
  // The unit is chosen before rounding: 1048575 / 1024 is just under 1024, so it prints as 1024.00
  // KB and not as 1.00 MB.
  const TextCase cases[] = {
      {0, "0 bytes"},
      {-5, "-5 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {1048575, "1024.00 KB"},
      {1048576, "1.00 MB"},
      {INT64_C(0x3FFFFFFF), "1024.00 MB"},
      {INT64_C(0x40000000), "1.00 GB"},
      {INT64_C(0xFFFFFFFFFF), "1024.00 GB"},
      {INT64_C(0x10000000000), "1.00 TB"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(Content(SizeText(c.value)), c.expected) << c.value;
    EXPECT_EQ(Content(String::FromSize(c.value)), c.expected) << c.value;
  }
}

TEST(DurationText, Seconds) {
  // Minutes start at 100 seconds, not at 60. The remainder is cut: 86459 seconds are 1440 whole
  // minutes, still in the hour form.
  const TextCase cases[] = {
      {0, "0 seconds"},
      {-5, "-5 seconds"},
      {99, "99 seconds"},
      {100, "1 minute, 40 seconds"},
      {121, "2 minutes, 1 seconds"},
      {3599, "59 minutes, 59 seconds"},
      {3600, "1 hour, 0 minutes"},
      {7260, "2 hours, 1 minutes"},
      {86400, "24 hours, 0 minutes"},  // the day form starts above 1440 minutes
      {86459, "24 hours, 0 minutes"},
      {86460, "1 day, 0 hours"},
      {172800, "2 days, 0 hours"},
      {INT64_MAX, "106751991167300 days, 15 hours"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(Content(DurationText(c.value)), c.expected) << c.value;
}

TEST(DurationText, Milliseconds) {
  // Below 100000 the seconds are rounded to one decimal, so 99999 gives 100.0; from there on they
  // are cut.
  const TextCase cases[] = {
      {0, "0 milliseconds"},
      {1, "1 millisecond"},
      {-1, "-1 milliseconds"},
      {999, "999 milliseconds"},
      {1000, "1.0 seconds"},
      {1260, "1.3 seconds"},
      {99999, "100.0 seconds"},
      {100000, "1 minute, 40 seconds"},
      {3599999, "59 minutes, 59 seconds"},
      {3600000, "1 hour, 0 minutes"},
      {86399999, "23 hours, 59 minutes"},
      {86400000, "1 day, 0 hours"},  // 1440 minutes is already a day here
  };
  for (const TextCase& c : cases) EXPECT_EQ(Content(DurationTextMs(c.value)), c.expected) << c.value;
}

}  // namespace
}  // namespace lk
