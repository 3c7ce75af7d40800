/*
 * Checks the rules that depend on the system and the command line at startup. SystemBit maps a
 * Windows version to a single bit, BitnessRefusal compares a requirement with the running system,
 * and the remaining tests cover the master placeholder and the program's own path. All inputs are
 * passed in, so the results do not depend on the machine that runs the tests.
 */
#include "installer/StartupRules.h"

#include <gtest/gtest.h>

namespace sea {
namespace {

lk::OsVersion Version(uint32_t platform, uint32_t major, uint32_t minor, uint8_t productType = lk::kProductWorkstation) {
  lk::OsVersion v;
  v.platform = platform;
  v.major = major;
  v.minor = minor;
  v.productType = productType;
  return v;
}

TEST(StartupSystemBit, EverySystemRow) {
  constexpr uint32_t nt = lk::kPlatformNT;
  // Windows reports 2 for a domain controller and 3 for a plain server; the rows expect both to be
  // treated as servers.
  constexpr uint8_t server = 3;
  constexpr uint8_t controller = 2;
  struct Case {
    lk::OsVersion version;
    uint32_t bit;
  };
  // On 9x the minor version is matched by range, so 4.3 counts as 4.0 and 4.89 as 4.10. On NT the
  // product type matters from 5.2 to 6.3 only: servers of 5.0 and 10.0 share the workstation's
  // bit. Bit 1 is the fallback for an unlisted version or an unknown platform, which is why 6.5
  // does not slide into the 6.4 row.
  const Case cases[] = {
      {Version(lk::kPlatformWin32s, 3, 10), 2},
      {Version(lk::kPlatformWindows9x, 4, 0), 4},
      {Version(lk::kPlatformWindows9x, 4, 3), 4},
      {Version(lk::kPlatformWindows9x, 4, 10), 8},
      {Version(lk::kPlatformWindows9x, 4, 89), 8},
      {Version(lk::kPlatformWindows9x, 4, 90), 16},
      {Version(lk::kPlatformWindows9x, 4, 99), 16},
      {Version(nt, 3, 51), 32},
      {Version(nt, 4, 0), 64},
      {Version(nt, 5, 0), 128},
      {Version(nt, 5, 0, server), 128},
      {Version(nt, 5, 1), 256},
      {Version(nt, 5, 2), 256},  // XP x64
      {Version(nt, 5, 2, server), 512},
      {Version(nt, 5, 2, controller), 512},
      {Version(nt, 6, 0), 1024},
      {Version(nt, 6, 0, server), 2048},
      {Version(nt, 6, 1, server), 2048},
      {Version(nt, 6, 1), 4096},
      {Version(nt, 6, 2), 8192},
      {Version(nt, 6, 3), 8192},
      {Version(nt, 6, 2, server), 16384},
      {Version(nt, 6, 3, controller), 16384},
      {Version(nt, 6, 4), 32768},
      {Version(nt, 10, 0), 32768},
      {Version(nt, 10, 0, server), 32768},
      {Version(nt, 6, 5), 1},
      {Version(nt, 11, 0), 1},
      {Version(nt, 5, 3), 1},
      {Version(7, 10, 0), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.bit, SystemBit(c.version))
        << "platform " << c.version.platform << " version " << c.version.major << "." << c.version.minor
        << " product type " << int(c.version.productType);
  }
}

TEST(StartupBitness, RefusesOnlyTheMismatch) {
  struct Case {
    uint8_t bitness;
    bool is64;
    int refusal;
  };
  // The result is 0 when the setup may run, else the bitness it would need: 1 asks for a 64-bit
  // system and gives 64 on a 32-bit one, 2 is the reverse and gives 32.
  const Case cases[] = {{0, false, 0}, {0, true, 0}, {1, false, 64}, {1, true, 0},
                        {2, false, 0}, {2, true, 32}, {3, true, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.refusal, BitnessRefusal(c.bitness, c.is64)) << int(c.bitness) << c.is64;
}

// The whole text has to match, so neither a subfolder nor a leading blank is accepted.
TEST(StartupMaster, PlaceholderIgnoresCaseOnly) {
  EXPECT_TRUE(IsMasterPlaceholder("<master>"));
  EXPECT_TRUE(IsMasterPlaceholder("<MASTER>"));
  EXPECT_FALSE(IsMasterPlaceholder("<master>\\sub"));
  EXPECT_FALSE(IsMasterPlaceholder(" <master>"));
  EXPECT_FALSE(IsMasterPlaceholder(""));
}

TEST(StartupOwnPath, TakenFromTheCommandLine) {
  const char* module = "C:\\Real\\setup.exe";
  struct Case {
    const char* commandLine;
    const char* path;
  };
  // A quoted path runs to its closing quote, with doubled quotes read as one; an unquoted path
  // ends at the first blank. ".EXE" is added when the file name has no extension, and the dot in
  // the folder "a.b" does not count as one. A blank command line falls back to the module path.
  const Case cases[] = {
      {"\"C:\\My Setups\\setup.exe\" /a", "C:\\My Setups\\setup.exe"},
      {"  C:\\Setups\\setup.exe /a", "C:\\Setups\\setup.exe"},
      {"setup /a", "setup.EXE"},
      {"\"C:\\a.b\\setup\"", "C:\\a.b\\setup.EXE"},
      {"\"C:\\x\"\"y\\s.exe\"", "C:\\x\"y\\s.exe"},
      {"", module},
      {" \t ", module},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.path, OwnExecutablePath(c.commandLine, module).c_str()) << c.commandLine;
}

}  // namespace
}  // namespace sea
