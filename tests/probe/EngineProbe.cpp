// engine-probe: a test build of the engine for the end-to-end tests. It runs
// the engine's own start-up on a payload built onto it with brisolt-build,
// then does what the environment variable BRISOLT_PROBE names:
//   sequence    the automatic installation, appending every progress
//               percentage as one line to the file BRISOLT_PROBE_PROGRESS
//   write       an access violation writing address 0x10
//   read        an access violation reading address 0x20
//   overflow    a stack overflow through unbounded recursion
//   fatal       an index out of range in a library container
//   breakpoint  a breakpoint exception (not reported)
// The crashes come after the automatic road and one log line, so the
// installation log has its folder. The shipped engine has none of these
// modes: they exist only in this program.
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

void RecordProgress(int percent) {
  char line[16];
  const int length = wsprintfA(line, "%d\r\n", percent);
  DWORD written = 0;
  ::WriteFile(g_progressFile, line, static_cast<DWORD>(length), &written, nullptr);
}

lk::String Environment(const char* name) {
  char value[MAX_PATH] = {};
  ::GetEnvironmentVariableA(name, value, sizeof value);
  return lk::String(value);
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
  OpenOwnExecutable();
  LoadPayloadAndConfiguration();
  const lk::String mode = Environment("BRISOLT_PROBE");
  if (mode == "sequence") {
    const lk::String path = Environment("BRISOLT_PROBE_PROGRESS");
    g_progressFile = ::CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    sea::SetProgressListener(RecordProgress);
    RunStartupChecks();
    RunSilentInstallation();
  }
  RunAutomaticRoad();
  StartInstallLogBody();
  sea::Log("The probe is about to crash.\r\n");
  Crash(mode);
  return 0;
}
