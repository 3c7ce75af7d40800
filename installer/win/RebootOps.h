// Work handed to the next start of Windows: files moved over their targets
// or deleted during the restart (the system's delayed move, or the
// "[rename]" section of "wininit.ini" where that is the only way), and the
// clean-up of stale delayed operations for files this run has written.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "installer/EntryData.h"
#include "installer/PendingRenames.h"
#include "installer/SetupConfig.h"

namespace sea::win {

/// Registers a move of source over target for the next start. On success
/// the thread's last error is set to 170 (ERROR_BUSY) so that callers can
/// tell a deferred move from an immediate one. Fails with 123 for an empty
/// path and 2 when the source does not exist.
bool MoveFileAtReboot(const lk::String& source, const lk::String& target);

/// Registers the deletion of a file for the next start (after clearing its
/// read-only, hidden and system attributes).
bool DeleteFileAtReboot(const lk::String& path);

/// Writes the data to a new "LKT....tmp" file beside the target (or in the
/// temporary folder) and registers it to replace the target at the next
/// start; sets ProductFlags bit 14 on success. Appends its outcome to the
/// report. The temporary file keeps the security it inherits from its
/// folder, so nobody gains rights to what will become the target.
bool ReplaceAtReboot(const lk::String& target, const uint8_t* data, int32_t size, const StampRecord& stamp,
                     lk::String& report);
/// The same with data delivered in pieces; the data must be deliverable
/// from its start (EntryData::CanRestart), or the replacement fails with the
/// report of a temporary file that could not be written.
bool ReplaceAtReboot(const lk::String& target, sea::EntryData& data, const StampRecord& stamp, lk::String& report);
/// Registers a temporary file that already holds the target's new content
/// ("LKT....tmp", beside the target or in the temporary folder: the spool of
/// streamed data) to replace the target at the next start, giving it the
/// time stamp first. An empty `temporary` means none could be written, for
/// the reason `error`, and is reported as such. On failure the temporary file
/// is deleted.
bool ReplaceAtRebootWithFile(const lk::String& target, const lk::String& temporary, const StampRecord& stamp,
                             uint32_t error, lk::String& report);

/// Adds "left=right" to the "[rename]" section of "wininit.ini" in the
/// Windows folder (creating the file or the section when missing).
bool AddWininitRename(const lk::String& left, const lk::String& right);

/// Removes pending moves onto and pending deletions of files in the written
/// set from `PendingFileRenameOperations`; the temporary source of a removed
/// move goes to the Recycle Bin. With `writeLog` the lines go to the log
/// body. Nothing happens when the key or the value is missing.
void CleanPendingOperations(const WrittenSet& written, bool writeLog);

/// Deletes a file into the Recycle Bin, silently and without confirmation.
bool DeleteToRecycleBin(const lk::String& path);

}  // namespace sea::win
