// engine-probe: a test build of the engine for the end-to-end tests. It runs
// the engine's own start-up on a payload built onto it with brisolt-build,
// then does what the environment variable BRISOLT_PROBE names:
//   sequence    the automatic installation (or, with /u, the uninstallation),
//               appending every progress percentage as one line to the file
//               BRISOLT_PROBE_PROGRESS; when BRISOLT_PROBE_WATCH names items
//               (separated by "|"), each line also has one character per
//               item, 1 when it exists at that moment and 0 when not:
//                 ROOT\key             the key exists (HKLM, HKCU, HKCR)
//                 ROOT\key@name        the value exists ("@" alone: the default)
//                 ROOT\key@name~text   the value's text contains text (any case)
//                 anything else        a file or folder exists
//               so a test sees what each step has done when the next
//               milestone is reported
//   write       an access violation writing address 0x10
//   read        an access violation reading address 0x20
//   overflow    a stack overflow through unbounded recursion
//   fatal       an index out of range in a library container
//   breakpoint  a breakpoint exception (not reported)
// The crashes come after the automatic road and one log line, so the
// installation log has its folder. The shipped engine has none of these
// modes: they exist only in this program.
#include <cstring>

#include "core/Vector.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/SetupConfig.h"
#include "installer/win/AutomaticRoad.h"
#include "installer/win/FatalDisplay.h"
#include "installer/win/InstallLog.h"
#include "installer/win/InstallSequence.h"
#include "installer/win/Progress.h"
#include "installer/win/Startup.h"
#include "installer/win/StartupChecks.h"
#include "installer/win/crash/CrashHandler.h"

namespace {

volatile int g_sink = 0;
HANDLE g_progressFile = INVALID_HANDLE_VALUE;

// noinline and a live array keep the compiler from turning the recursion
// into a loop.
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

__attribute__((noinline)) void Crash(const lk::String& how) {
  if (how == "write") {
    *reinterpret_cast<volatile int*>(0x10) = 1;
  } else if (how == "read") {
    g_sink = *reinterpret_cast<volatile int*>(0x20);
  } else if (how == "overflow") {
    g_sink = Recurse(0);
  } else if (how == "fatal") {
    lk::Vector<int> values;
    values.Add(1);
    g_sink = values[5];
  } else if (how == "breakpoint") {
    ::DebugBreak();
  }
}

lk::String Environment(const char* name) {
  static char value[8192];
  value[0] = 0;
  const DWORD length = ::GetEnvironmentVariableA(name, value, sizeof value);
  if (length >= sizeof value) value[0] = 0;
  return lk::String(value);
}

char g_watch[8192];

// ROOT\key[@name[~text]], split in place.
bool RegistryItemExists(char* item) {
  HKEY root = nullptr;
  if (::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, item, 5, "HKLM\\", 5) == CSTR_EQUAL) root = HKEY_LOCAL_MACHINE;
  if (::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, item, 5, "HKCU\\", 5) == CSTR_EQUAL) root = HKEY_CURRENT_USER;
  if (::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, item, 5, "HKCR\\", 5) == CSTR_EQUAL) root = HKEY_CLASSES_ROOT;
  char* name = strchr(item + 5, '@');
  char* wanted = nullptr;
  if (name != nullptr) {
    *name++ = 0;
    wanted = strchr(name, '~');
    if (wanted != nullptr) *wanted++ = 0;
  }
  HKEY handle = nullptr;
  if (::RegOpenKeyExA(root, item + 5, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  bool found = true;
  if (name != nullptr) {
    static char data[32768];
    DWORD size = sizeof data - 1;
    found = ::RegQueryValueExA(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS;
    if (found && wanted != nullptr) {
      data[size] = 0;
      ::CharLowerA(data);
      ::CharLowerA(wanted);
      found = strstr(data, wanted) != nullptr;
    }
  }
  ::RegCloseKey(handle);
  return found;
}

bool IsRegistryItem(const char* item) {
  return item[0] == 'H' && item[1] == 'K' && item[2] != 0 && item[3] != 0 && item[4] == '\\';
}

// One character per watched item: 1 when it exists now.
lk::String WatchedStates() {
  lk::String states;
  char items[sizeof g_watch];
  lstrcpynA(items, g_watch, sizeof items);
  char* item = items;
  while (item != nullptr && *item != 0) {
    char* next = strchr(item, '|');
    if (next != nullptr) *next++ = 0;
    const bool exists =
        IsRegistryItem(item) ? RegistryItemExists(item) : ::GetFileAttributesA(item) != INVALID_FILE_ATTRIBUTES;
    states.AppendChar(exists ? '1' : '0');
    item = next;
  }
  return states;
}

void RecordProgress(int percent) {
  char number[16];
  wsprintfA(number, "%d", percent);
  lk::String line(number);
  if (g_watch[0] != 0) {
    line.AppendChar(' ');
    line.Append(WatchedStates());
  }
  line.Append("\r\n");
  DWORD written = 0;
  ::WriteFile(g_progressFile, line.c_str(), static_cast<DWORD>(line.Length()), &written, nullptr);
}

void StartRecording() {
  const lk::String path = Environment("BRISOLT_PROBE_PROGRESS");
  g_progressFile = ::CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  lstrcpynA(g_watch, Environment("BRISOLT_PROBE_WATCH").c_str(), sizeof g_watch);
  sea::SetProgressListener(RecordProgress);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  using namespace sea::win;
  HardenDllLoading();
  SetApplicationTitle();
  InstallCrashReporter();
  InitialiseOle();
  RegisterFatalDisplay();
  StoreStartupState(instance, commandLine);
  ParseCommandLineIntoConfig();
  const lk::String mode = Environment("BRISOLT_PROBE");
  // The uninstaller is a copy of this program, so it uninstalls as the
  // engine does.
  if (sea::GlobalSetupConfig().UninstallMode) {
    EnableTakeOwnershipPrivilege();
    if (mode == "sequence") StartRecording();
    RunUninstallPath();
  }
  OpenOwnExecutable();
  LoadPayloadAndConfiguration();
  if (mode == "sequence") {
    StartRecording();
    RunStartupChecks();
    RunSilentInstallation();
  }
  RunAutomaticRoad();
  StartInstallLogBody();
  sea::Log("The probe is about to crash.\r\n");
  Crash(mode);
  return 0;
}
