/*
 * Ends the process on an unrecoverable error and holds a small pseudo-random generator. The fault
 * functions build a message, offer it to the reporter at most once and pass it to Fatal, which
 * drains the handler list, calls the display and exits. Guard flags are set before the callbacks
 * run, so an error raised inside one cannot start the sequence again.
 */
#include "core/Fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/TextFormat.h"

namespace lk {

namespace {

constexpr int kMaxHandlers = 100;

FatalHandler g_handlers[kMaxHandlers];
int g_handlerCount = 0;
FatalDisplay g_display = nullptr;
bool g_inFatal = false;
const char* g_title = "";
FatalExit g_exit = nullptr;
FaultReporter g_reporter = nullptr;
bool g_reported = false;

[[noreturn]] void EndProcess() {
  // A replacement that returns after all falls through to the real exit, which keeps the noreturn
  // promise.
  if (g_exit) g_exit(1);
  // Through the runtime's normal exit, so that its termination steps run.
  std::exit(1);
}

}  // namespace

void Fatal(const char* text) {
  if (!text) text = "";
  // Only the first fatal error runs the handlers and the display; one raised
  // while they run ends the process at once.
  if (g_inFatal) EndProcess();
  g_inFatal = true;
  while (g_handlerCount > 0) {
    // Handlers run last registered first. The count drops before the call, so a handler is already
    // off the list while it runs.
    FatalHandler h = g_handlers[--g_handlerCount];
#if __cpp_exceptions
    try {
      h(text);
    } catch (...) {
    }
#else
    // The engine is built without exceptions: a handler cannot throw there.
    h(text);
#endif
  }
  if (g_display) g_display(text);
#ifndef BRISOLT_WINDOWS
  else
    std::fprintf(stderr, "FATAL ERROR - %s\n%s\n", g_title, text);
#endif
  EndProcess();
}

void FatalF(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  FormatV(buffer, sizeof buffer, format, args);
  va_end(args);
  // Guarantees a terminator when the formatted text fills the buffer.
  buffer[sizeof buffer - 1] = 0;
  Fatal(buffer);
}

void SetFaultReporter(FaultReporter reporter) { g_reporter = reporter; }

void FatalFault(const char* text) {
  if (g_reporter && !g_reported && !g_inFatal) {
    g_reported = true;
    g_reporter(text ? text : "");
  }
  Fatal(text);
}

void InternalFatal(const char* module, int line) {
  char buffer[256];
  FormatText(buffer, sizeof buffer, "Internal Fatal Error\r\nModule: %s\r\nLine: %d", module, line);
  FatalFault(buffer);
}

void FatalIndex(const char* typeName, int32_t index, int32_t count) {
  char buffer[512];
  // The highest valid index is shown, so an empty vector reports max_index = -1.
  FormatText(buffer, sizeof buffer, "Vector<%s>[%d]\r\nmax_index = %d", typeName, static_cast<int>(index),
             static_cast<int>(count - 1));
  FatalFault(buffer);
}

void RegisterFatalHandler(FatalHandler handler) {
  // Null handlers and those beyond the table's size are ignored silently.
  if (handler && g_handlerCount < kMaxHandlers) g_handlers[g_handlerCount++] = handler;
}

void SetFatalDisplay(FatalDisplay display) { g_display = display; }
// Only the pointer is kept, so the title text must outlive its use.
void SetApplicationTitle(const char* title) { g_title = title ? title : ""; }
const char* ApplicationTitle() { return g_title; }
void SetFatalExitForTesting(FatalExit exitFunction) { g_exit = exitFunction; }
void ResetFatalGuardForTesting() { g_inFatal = false; }

int32_t Random::Next15() {
  state_ = state_ * 214013u + 2531011u;
  return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
}

int32_t Random::Next30() {
  int32_t a = Next15();
  int32_t b = Next15();
  return (a << 15) | b;
}

int32_t Random::Next31() {
  uint32_t a = static_cast<uint32_t>(Next15());
  uint32_t b = static_cast<uint32_t>(Next30());
  // Only the lowest bit of a survives, as bit 30 above the 30 bits of b; the mask clears the sign
  // bit.
  return static_cast<int32_t>(((a << 30) | b) & 0x7FFFFFFF);
}

int32_t Random::Below(int32_t n) {
  if (n < 2) return 0;
  return Next31() % n;
}

Random& LibraryRandom() {
  static Random random;
  return random;
}

}  // namespace lk
