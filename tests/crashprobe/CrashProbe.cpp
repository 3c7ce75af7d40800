// crash-probe: a test build of the engine that crashes on request, so the
// end-to-end tests can watch the crash reporter at work. It runs the
// engine's own start-up and automatic road (so a payload built onto it
// with brisolt-build is read, and the installation log has its folder),
// writes a log line, and then fails in the way named by the environment
// variable BRISOLT_CRASH:
//   write       an access violation writing address 0x10
//   read        an access violation reading address 0x20
//   overflow    a stack overflow through unbounded recursion
//   fatal       an index out of range in a library container
//   breakpoint  a breakpoint exception (not reported)
// The shipped engine has none of this: it is built only into this program.
#include "core/Vector.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/SetupConfig.h"
#include "installer/win/AutomaticRoad.h"
#include "installer/win/FatalDisplay.h"
#include "installer/win/InstallLog.h"
#include "installer/win/Startup.h"
#include "installer/win/crash/CrashHandler.h"

namespace {

volatile int g_sink = 0;

// noinline and a live array keep the compiler from turning the recursion
// into a loop.
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

__attribute__((noinline)) void Crash(const char* kind) {
  const lk::String how(kind);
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
  RunAutomaticRoad();
  StartInstallLogBody();
  sea::Log("The probe is about to crash.\r\n");
  char kind[32] = {};
  ::GetEnvironmentVariableA("BRISOLT_CRASH", kind, sizeof kind);
  Crash(kind);
  return 0;
}
