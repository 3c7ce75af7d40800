/*
 * Turns file error codes into messages and Windows error numbers into those codes. The mapping
 * first settles the errors whose meaning depends on the caller's context, then searches a fixed
 * table, and falls back to the unknown-error code. Its result can be passed straight to the text
 * lookup.
 */
#include "core/FileError.h"

namespace lk {

namespace {

// Indexed directly by error code, so the order must match the FileError enum: entry 3 is the text
// of kFileNotFound. A new code needs its text at the same position.
const char* const kFileErrorTexts[] = {
    "Success.",
    "An unknown error occurred.",
    "The filename is invalid.",
    "The file was not found.",
    "The directory does not exist.",
    "The file is locked by another application.",
    "Failed to read the file into memory.",
    "Failed to write data to the file.",
    "Too many files are already open.",
    "An invalid parameter was used.",
    "The file already exists.",
    "Too many indexed files exist.",
    "Access denied.",
    "The file's Read-Only attribute is set.",
    "The file's contents are corrupted.",
    "Deletion failed.",
    "The file is too large to load into memory.",
    "Aborted by the user.",
    "Failed to create the directory.",
    "The network path is not valid.",
    "The device is not ready (usually because no disk is inserted).",
    "The drive does not exist.",
};

constexpr int kFileErrorCount = sizeof(kFileErrorTexts) / sizeof(kFileErrorTexts[0]);

struct SystemErrorRow {
  uint32_t systemError;
  int code;
};

// Errors whose code does not depend on the circumstances of the open.
constexpr SystemErrorRow kSystemErrors[] = {
    {winerror::kFileNotFound, kFileNotFound},
    {winerror::kInvalidDrive, kFileDriveMissing},
    {winerror::kTooManyOpenFiles, kFileTooManyOpen},
    {winerror::kNotReady, kFileDeviceNotReady},
    {winerror::kSharingViolation, kFileLocked},
    {winerror::kRemNotList, kFileBadNetworkPath},
    {winerror::kBadNetPath, kFileBadNetworkPath},
    {winerror::kNetNameDeleted, kFileBadNetworkPath},
    {winerror::kNetworkAccessDenied, kFileBadNetworkPath},
    {winerror::kBadNetName, kFileBadNetworkPath},
    {winerror::kNoNetOrBadPath, kFileBadNetworkPath},
    {winerror::kFileExists, kFileAlreadyExists},
    {winerror::kInvalidParameter, kFileInvalidParameter},
    {winerror::kInvalidName, kFileInvalidName},
};

}  // namespace

const char* FileErrorText(int code) {
  // This check keeps the index inside the table; both -1 and 22 give the unknown-error text.
  if (code < 0 || code >= kFileErrorCount) return kFileErrorTexts[kFileUnknownError];
  return kFileErrorTexts[code];
}

int FileErrorFromSystem(uint32_t systemError, const OpenFailureContext& context) {
  // Some systems (Wine among them) report a path on a missing drive as a
  // missing file rather than a missing path; the drive is the cause either way.
  if (context.driveMissing && (systemError == winerror::kPathNotFound || systemError == winerror::kFileNotFound))
    return kFileDriveMissing;
  // Reached only when the drive is not known to be missing, so the folder is what is absent.
  if (systemError == winerror::kPathNotFound) return kFileDirectoryMissing;
  if (systemError == winerror::kAccessDenied)
    return context.writeToReadOnly ? kFileReadOnly : kFileAccessDenied;
  // Path-not-found and access-denied are absent from the table because they have been answered
  // above.
  for (const SystemErrorRow& row : kSystemErrors)
    if (row.systemError == systemError) return row.code;
  return kFileUnknownError;
}

}  // namespace lk
