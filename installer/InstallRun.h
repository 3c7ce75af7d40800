// The state of one installation run that every step writes to: the log body
// and the failure summary.
//
// Steps write their lines to the log body (CR LF-terminated) and append
// user-relevant failures to the failure summary; the run succeeded exactly
// when the summary is empty at the end. The log body lives in a temporary
// file on Windows; the portable sink here lets steps and tests write to it
// without knowing where it is kept.
#pragma once

#include <cstdarg>

#include "core/String.h"

namespace sea {

/// Where log-body text goes. The engine installs a sink backed by the
/// temporary log file when its progress dialog appears; until then (and in
/// native tests) the text is kept in memory.
class LogBodySink {
 public:
  virtual ~LogBodySink() = default;
  virtual void Write(const char* bytes, int32_t length) = 0;
};

void SetLogBodySink(LogBodySink* sink);

/// Writes text to the log body.
void Log(const char* text);
void Log(const lk::String& text);
/// Writes several texts in a row (null-terminated list).
void LogTexts(const char* first, ...);
/// printf-style write to the log body.
void LogF(const char* format, ...);

/// The in-memory copy of everything logged (always kept; small).
const lk::String& LogBodyText();

/// The failure summary of this run.
lk::String& FailureSummary();
void AppendFailure(const char* text);
void AppendFailureF(const char* format, ...);

/// Clears the log text and the failure summary (tests).
void ResetInstallRunForTesting();

}  // namespace sea
