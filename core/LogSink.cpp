/*
 * Holds the receiver in one global pointer; WriteLogLine also drops a null line itself.
 */
#include "core/LogSink.h"

namespace lk {

namespace {
LogLineFn g_sink = nullptr;
}  // namespace

void SetLogLineSink(LogLineFn sink) { g_sink = sink; }

LogLineFn LogLineSink() { return g_sink; }

void WriteLogLine(const char* line) {
  if (g_sink != nullptr && line != nullptr) g_sink(line);
}

}  // namespace lk
