// The decisions at the end of an installation: whether Windows restarts,
// and whether the program given with /r starts.
#pragma once

#include "core/String.h"

namespace sea {

/// What the end of the installation does about a restart.
enum class RestartAction {
  kNone,        ///< nothing waits for a restart
  kRestartNow,  ///< restart without a question
  kAsk,         ///< ask the user
};

/// A replacement or deletion waiting for the next start makes a restart
/// necessary; an automatic installation restarts at once unless the product
/// asks first (ProductFlags bit 41).
RestartAction DecideRestartAction(bool rebootRequired, bool automaticMode, bool askBeforeRestart);

/// The /r program starts only after a run with an empty failure summary,
/// and never when Windows is about to restart.
bool ShouldLaunchOnExit(const lk::String& command, const lk::String& failureSummary, bool restarting);

}  // namespace sea
