// The version text of an existing file, from its version resource.
#pragma once

#include "core/String.h"

namespace sea::win {

/// The "FileVersion" string of the first translation of the file's version
/// resource, normalised for comparison (commas become dots, blanks, tabs and
/// line ends are removed). Empty when the file has no such string or
/// version.dll is unavailable. The path may be marked Unicode text.
lk::String FileVersionText(const lk::String& path);

}  // namespace sea::win
