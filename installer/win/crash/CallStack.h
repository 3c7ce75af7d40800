// The call stack of the crash report: one line per frame, "address
// module+offset", followed by the symbol when DBGHELP.DLL knows one.
#pragma once

#include <vector>

#include "core/String.h"
#include "core/win/WinApi.h"
#include "installer/CrashReport.h"

namespace sea::win {

/// Frames are walked from `context` (the faulting thread's registers) or,
/// without one, from the record's frame and instruction pointers. At most
/// kMaxFrames lines.
std::vector<lk::String> WalkCallStack(const CrashRecord& record, const CONTEXT* context,
                                      const std::vector<CrashModule>& modules);

constexpr int kMaxFrames = 64;

}  // namespace sea::win
