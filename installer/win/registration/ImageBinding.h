// Image binding: the imports of an installed executable are bound to the
// system's DLLs (imagehlp.dll, looked up at run time), keeping the file's
// time stamp so that the overwrite decisions of a later installation are
// not disturbed.
#pragma once

#include "core/String.h"

namespace sea::win {

/// Binds one executable inside a fault guard and logs
/// "Binding <path> : OK" or "... : FAILED" with the system's reason.
void BindExecutable(const lk::String& path);

}  // namespace sea::win
