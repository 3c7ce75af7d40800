#include "installer/SharedFiles.h"

#include <gtest/gtest.h>

namespace sea {
namespace {

TEST(SharedList, MarkersByTypeAndPermanence) {
  struct Row {
    uint32_t type;
    uint32_t flags;
    const char* marker;
  };
  const Row rows[] = {
      {1, 0, ""},     {1, 0x20, " "},    {6, 0, " "},    {6, 0x20, " "},
      {7, 0, "^"},    {7, 0x20, " "},    {8, 0, "\xA9"}, {8, 0x20, " "},
      {7, 0x1C, "^"},  // the overwrite mode does not matter
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(r.marker, SharedMarker(r.type, r.flags).c_str()) << r.type << " " << r.flags;
    EXPECT_TRUE(IsSharedType(r.type));
  }
  for (uint32_t type : {0u, 2u, 4u, 5u, 9u, 10u, 12u}) EXPECT_FALSE(IsSharedType(type)) << type;
  EXPECT_STREQ("C:\\W\\c.dll^", SharedListItem("C:\\W\\c.dll", 7, 0).c_str());
}

TEST(SharedList, ValueNameLosesOneMarker) {
  const char* rows[][2] = {
      {"C:\\a.dll^", "C:\\a.dll"},  {"C:\\a.dll ", "C:\\a.dll"},   {"C:\\a.tlb\xA9", "C:\\a.tlb"},
      {"C:\\a.dll", "C:\\a.dll"},   {"C:\\a.dll ^", "C:\\a.dll "}, {"", ""},
  };
  for (const auto& r : rows) EXPECT_STREQ(r[1], SharedValueName(r[0]).c_str()) << r[0];
}

TEST(SharedFilesText, QuotedItemsJoinedOnceEach) {
  lk::String text;
  EXPECT_TRUE(AddSharedFilesItem(text, "C:\\S\\a.dll"));
  EXPECT_TRUE(AddSharedFilesItem(text, "C:\\W\\c.dll^"));
  EXPECT_STREQ("\"C:\\S\\a.dll\";\"C:\\W\\c.dll^\"", text.c_str());
  // Case does not make a second item, a different marker does.
  EXPECT_FALSE(AddSharedFilesItem(text, "c:\\s\\A.DLL"));
  EXPECT_TRUE(AddSharedFilesItem(text, "C:\\S\\a.dll "));
  EXPECT_STREQ("\"C:\\S\\a.dll\";\"C:\\W\\c.dll^\";\"C:\\S\\a.dll \"", text.c_str());
  // A path that is a prefix of a counted one is still its own item.
  EXPECT_TRUE(AddSharedFilesItem(text, "C:\\S\\a"));
  EXPECT_TRUE(SharedFilesContains(text, "C:\\S\\a"));
  EXPECT_FALSE(SharedFilesContains(text, "C:\\S\\b.dll"));
}

}  // namespace
}  // namespace sea
