// A process-wide destination for log lines written by core code.
//
// Core code (restore points, COM security) reports what it did as log lines,
// but the installation log lives above the core library. The installer
// registers its log writer here at start-up; until then lines are dropped.
#pragma once

namespace lk {

/// Receives one log line without its line end.
using LogLineFn = void (*)(const char* line);

/// Sets the process-wide log line receiver (null drops lines). Set it at
/// start-up, before worker threads exist.
void SetLogLineSink(LogLineFn sink);

/// The current receiver, or null.
LogLineFn LogLineSink();

/// Passes one line to the receiver, if any.
void WriteLogLine(const char* line);

}  // namespace lk
