// Running a batch text of the product: written as "SETUPBAT.BAT" in a
// folder with the SET lines of the installer's folders, run through the
// command interpreter with waiting, its output optionally captured into the
// installation log, and deleted again.
#pragma once

#include "core/String.h"

namespace sea::win {

/// Runs `batch` in `folder`. `logTitle` (or null) names the batch in the
/// log and asks for its output there. True when there was nothing to do or
/// the interpreter was started; false when the file could not be written or
/// the interpreter not started (a box says why, unless in automatic mode).
bool RunBatch(const lk::String& folder, bool hidden, const lk::String& batch, const char* logTitle);

}  // namespace sea::win
