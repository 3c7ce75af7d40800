// The decisions of the start-up checks that depend only on data: which
// operating-system bit a version has, whether the product's bitness refuses
// the running Windows, and where the installer finds its own file. Kept
// portable so that every row is tested natively; installer/win/StartupChecks
// asks the system and applies them.
#pragma once

#include <cstdint>

#include "core/OsDescription.h"
#include "core/String.h"

namespace sea {

/// Operating-system bits of the `ExcludedSystems` mask.
enum ExcludedSystemBit : uint32_t {
  kSystemOther = 1,
  kSystemWin32s = 2,
  kSystemWindows95 = 4,
  kSystemWindows98 = 8,
  kSystemWindowsMe = 16,
  kSystemNT3 = 32,
  kSystemNT4 = 64,
  kSystemWindows2000 = 128,
  kSystemWindowsXP = 256,
  kSystemServer2003 = 512,
  kSystemVista = 1024,
  kSystemServer2008 = 2048,
  kSystemWindows7 = 4096,
  kSystemWindows8 = 8192,
  kSystemServer2012 = 16384,
  kSystemWindows10 = 32768,
};

/// The bit of the running system in the `ExcludedSystems` mask.
uint32_t SystemBit(const lk::OsVersion& version);

/// The product's `Bitness` against the running Windows: 64 when a 64-bit
/// product meets 32-bit Windows, 32 when a 32-bit-only product meets 64-bit
/// Windows (the number shown in the refusal), 0 when the product may run.
int BitnessRefusal(uint8_t bitness, bool windowsIs64Bit);

/// True when the default destination is the "<master>" placeholder (letter
/// case ignored), which the master product's install location replaces.
bool IsMasterPlaceholder(const lk::String& defaultDir);

/// The path of the own executable as the process command line names it:
/// leading white space skipped; a quoted first section taken whole (a doubled
/// quote stands for one), otherwise the text up to the first space; ".EXE"
/// appended when the name has no extension. An empty command line gives the
/// module file name.
lk::String OwnExecutablePath(const char* commandLine, const char* moduleFileName);

}  // namespace sea
