// The fatal-error exit: the library's way out of impossible states.
//
// Fatal() runs the registered handlers (first fatal error only), then the
// fatal display, then ends the process with exit code 1 through the
// runtime's normal exit. A fatal error raised while the handlers or the
// display run goes straight to the exit.
#pragma once

#include <cstdint>

namespace lk {

/// Module names used in internal-check messages.
constexpr const char kModuleCore[] = "lk_core";
constexpr const char kModuleThread[] = "lk_thread";
constexpr const char kModuleSea[] = "Sea";

using FatalHandler = void (*)(const char* text);
using FatalDisplay = void (*)(const char* text);

/// Ends the program with the given text. Never returns.
[[noreturn]] void Fatal(const char* text);
/// Formats into a 4,096-byte buffer, then Fatal.
[[noreturn]] void FatalF(const char* format, ...);
/// "Internal Fatal Error\r\nModule: %s\r\nLine: %d".
[[noreturn]] void InternalFatal(const char* module, int line);
/// The bounds text "Vector<%s>[%d]\r\nmax_index = %d".
[[noreturn]] void FatalIndex(const char* typeName, int32_t index, int32_t count);

/// The reporter of the library's own faults: internal checks, an index out
/// of range, exhausted memory. Those are defects, not messages for the user,
/// so a crash reporter may want them; it is called with the text before the
/// fatal exit begins (once per process, never while a fatal exit runs).
using FaultReporter = void (*)(const char* text);
void SetFaultReporter(FaultReporter reporter);
/// A library fault: the reporter, then Fatal(text).
[[noreturn]] void FatalFault(const char* text);

/// Adds a handler called with the text (at most 100 are called).
void RegisterFatalHandler(FatalHandler handler);
/// Sets the one display function (the installer shows a message box).
void SetFatalDisplay(FatalDisplay display);
/// The application title used in the fatal box caption "FATAL ERROR - %s".
void SetApplicationTitle(const char* title);
const char* ApplicationTitle();

/// The process exit used by Fatal; replaceable so tests can observe fatal
/// paths without ending the test process (the replacement must not return
/// normally: it may throw or longjmp).
using FatalExit = void (*)(int code);
void SetFatalExitForTesting(FatalExit exitFunction);
/// Resets the first-fatal guard (tests only).
void ResetFatalGuardForTesting();

/// The library random generator: x = x * 214013 + 2531011, yields
/// (x >> 16) & 0x7FFF.
class Random {
 public:
  explicit Random(uint32_t seed = 1) : state_(seed) {}
  void Seed(uint32_t seed) { state_ = seed; }
  int32_t Next15();
  int32_t Next30();
  int32_t Next31();
  /// 0 for n < 2, else the 31-bit value modulo n.
  int32_t Below(int32_t n);

 private:
  uint32_t state_;
};

/// The process-wide generator used by the containers' random element.
Random& LibraryRandom();

}  // namespace lk

#define LK_INTERNAL_CHECK(cond, module) \
  do {                                   \
    if (!(cond)) ::lk::InternalFatal((module), __LINE__); \
  } while (0)
