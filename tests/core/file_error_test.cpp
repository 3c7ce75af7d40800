/*
 * Checks the message table for file error codes and the mapping from Windows error numbers to
 * those codes. The mapping can take a context with facts about the failed open, which makes some
 * codes more specific.
 */
#include "core/FileError.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lk {
namespace {

TEST(FileErrorText, EveryCodeHasItsMessage) {
  struct Row {
    int code;
    const char* text;
  };
  const Row rows[] = {
      {0, "Success."},
      {3, "The file was not found."},
      {5, "The file is locked by another application."},
      {13, "The file's Read-Only attribute is set."},
      {20, "The device is not ready (usually because no disk is inserted)."},
      {21, "The drive does not exist."},
  };
  for (const Row& row : rows) EXPECT_STREQ(FileErrorText(row.code), row.text) << row.code;
  // Each code from 0 to 21 needs a message, and one that differs from that of code 1. Code 1 is
  // left out of the second check because it would be compared with itself.
  for (int code = 0; code <= 21; ++code) {
    EXPECT_GT(std::strlen(FileErrorText(code)), 0u) << code;
    if (code != 1) {
      EXPECT_STRNE(FileErrorText(code), FileErrorText(1)) << code;
    }
  }
}

TEST(FileErrorText, CodesOutsideTheTableAreUnknown) {
  // -1 and 22 lie just outside the table on either side, so a bounds check that is off by one
  // fails here.
  for (int code : {-1, 22, 1000})
    EXPECT_STREQ(FileErrorText(code), "An unknown error occurred.") << code;
}

TEST(FileErrorFromSystem, MapsWindowsErrors) {
  struct Row {
    uint32_t systemError;
    int code;
  };
  // System error 0 maps to the unknown error and not to success, as does the unlisted 1392.
  // Several network errors share one code.
  const Row rows[] = {
      {2, kFileNotFound},      {3, kFileDirectoryMissing}, {15, kFileDriveMissing},
      {4, kFileTooManyOpen},   {5, kFileAccessDenied},     {21, kFileDeviceNotReady},
      {32, kFileLocked},       {51, kFileBadNetworkPath},  {53, kFileBadNetworkPath},
      {64, kFileBadNetworkPath}, {65, kFileBadNetworkPath}, {67, kFileBadNetworkPath},
      {1203, kFileBadNetworkPath}, {80, kFileAlreadyExists}, {87, kFileInvalidParameter},
      {123, kFileInvalidName}, {0, kFileUnknownError},     {1392, kFileUnknownError},
  };
  for (const Row& row : rows) EXPECT_EQ(FileErrorFromSystem(row.systemError), row.code) << row.systemError;
}

// The context refines only matching errors: a missing drive changes both not-found errors, and a
// read-only target changes access denied. A sharing violation stays "locked" with either flag set.
TEST(FileErrorFromSystem, ContextRefinesPathAndAccessErrors) {
  OpenFailureContext missingDrive;
  missingDrive.driveMissing = true;
  EXPECT_EQ(FileErrorFromSystem(winerror::kPathNotFound, missingDrive), kFileDriveMissing);
  EXPECT_EQ(FileErrorFromSystem(winerror::kFileNotFound, missingDrive), kFileDriveMissing);
  EXPECT_EQ(FileErrorFromSystem(winerror::kSharingViolation, missingDrive), kFileLocked);

  OpenFailureContext readOnly;
  readOnly.writeToReadOnly = true;
  EXPECT_EQ(FileErrorFromSystem(winerror::kAccessDenied, readOnly), kFileReadOnly);
  EXPECT_EQ(FileErrorFromSystem(winerror::kSharingViolation, readOnly), kFileLocked);
}

}  // namespace
}  // namespace lk
