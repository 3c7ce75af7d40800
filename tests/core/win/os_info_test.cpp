/*
 * Compares the library's record and description of the running Windows with what the system
 * reports; the description is checked by its start, end and parts, since the full text depends on
 * the machine.
 */
#include "core/win/OsInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "core/win/WinApi.h"

namespace lk::win {
namespace {

TEST(OsInfoTest, RecordMatchesTheSystem) {
  const OsVersion& v = CurrentOsVersion();
  // The same address both times means one shared record.
  EXPECT_EQ(&v, &CurrentOsVersion());
  EXPECT_EQ(v.platform, kPlatformNT);
  EXPECT_TRUE(IsWindowsNT());
  EXPECT_GE(v.major, 5u);

  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
  BOOL wow64 = FALSE;
  if (isWow64 != nullptr) isWow64(::GetCurrentProcess(), &wow64);
  // This holds for a 32-bit test process, where running under WoW64 means a 64-bit Windows.
  EXPECT_EQ(Is64BitWindows(), wow64 != FALSE);
  EXPECT_EQ(IsServer2003GenerationOrLater(), lk::IsServer2003GenerationOrLater(v));

  const std::string text = OsDescriptionText().c_str();
  EXPECT_EQ(text.rfind("Windows ", 0), 0u) << text;
  EXPECT_NE(text.back(), ' ');
  EXPECT_EQ(text.find(" x64") != std::string::npos, Is64BitWindows()) << text;
  // Leaving out service pack and edition may only shorten the end of the text.
  const std::string bare = OsDescriptionText(kOsNoServicePack | kOsNoEdition).c_str();
  EXPECT_EQ(text.rfind(bare, 0), 0u) << bare << " / " << text;
}

}  // namespace
}  // namespace lk::win
