// The uninstaller: one ordered sequence of steps, each undoing one kind of
// change made by the installation, with the failures collected for one
// report at the end.
#pragma once

#include "core/String.h"

namespace sea::win {

/// Removes the product whose uninstall key is named `keyName`. True when the
/// run ended with an empty failure summary; false when the product could not
/// be found or its information not loaded (`*found` then false), and after
/// a run that left something behind.
bool RunUninstall(const lk::String& keyName, bool* found);

}  // namespace sea::win
