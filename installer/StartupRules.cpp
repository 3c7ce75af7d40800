/*
 * Maps plain values handed in by the caller to start-up answers. SystemBit narrows a version by
 * platform and then by major and minor number; the other functions judge bitness, the default
 * folder and the command line. They share no state and may be called in any order.
 */
#include "installer/StartupRules.h"

namespace sea {

uint32_t SystemBit(const lk::OsVersion& v) {
  // Each product type other than workstation counts as a server.
  const bool server = v.productType != lk::kProductWorkstation;
  switch (v.platform) {
    case lk::kPlatformWin32s:
      return kSystemWin32s;
    case lk::kPlatformWindows9x:
      if (v.major != 4) return kSystemOther;
      // Upper bounds in rising order: 4.10 fails this test and passes the next, 4.90 fails both.
      if (v.minor < 10) return kSystemWindows95;
      if (v.minor < 90) return kSystemWindows98;
      return kSystemWindowsMe;
    case lk::kPlatformNT:
      break;
    default:
      // An unknown system gets a bit of its own rather than 0, so a mask can still exclude it.
      return kSystemOther;
  }
  switch (v.major) {
    case 3:
      return kSystemNT3;
    case 4:
      return v.minor == 0 ? kSystemNT4 : kSystemOther;
    case 5:
      if (v.minor == 0) return kSystemWindows2000;
      if (v.minor == 1) return kSystemWindowsXP;
      // 5.2 is XP x64 on a workstation and Server 2003 otherwise.
      if (v.minor == 2) return server ? kSystemServer2003 : kSystemWindowsXP;
      return kSystemOther;
    case 6:
      if (v.minor == 0) return server ? kSystemServer2008 : kSystemVista;
      if (v.minor == 1) return server ? kSystemServer2008 : kSystemWindows7;
      if (v.minor == 2 || v.minor == 3) return server ? kSystemServer2012 : kSystemWindows8;
      if (v.minor == 4) return kSystemWindows10;
      return kSystemOther;
    case 10:
      return kSystemWindows10;
    default:
      return kSystemOther;
  }
}

// Values of bitness other than 1 and 2 never refuse.
int BitnessRefusal(uint8_t bitness, bool windowsIs64Bit) {
  if (bitness == 1 && !windowsIs64Bit) return 64;
  if (bitness == 2 && windowsIs64Bit) return 32;
  return 0;
}

bool IsMasterPlaceholder(const lk::String& defaultDir) { return defaultDir.EqualsIgnoreCase("<master>"); }

lk::String OwnExecutablePath(const char* commandLine, const char* moduleFileName) {
  const char* p = commandLine != nullptr ? commandLine : "";
  while (*p != '\0' && lk::IsWhiteSpace(static_cast<uint8_t>(*p))) ++p;
  if (*p == '\0') return lk::String(moduleFileName != nullptr ? moduleFileName : "");
  lk::String path;
  if (*p == '"') {
    for (++p; *p != '\0'; ++p) {
      if (*p == '"') {
        // The quote is not the terminator, so p[1] can be read. Without a closing quote the rest
        // of the text is taken.
        if (p[1] != '"') break;
        ++p;
      }
      path.AppendChar(*p);
    }
  } else {
    while (*p != '\0' && *p != ' ') path.AppendChar(*p++);
  }
  // The extension belongs to the last component only: "C:\a.b\setup" has none.
  bool hasExtension = false;
  for (int32_t i = path.Length() - 1; i >= 0; --i) {
    const char c = path[i];
    if (c == '\\' || c == '/' || c == ':') break;
    if (c == '.') {
      hasExtension = true;
      break;
    }
  }
  // For "C:\a.b\setup /s" the scan stops at the last backslash, which gives "C:\a.b\setup.EXE".
  if (!hasExtension) path.Append(".EXE");
  return path;
}

}  // namespace sea
