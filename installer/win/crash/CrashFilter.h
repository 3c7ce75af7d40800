// The process-wide exception filter: an exception that nothing caught
// becomes a crash record and goes to the crash handler, once. The library's
// own faults (internal checks, bad indexes, exhausted memory) reach the same
// handler through the library's fault reporter.
#pragma once

#include <cstdint>

#include "core/win/WinApi.h"
#include "installer/CrashReport.h"

namespace sea::win {

/// The handler of a crash: builds and shows the report. Its result tells
/// whether the report was sent; the process ends either way.
using CrashHandler = bool (*)(const CrashRecord& record);

/// Installs the filter and the library's fault reporter, and remembers the
/// calling thread as the main thread.
void InstallCrashFilter(CrashHandler handler);

/// The thread context of the reported exception; null for a library fault
/// (its walk starts at the reporter's own frame).
const CONTEXT* CrashContext();

/// The thread that installed the filter.
uint32_t MainThreadId();

/// Marks the calling thread as one of the engine's workers (the
/// notification request, the block decoders): a crash there ends the
/// process without a report, so that a background thread can never put a
/// dialog in front of the user.
void MarkWorkerThread();

/// Headroom the filter gives itself on a stack overflow: the faulting
/// thread's stack is exhausted, so the report runs 64 KiB further up, in
/// frames the overflow has already abandoned.
constexpr uint32_t kStackOverflowHeadroom = 64 * 1024;

}  // namespace sea::win
