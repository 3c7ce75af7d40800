// What an entry's destination holds before the write, found with as few
// file-system queries as the decision needs: one attribute query gives both
// the existence and the last-write time, and a file in a folder that this
// run created (and has not written yet) is known to be missing without any
// query. Every query the walk saves is a round trip to the file system (and,
// under Wine, to its server), which dominates the cost of a small file.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "installer/OverwritePolicy.h"
#include "installer/PendingRenames.h"

namespace sea::win {

/// Forgets the folders (and their listed leftovers) remembered by an earlier
/// archive walk.
void ResetCreatedFolders();

/// Makes the folder and its missing parents, like lk::MakeDirectories, and
/// remembers the folder when this call created it. A folder remembered
/// already is not looked at again. False (with the system's last error)
/// when the folder does not exist afterwards.
bool MakeEntryFolder(const lk::String& folder);

/// True when this run created the folder through MakeEntryFolder.
bool FolderCreatedThisRun(const lk::String& folder);

/// Whether a file of the form "<name>.~brisolt" that an earlier,
/// interrupted run may have left can be there: false without a query in a
/// folder this run created, else answered from one listing of the folder's
/// "*.~brisolt" files made at its first question (an attribute query each
/// where the folder cannot be listed; files that are locked or unreadable
/// count as there).
bool LeftoverMayExist(const lk::String& path);

/// The destination's current state. `written` holds the files this run has
/// written: only those can exist in a folder this run created. The version
/// resource is read only for the types whose up-to-date test uses it.
ExistingFile ProbeExistingFile(const lk::String& path, uint32_t type, const WrittenSet& written);

}  // namespace sea::win
