// Folders no installation may use as its destination, whatever named it
// (the command line, the default, a registry value any user can write): the
// Windows folder, the system folders and what lies in them, Program Files
// and Common Files themselves, and the roots of the user profiles.
#pragma once

#include <vector>

#include "core/String.h"

namespace sea {

struct RefusedFolder {
  lk::String Path;
  bool Below = false;  ///< folders inside it are refused too
};

/// The index of the refused folder that `path` is (or lies below, for a
/// folder with Below set); -1 when none. Letter case (ASCII) and trailing
/// backslashes are ignored; empty entries never match.
int FindRefusedDestination(const lk::String& path, const std::vector<RefusedFolder>& refused);

}  // namespace sea
