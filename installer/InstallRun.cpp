/*
 * Collects the log text and the failure summary of a run in statics that all callers share. The
 * logging functions end in Write, which appends to the memory copy and then hands the same bytes
 * to the sink, if one is set.
 */
#include "installer/InstallRun.h"

#include <cstring>

namespace sea {

namespace {

// Not owned: the sink must stay alive until another one or null is set.
LogBodySink* g_sink = nullptr;

lk::String& Body() {
  static lk::String body;
  return body;
}

void Write(const char* bytes, int32_t length) {
  if (!bytes || length <= 0) return;
  Body().Append(bytes, length);
  if (g_sink) g_sink->Write(bytes, length);
}

}  // namespace

// Text logged earlier is not replayed; the new sink receives later writes only.
void SetLogBodySink(LogBodySink* sink) { g_sink = sink; }

void Log(const char* text) {
  if (text) Write(text, static_cast<int32_t>(std::strlen(text)));
}

void Log(const lk::String& text) { Write(text.Data(), text.Length()); }

void LogTexts(const char* first, ...) {
  va_list args;
  va_start(args, first);
  // A null pointer must close the list, or va_arg reads beyond the arguments passed.
  for (const char* t = first; t; t = va_arg(args, const char*)) Log(t);
  va_end(args);
}

void LogF(const char* format, ...) {
  lk::String text;
  va_list args;
  va_start(args, format);
  text.AppendFormatV(format, args);
  va_end(args);
  Log(text);
}

const lk::String& LogBodyText() { return Body(); }

lk::String& FailureSummary() {
  static lk::String summary;
  return summary;
}

void AppendFailure(const char* text) { FailureSummary().Append(text); }

void AppendFailureF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FailureSummary().AppendFormatV(format, args);
  va_end(args);
}

void ResetInstallRunForTesting() {
  Body().Clear();
  FailureSummary().Clear();
}

}  // namespace sea
