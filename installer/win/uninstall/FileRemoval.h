// The file phase of an uninstallation: the recorded files, the pending
// operations and conditional deletions, then the recorded folders, deepest
// first, and the rewrite of the uninstall data with what is left.
#pragma once

namespace sea::win {

/// Deletes every file record; a file that cannot be deleted is reported and
/// recorded again for the rewritten uninstall data.
void RemoveFiles();

/// Drops pending operations on the deleted files and runs the conditional
/// deletions of the uninstallation.
void RunPendingAndConditionalDeletions();

/// Removes the recorded folders that are empty, longest path first, with
/// their empty parents inside the install folder; then rewrites the
/// uninstall data file.
void RemoveFoldersAndRewriteData();

}  // namespace sea::win
