/*
 * Computes the two end-of-run decisions from the arguments alone, without touching shared state.
 */
#include "installer/SequenceRules.h"

namespace sea {

RestartAction DecideRestartAction(bool rebootRequired, bool automaticMode, bool askBeforeRestart) {
  if (!rebootRequired) return RestartAction::kNone;
  // An interactive run falls through to kAsk even when askBeforeRestart is false.
  if (automaticMode && !askBeforeRestart) return RestartAction::kRestartNow;
  return RestartAction::kAsk;
}

bool ShouldLaunchOnExit(const lk::String& command, const lk::String& failureSummary, bool restarting) {
  return !command.IsEmpty() && failureSummary.IsEmpty() && !restarting;
}

}  // namespace sea
