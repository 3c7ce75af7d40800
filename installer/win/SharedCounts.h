// Reference counts of shared files in the system's `SharedDLLs` key.
#pragma once

#include <vector>

#include "core/String.h"

namespace sea::win {

/// Adds one to the `SharedDLLs` count of every item of the shared list
/// (destinations with their markers), counting an item that occurs twice
/// once, and returns the `SharedFiles` text: the quoted items joined by ";".
/// Failures are logged, or appended to the failure summary when the key
/// cannot be opened. Does nothing (and returns the empty text) for an empty
/// list or unless `ProductFlags` bit 2 is set.
lk::String IncrementSharedCounts(const std::vector<lk::String>& sharedList);

}  // namespace sea::win
