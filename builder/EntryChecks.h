// Checks of the archive entries a project makes, before anything is written:
// every stored name must stay inside the folder it is joined to and be a
// name Windows can create, explicit destinations get the character and
// device-name checks, and no two entries may land on the same file (letter
// case ignored, as Windows does).
#pragma once

#include <string>

#include "builder/Diagnostics.h"
#include "builder/Project.h"

namespace builder {

/// The longest path Windows' ordinary file calls take, in characters.
constexpr int kMaxWindowsPath = 259;

/// Reports each refused name and each second entry of a name at the line of
/// its [[file]] table.
void CheckEntryNames(const Project& project, Diagnostics& diagnostics);

/// True when the bytes are valid UTF-8 (no overlong forms or surrogates).
bool IsValidUtf8(const std::string& text);

}  // namespace builder
