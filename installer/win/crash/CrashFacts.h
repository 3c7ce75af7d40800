// What the crash report says about the process: its modules (tool-help,
// else psapi.dll), the call stack (DBGHELP.DLL when present, else the chain
// of frame pointers), times, the system's names and the user's locale.
#pragma once

#include "installer/CrashReport.h"

namespace sea::win {

/// Gathers the facts for `record` on the crashed thread.
CrashFacts GatherCrashFacts(const CrashRecord& record);

}  // namespace sea::win
