// The folders this run created. Rights are granted, and empty folders
// removed at the end, only on these: a folder that existed before the run
// belongs to someone else (it may be the Windows folder or another product's).
#pragma once

#include "core/String.h"

namespace sea::win {

/// Creates the folder with its missing parents, like lk::MakeDirectories,
/// and notes every folder the call created. The last error of a failure
/// stays set.
bool MakeFoldersNoted(const lk::String& path);

/// True when this run created the folder (letter case ignored).
bool CreatedThisRun(const lk::String& path);

}  // namespace sea::win
