// Reference counts of shared files in the system's `SharedDLLs` key.
#pragma once

#include <vector>

#include "core/String.h"

namespace sea::win {

/// Adds one to the `SharedDLLs` count of every item of the shared list
/// (destinations with their markers), counting an item that occurs twice
/// once, and returns the `SharedFiles` text: the quoted items joined by ";".
/// The text starts from `earlierSharedFiles`, the `SharedFiles` value of the
/// installation this one replaces: its items were counted by that run and
/// are not counted again, and they stay in the text so that the uninstaller
/// takes each count back exactly once. Failures are logged, or appended to
/// the failure summary when the key cannot be opened. Without new items to
/// count (an empty list) the key is not touched. Returns the empty text
/// unless `ProductFlags` bit 2 is set.
lk::String IncrementSharedCounts(const std::vector<lk::String>& sharedList,
                                 const lk::String& earlierSharedFiles = lk::String());

}  // namespace sea::win
