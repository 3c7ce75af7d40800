// The conditions of the configured file deletions: which files a record
// deletes, by the date of their last change or by their size, and the texts
// the installation pass writes about them. The directory walk and the
// deletions themselves are in installer/win/ConditionalDeletions.h.
#pragma once

#include <cstdint>

#include "core/FileStamp.h"
#include "core/String.h"

namespace sea {

/// Conditions of a FileDeletion record.
enum DeletionCondition : uint8_t {
  kDeleteAlways = 0,
  kDeleteModifiedOn = 1,
  kDeleteModifiedOnOrAfter = 2,
  kDeleteModifiedOnOrBefore = 3,
  kDeleteSizeEquals = 4,
  kDeleteSizeAtLeast = 5,
  kDeleteSizeAtMost = 6,
};

/// Flag bits of a FileDeletion record.
enum DeletionFlag : uint8_t {
  kDeleteAtRestart = 1,         ///< never now: at the next restart
  kDeleteAtRestartOnFailure = 2,
  kDeleteDuringInstall = 4,     ///< the install pass's bit
  kDeleteDuringUninstall = 8,   ///< the uninstall pass's bit
};

/// What the condition says about one file.
enum class DeletionVerdict {
  kDelete,
  kKeep,
  kInvalidDate,  ///< a date condition with a value that holds no valid date
  kInvalidSize,  ///< a size condition with a value that is no number
};

/// Tests one file against a record's condition. `lastWrite` is the file's
/// last change in local time. A date value without a time of day compares
/// the day alone. Conditions outside 1 to 6 delete unconditionally.
DeletionVerdict TestDeletionCondition(uint8_t condition, const lk::String& value, const lk::FileStamp& lastWrite,
                                      int64_t size);

/// "Deleted file: <path>" + CR LF.
lk::String DeletedFileLine(const lk::String& path);
/// "Failed to delete file \"<path>\": <error>" + CR LF.
lk::String DeleteFailedLine(const lk::String& path, const lk::String& errorText);
/// The line of a deletion put off to the next restart: ends in "." when the
/// record asked for that, else in ": " and the error of the failed attempt.
lk::String DeleteAtRestartLine(const lk::String& path, bool requested, const lk::String& errorText);
/// The failure-summary report of a deferred deletion that could not be registered.
lk::String RegisterDeletionFailedReport(const lk::String& path, const lk::String& errorText);

}  // namespace sea
