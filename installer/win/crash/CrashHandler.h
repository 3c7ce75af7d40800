// The engine's crash handler: the report goes into the failure summary and
// Install.LOG first, then the crash dialog shows it, and "Inform Us" sends
// it to the publisher's address.
#pragma once

#include "installer/CrashReport.h"

namespace sea::win {

/// Installs the exception filter with the engine's handler (start-up step 2).
void InstallCrashReporter();

/// The handler: true when the report was sent.
bool HandleEngineCrash(const CrashRecord& record);

}  // namespace sea::win
