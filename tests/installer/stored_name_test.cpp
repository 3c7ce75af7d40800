/*
 * Checks which file names are accepted and which fault is reported for the others. CheckStoredName
 * applies the strict rules for names of entries, which must stay relative, while
 * CheckDestinationName allows full paths. Both return one fault even if several apply, so the
 * tables also fix which check wins. StoredNameFaultText supplies the wording for each fault.
 */
#include "installer/StoredName.h"

#include <gtest/gtest.h>

#include <string>

namespace sea {
namespace {

using F = StoredNameFault;

TEST(StoredNameTest, EntryNames) {
  // A component may have 255 units; the row with 256 is the first that fails. The limit holds for
  // each component, not for the whole name.
  const std::string longComponent(255, 'z');
  const std::string tooLong(256, 'z');
  // 128 two-byte characters are 128 units; 64 four-byte ones are 128 units.
  std::string wideOk = "|";
  // 255 characters of two bytes make 510 bytes but 255 UTF-16 units, so this passes only if units
  // are counted.
  for (int i = 0; i < 255; ++i) wideOk += "\xc3\xa9";
  std::string wideTooLong = "|";
  // Each of these characters takes two UTF-16 units, so 128 of them make 256, one past the limit.
  for (int i = 0; i < 128; ++i) wideTooLong += "\xf0\x9f\x98\x80";
  struct Case {
    std::string name;
    F fault;
  };
  // Several rows break more than one rule. ".." is a parent component, not a trailing dot, while
  // "..." is the latter. "\\?\C:\x" counts as UNC before its "?" is looked at, and a colon means a
  // drive only after a single letter, so "1:x" is a reserved character. Device names are matched
  // in any case and in every component, up to the first dot and without blanks before it: "nul
  // .txt" is refused. A superscript digit counts too, but COM10 and LPT0 are ordinary names.
  const Case cases[] = {
      {"readme.txt", F::kNone},
      {"bin\\tool.exe", F::kNone},
      {"bin/sub/tool.exe", F::kNone},
      {"b/0@+", F::kNone},
      {"..a\\b..c\\...d.txt", F::kNone},
      {"CONSOLE.txt", F::kNone},
      {"COM10", F::kNone},
      {"LPT0.txt", F::kNone},
      {"xNUL", F::kNone},
      {"|\xc5\x81ukasz\\\xd0\x94.txt", F::kNone},
      {longComponent, F::kNone},
      {"a\\" + longComponent, F::kNone},
      {wideOk, F::kNone},
      {"", F::kEmpty},
      {"|", F::kEmpty},
      {"..", F::kParentComponent},
      {"..\\..\\escape1.txt", F::kParentComponent},
      {"a\\..\\..\\b", F::kParentComponent},
      {"a/../b", F::kParentComponent},
      {"a\\..", F::kParentComponent},
      {"|..\\x", F::kParentComponent},
      {"\\windows\\escape2.txt", F::kRooted},
      {"/etc/x", F::kRooted},
      {"\\\\server\\share\\x", F::kUnc},
      {"//server/share/x", F::kUnc},
      {"\\\\?\\C:\\x", F::kUnc},
      {"C:\\windows\\x.dll", F::kDrive},
      {"C:x", F::kDrive},
      {"z:", F::kDrive},
      {"notes:2024.txt", F::kReservedCharacter},
      {"a<b", F::kReservedCharacter},
      {"a>b", F::kReservedCharacter},
      {"a\"b", F::kReservedCharacter},
      {"a|b", F::kReservedCharacter},
      {"a?b", F::kReservedCharacter},
      {"a*b", F::kReservedCharacter},
      {"1:x", F::kReservedCharacter},
      {"a\tb", F::kControlCharacter},
      {"a\x1f", F::kControlCharacter},
      {std::string("a\0b", 3), F::kControlCharacter},
      {"CON", F::kDeviceName},
      {"con", F::kDeviceName},
      {"PRN.log", F::kDeviceName},
      {"aux.tar.gz", F::kDeviceName},
      {"NUL.txt", F::kDeviceName},
      {"nul .txt", F::kDeviceName},
      {"COM1.txt", F::kDeviceName},
      {"com9", F::kDeviceName},
      {"LPT1", F::kDeviceName},
      {"Lpt9.x", F::kDeviceName},
      {"sub\\CON\\x.txt", F::kDeviceName},
      {"|COM\xc2\xb9.txt", F::kDeviceName},
      {"CONIN$", F::kDeviceName},
      {"conout$.x", F::kDeviceName},
      {"a.", F::kTrailingDotOrSpace},
      {"a ", F::kTrailingDotOrSpace},
      {"dir.\\x", F::kTrailingDotOrSpace},
      {"dir \\x", F::kTrailingDotOrSpace},
      {".", F::kTrailingDotOrSpace},
      {".\\x", F::kTrailingDotOrSpace},
      {"...", F::kTrailingDotOrSpace},
      {tooLong, F::kComponentTooLong},
      {"a\\" + tooLong + "\\b", F::kComponentTooLong},
      {wideTooLong, F::kComponentTooLong},
      {"a\\\\b", F::kEmptyComponent},
      {"a\\", F::kEmptyComponent},
      {"a/", F::kEmptyComponent},
  };
  for (const Case& c : cases) {
    // The size is passed along so that the zero byte inside "a\0b" is seen as a control character
    // instead of ending the name.
    EXPECT_EQ(c.fault, CheckStoredName(c.name.data(), static_cast<int32_t>(c.name.size()))) << c.name;
  }
  EXPECT_EQ(F::kNone, CheckStoredName(lk::String("a\\b.txt")));
  EXPECT_EQ(F::kParentComponent, CheckStoredName("..\\x"));  // measured to the terminator
  // A null pointer with length zero is reported as an empty name.
  EXPECT_EQ(F::kEmpty, CheckStoredName(nullptr, 0));
}

TEST(StoredNameTest, DestinationNames) {
  struct Case {
    const char* text;
    F fault;
  };
  // Roots, shares, drives, ".." and trailing dots or blanks are all accepted here. A colon is
  // still allowed only after a drive letter at the start, and "|" only as the leading marker.
  // "\\?\C:\x" now fails on its question mark, because shares themselves are permitted. Device
  // names remain refused in every component, also behind a variable such as %InstallDir%.
  const Case cases[] = {
      {"C:\\Apps\\x", F::kNone},
      {"C:x", F::kNone},
      {"%InstallDir%\\bin\\", F::kNone},
      {"..\\shared\\", F::kNone},
      {"\\\\server\\share\\x", F::kNone},
      {"\\windows\\x.dll", F::kNone},
      {"a.\\b ", F::kNone},
      {"new name.txt", F::kNone},
      {"|C:\\\xc5\x81ukasz", F::kNone},
      {"", F::kEmpty},
      {"C:\\a:b", F::kReservedCharacter},
      {"notes:2024.txt", F::kReservedCharacter},
      {":x", F::kReservedCharacter},
      {"C:\\a\"b", F::kReservedCharacter},
      {"C:\\a*", F::kReservedCharacter},
      {"C:\\a|b", F::kReservedCharacter},
      {"\\\\?\\C:\\x", F::kReservedCharacter},
      {"C:\\a\nb", F::kControlCharacter},
      {"C:\\Apps\\NUL", F::kDeviceName},
      {"COM1.txt", F::kDeviceName},
      {"%InstallDir%\\aux\\x", F::kDeviceName},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fault, CheckDestinationName(c.text)) << c.text;
}

TEST(StoredNameTest, EveryFaultHasText) {
  // The loop relies on kEmptyComponent being the last value and on values without gaps. A fault
  // added after it would not be reached until this bound is moved.
  for (int i = 0; i <= static_cast<int>(F::kEmptyComponent); ++i) {
    const std::string text = StoredNameFaultText(static_cast<F>(i));
    EXPECT_FALSE(text.empty());
    // The general wording is not enough for any value in the range; each needs a text of its own.
    EXPECT_NE("is not a valid name", text) << i;
  }
}

}  // namespace
}  // namespace sea
