#include "core/Version.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareVersions, OrderTable) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"1.10", "1.9", 1},
      {"1.2.0", "1.2", 1},
      {"2.1b", "2.1a", 1},
      {"2.1a", "2.1", 1},
      {"27.0.05", "27.0.5", 0},
      {"1.0", "1.0", 0},
      {"", "", 0},
      {"", "0", -1},
      {".5", "0.5", 0},           // a leading "." stands for a zero part
      {"v1.2", "1.2", 1},          // the letter v decides after equal numbers
      {"1a2", "1.2", 1},           // a letter ends a digit run; a is the letter
      {"1.2 (build 7)", "1.2.7", 1},  // d is the last letter
      {"99999999999999999999", "1", 1},
      {"3", "10", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareVersions(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(CompareVersions(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST(CompareVersions, ResultIsTheDifference) {
  EXPECT_EQ(CompareVersions("1.10", "1.7"), 3);
  EXPECT_EQ(CompareVersions("2.1c", "2.1a"), 2);
  EXPECT_EQ(CompareVersions("1.2.3", "1.2"), 1);
  EXPECT_EQ(CompareVersions("1.2", "1.2.3"), -1);
}

}  // namespace
}  // namespace lk
