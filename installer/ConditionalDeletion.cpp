/*
 * Decides whether one file meets a record's deletion condition and builds the report lines about
 * deletions. The condition number selects a date test or a size test, and each checks the record's
 * value before comparing, so an unusable value gives its own verdict and never a deletion. Nothing
 * here touches the disk or keeps state.
 */
#include "installer/ConditionalDeletion.h"

#include "core/DateTime.h"
#include "core/NumberParse.h"

namespace sea {

namespace {

DeletionVerdict ByDate(uint8_t condition, const lk::String& value, const lk::FileStamp& lastWrite) {
  lk::DateTime wanted;
  const bool withTime = wanted.Parse(value.c_str(), false);
  // Tested before the file's own date, so a bad record is reported even when that date is
  // unreadable too.
  if (!wanted.IsDateValid()) return DeletionVerdict::kInvalidDate;
  const lk::DateTime file = lk::DateTime::FromFileStamp(lastWrite);
  // A file without a readable date can be neither on nor around the day.
  if (!file.IsDateValid()) return DeletionVerdict::kKeep;
  // The sign places the file relative to the wanted date: 1 means later, which meets only "on or
  // after", while 0 meets all three conditions.
  const int order = lk::DateTime::Compare(file, wanted, withTime);
  bool met = false;
  if (condition == kDeleteModifiedOn) met = order == 0;
  if (condition == kDeleteModifiedOnOrAfter) met = order >= 0;
  if (condition == kDeleteModifiedOnOrBefore) met = order <= 0;
  return met ? DeletionVerdict::kDelete : DeletionVerdict::kKeep;
}

DeletionVerdict BySize(uint8_t condition, const lk::String& value, int64_t size) {
  lk::String digits(value);
  digits.Trim();
  int32_t cursor = 0;
  const uint64_t wanted = lk::ParseUnsigned64(digits, cursor);
  // Only a whole number counts: reading "abc" as 0 would make "size at
  // least" delete every file the pattern names.
  if (digits.IsEmpty() || wanted == lk::kNoUnsigned64 || cursor != digits.Length()) return DeletionVerdict::kInvalidSize;
  // A negative size counts as 0; cast directly, -1 would become the largest 64-bit number and meet
  // any "at least".
  const uint64_t actual = size < 0 ? 0 : static_cast<uint64_t>(size);
  bool met = false;
  if (condition == kDeleteSizeEquals) met = actual == wanted;
  if (condition == kDeleteSizeAtLeast) met = actual >= wanted;
  if (condition == kDeleteSizeAtMost) met = actual <= wanted;
  return met ? DeletionVerdict::kDelete : DeletionVerdict::kKeep;
}

}  // namespace

DeletionVerdict TestDeletionCondition(uint8_t condition, const lk::String& value, const lk::FileStamp& lastWrite,
                                      int64_t size) {
  // Both range tests rely on the enum numbering, dates 1 to 3 and sizes 4 to 6. For any other
  // number the value is not even parsed.
  if (condition >= kDeleteModifiedOn && condition <= kDeleteModifiedOnOrBefore)
    return ByDate(condition, value, lastWrite);
  if (condition >= kDeleteSizeEquals && condition <= kDeleteSizeAtMost) return BySize(condition, value, size);
  return DeletionVerdict::kDelete;
}

lk::String DeletedFileLine(const lk::String& path) { return lk::String::Formatted("Deleted file: %s\r\n", path.c_str()); }

lk::String DeleteFailedLine(const lk::String& path, const lk::String& errorText) {
  return lk::String::Formatted("Failed to delete file \"%s\": %s\r\n", path.c_str(), errorText.c_str());
}

lk::String DeleteAtRestartLine(const lk::String& path, bool requested, const lk::String& errorText) {
  // The error text is used only when the restart was not requested.
  return lk::String::Formatted("File \"%s\" will be deleted after rebooting%s%s\r\n", path.c_str(),
                               requested ? "" : ": ", requested ? "." : errorText.c_str());
}

lk::String RegisterDeletionFailedReport(const lk::String& path, const lk::String& errorText) {
  return lk::String::Formatted("Failed to register \"%s\" for deletion: %s\r\n", path.c_str(), errorText.c_str());
}

}  // namespace sea
