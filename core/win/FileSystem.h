// File-system operations on paths in the marked-text convention (ANSI text,
// or "|" + UTF-8): attributes, folders, copy/move/delete, temporary names,
// the working folder, short names and drive information. Each call converts
// the path once and uses the wide system function. Failures return false
// (or -1) with the system's last error set for the caller's message.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace lk {

/// The UTF-16 form of a path (a leading "|" means UTF-8), zero-terminated.
String WidePathOf(const String& path);

/// Paths are used in their plain form, so the system's MAX_PATH limit holds:
/// a path of more than 259 UTF-16 units is refused before any call rather
/// than handed to calls that fail, truncate or (for fixed buffers) overrun.
constexpr int32_t kMaxPathUnits = 259;
/// A folder that takes "LKT....tmp" names must leave room for them.
constexpr int32_t kMaxTempFolderUnits = kMaxPathUnits - 13;
/// UTF-16 units of a path in the marked-text convention.
int32_t PathUnits(const String& path);
/// "Path too long (N characters; at most LIMIT are supported)."
String PathTooLongText(const String& path, int32_t limit = kMaxPathUnits);

/// True when the file or folder exists: an open with no access that shares
/// both ways either works, meets a lock, or is refused access.
bool FileExists(const String& path);

/// The attributes, or -1 when the path is empty or missing.
int32_t ReadAttributes(const String& path);
bool WriteAttributes(const String& path, uint32_t attributes);
/// Adds and removes attribute bits; succeeds without a call when nothing
/// would change.
bool ChangeAttributes(const String& path, uint32_t add, uint32_t remove);
bool IsFolder(const String& path);

/// Creates a folder and its missing parents. An empty path fails with error
/// 267; success means the folder exists afterwards. The system's last error
/// of the creation stays set for the caller.
bool MakeDirectories(const String& path);
/// Removes an empty folder. Drive roots (3 characters or fewer) are refused
/// with error 161; a missing folder reports ERROR_PATH_NOT_FOUND.
bool RemoveFolder(const String& path);

bool CopyFileTo(const String& from, const String& to, bool failIfExists);
bool MoveFileTo(const String& from, const String& to, bool replaceExisting);
bool DeleteFileAt(const String& path);

/// The temporary folder, with a trailing backslash.
String TemporaryFolder();
/// Makes a new unique file named "LKT....tmp" in the folder (the temporary
/// folder when empty) and returns its path. When that fails, tries once more
/// in the temporary folder unless noFallback. With an extension the new
/// file is renamed to carry it, retrying with a fresh name up to the given
/// number of attempts. A folder longer than kMaxTempFolderUnits fails with
/// ERROR_FILENAME_EXCED_RANGE.
bool MakeTempFileName(String& result, const String& folder = String(),
                      const String& extension = String(), bool noFallback = false,
                      int32_t attempts = 100);

bool SetWorkingFolder(const String& path);
String WorkingFolder();

/// The short (8.3) form of a path, or the path itself when there is none.
String ShortPath(const String& path);

/// Drive kind bits.
enum DriveKindBits : uint32_t {
  kDriveExists = 0x1,
  kDriveFixed = 0x2,
  kDriveRemovable = 0x4,
  kDriveCdRom = 0x8,
  kDriveRamDisk = 0x10,
  kDriveNetwork = 0x20,
};
/// The kind bits of a drive letter; 0 when the drive is missing or unknown.
uint32_t DriveKind(char letter);
/// True unless the letter has no root folder.
bool DriveExists(char letter);
/// Free bytes available to the caller on the drive of a path; -1 on failure.
int64_t DriveFreeSpace(const String& path);
/// Bytes per cluster on the drive of a path; 0 on failure.
int32_t DriveClusterSize(const String& path);

}  // namespace lk
