// Clean-up of what an interrupted run left in the temporary folder.
#pragma once

namespace sea::win {

/// Deletes the "LKT....tmp" files of the temporary folder that a killed run
/// left (its log body). A file still open in a running installer cannot be
/// deleted and stays; so do empty files changed in the last ten minutes
/// (another run may have just made the name) and files a pending restart
/// operation names.
void RemoveStaleTemporaries();

}  // namespace sea::win
