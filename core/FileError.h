// File error codes: the small numbered results of File::Open and the texts
// shown for them, plus the one mapping from Windows error numbers.
//
// The mapping is portable (Windows error numbers are plain constants here) so
// that it is unit-tested on any host; the file layer calls it once per failure.
#pragma once

#include <cstdint>

namespace lk {

/// Result codes of opening a file (0 means success).
enum FileError : int {
  kFileOk = 0,
  kFileUnknownError = 1,
  kFileInvalidName = 2,
  kFileNotFound = 3,
  kFileDirectoryMissing = 4,
  kFileLocked = 5,
  kFileReadIntoMemoryFailed = 6,
  kFileWriteFailed = 7,
  kFileTooManyOpen = 8,
  kFileInvalidParameter = 9,
  kFileAlreadyExists = 10,
  kFileTooManyIndexed = 11,
  kFileAccessDenied = 12,
  kFileReadOnly = 13,
  kFileCorrupted = 14,
  kFileDeletionFailed = 15,
  kFileTooLarge = 16,
  kFileAborted = 17,
  kFileDirectoryCreationFailed = 18,
  kFileBadNetworkPath = 19,
  kFileDeviceNotReady = 20,
  kFileDriveMissing = 21,
};

/// The message of a file error code; any code outside 0-21 reads
/// "An unknown error occurred.".
const char* FileErrorText(int code);

/// Windows error numbers the file layer inspects or reports.
namespace winerror {
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kTooManyOpenFiles = 4;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidDrive = 15;
constexpr uint32_t kNotReady = 21;
constexpr uint32_t kSharingViolation = 32;
constexpr uint32_t kRemNotList = 51;
constexpr uint32_t kBadNetPath = 53;
constexpr uint32_t kNetNameDeleted = 64;
constexpr uint32_t kNetworkAccessDenied = 65;
constexpr uint32_t kBadNetName = 67;
constexpr uint32_t kFileExists = 80;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kInvalidName = 123;
constexpr uint32_t kBadPathName = 161;
constexpr uint32_t kAlreadyExists = 183;
constexpr uint32_t kDirectory = 267;
constexpr uint32_t kNoNetOrBadPath = 1203;
constexpr uint32_t kRequestAborted = 1235;
}  // namespace winerror

/// What the caller knows about a failed open beyond the error number.
struct OpenFailureContext {
  /// The path begins with a drive letter whose drive does not exist (turns a
  /// missing path or file into a missing drive).
  bool driveMissing = false;
  /// Write access was asked for and the file has the read-only attribute.
  bool writeToReadOnly = false;
};

/// Maps a Windows error number of a failed open to a file error code.
int FileErrorFromSystem(uint32_t systemError, const OpenFailureContext& context = {});

}  // namespace lk
