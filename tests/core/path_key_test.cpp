/*
 * Checks that spellings of one path, in ANSI or marked UTF-8 and in either case, come to a single
 * key that SamePath can compare. Case is folded one UTF-16 unit at a time.
 */
#include "core/PathKey.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

TEST(PathKey, FoldCaseUnit) {
  // No single offset will do: 0xC9 moves by 0x20, 0x100 by 1, 0x386 by 0x26, and 0x178 goes down
  // to 0xFF. 0xD7 lies among capitals but stays.
  const uint16_t rows[][2] = {
      {'A', 'a'},     {'z', 'z'},     {0xC9, 0xE9},   {0xD7, 0xD7},   {0xDE, 0xFE},   {0xDF, 0xDF},
      {0x100, 0x101}, {0x101, 0x101}, {0x139, 0x13A}, {0x13A, 0x13A}, {0x178, 0xFF},  {0x17D, 0x17E},
      {0x3A9, 0x3C9}, {0x3A2, 0x3A2}, {0x386, 0x3AC}, {0x38F, 0x3CE}, {0x401, 0x451}, {0x42F, 0x44F},
      {0x44F, 0x44F}, {0x4E00, 0x4E00},
  };
  for (const auto& r : rows) EXPECT_EQ(r[1], FoldCaseUnit(r[0])) << std::hex << r[0];
}

TEST(PathKey, OneKeyForEachName) {
  // ASCII stays ASCII (also when it was marked); the rest becomes marked UTF-8.
  EXPECT_STREQ("c:\\app\\main.exe", PathKey("C:\\App\\MAIN.exe").c_str());
  EXPECT_STREQ("c:\\app", PathKey("|C:\\APP").c_str());
  EXPECT_STREQ("|c:\\\xc3\xa9t\xc3\xa9", PathKey("C:\\\xc9T\xc9").c_str());  // ANSI (Latin-1 stand-in)
  EXPECT_STREQ("|c:\\\xc3\xa9t\xc3\xa9", PathKey("|C:\\\xc3\x89T\xc3\x89").c_str());
  EXPECT_TRUE(SamePath("|C:\\\xce\xa9MEGA", "|c:\\\xcf\x89mega"));
  EXPECT_TRUE(SamePath("C:\\Caf\xe9", "|c:\\CAF\xc3\x89"));
  EXPECT_FALSE(SamePath("C:\\Cafe", "|C:\\Caf\xc3\xa9"));
  EXPECT_STREQ("", PathKey("").c_str());
}

}  // namespace
}  // namespace lk
