#include "installer/win/ExistingFiles.h"

#include <string>

#include "core/MarkedText.h"
#include "core/Path.h"
#include "core/win/DirectoryListing.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "installer/ArchiveRecord.h"
#include "installer/win/FileVersion.h"

namespace sea::win {
namespace {

WrittenSet& CreatedFolders() {
  static WrittenSet folders;
  return folders;
}

// The folder in the form the set holds: no trailing backslash (but a root
// keeps its own).
lk::String FolderKey(const lk::String& folder) {
  lk::String bare = folder;
  if (bare.EndsWith('\\') && bare.Length() > 3) bare.RemoveLast(1);
  return WrittenSetKey(bare);
}

// The partial files of the earlier form ("<name>.~brisolt") found in the
// folders listed so far, and those folders; a folder that could not be
// listed is not in the set, and its files are asked one by one.
struct LeftoverList {
  WrittenSet Folders;
  WrittenSet Files;
};

LeftoverList& Leftovers() {
  static LeftoverList leftovers;
  return leftovers;
}

// Lists the folder's "*.~brisolt" files once. Under Wine each query for a
// name that is missing lists the whole folder, so one listing per folder
// replaces one per entry.
bool ListLeftovers(const lk::String& folder) {
  const std::wstring wide = lk::WidePathOf(lk::JoinPath(folder, lk::String("*.~brisolt"))).WideW();
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW(wide.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES;
  }
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const lk::String name = lk::WideToMarked(reinterpret_cast<const uint16_t*>(found.cFileName));
    Leftovers().Files.Set(WrittenSetKey(lk::JoinPath(folder, name)), true);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  return true;
}

uint64_t FileTimeValue(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace

void ResetCreatedFolders() {
  CreatedFolders().Clear();
  Leftovers().Folders.Clear();
  Leftovers().Files.Clear();
}

bool FolderCreatedThisRun(const lk::String& folder) { return CreatedFolders().Contains(FolderKey(folder)); }

bool MakeEntryFolder(const lk::String& folder) {
  if (FolderCreatedThisRun(folder)) return true;
  if (lk::IsFolder(folder)) return true;
  if (!lk::MakeDirectories(folder)) return false;
  CreatedFolders().Set(FolderKey(folder), true);
  return true;
}

bool LeftoverMayExist(const lk::String& path) {
  const lk::String folder = lk::FolderPart(path);
  if (FolderCreatedThisRun(folder)) return false;
  const lk::String folderKey = FolderKey(folder);
  if (!Leftovers().Folders.Contains(folderKey) && ListLeftovers(folder)) Leftovers().Folders.Set(folderKey, true);
  if (Leftovers().Folders.Contains(folderKey)) return Leftovers().Files.Contains(WrittenSetKey(path));
  if (lk::ReadAttributes(path) >= 0) return true;
  const DWORD error = ::GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

ExistingFile ProbeExistingFile(const lk::String& path, uint32_t type, const WrittenSet& written) {
  ExistingFile existing;
  // Nothing but this run writes into a folder this run made.
  if (FolderCreatedThisRun(lk::FolderPart(path)) && !written.Contains(WrittenSetKey(path))) return existing;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (::GetFileAttributesExW(lk::WidePathOf(path).WideW(), GetFileExInfoStandard, &data)) {
    // The same last-write time (in UTC) as a listing of the file gives.
    existing.Exists = true;
    existing.HasStamp = true;
    lk::FileStamp::FromFileTime(FileTimeValue(data.ftLastWriteTime), false, existing.Stamp);
  } else {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return existing;
    // Anything else (no right to read the folder, an odd name) is answered
    // by the slower open and listing, which see such files as present.
    existing.Exists = lk::FileExists(path);
    if (!existing.Exists) return existing;
    lk::FileInfo info;
    if (lk::ListDirectory(path, info, nullptr, nullptr, false)) {
      existing.HasStamp = true;
      existing.Stamp = info.lastWrite;
    }
  }
  if (type >= kEntrySystemFile && type <= kEntryVersionedFile) existing.Version = FileVersionText(path);
  return existing;
}

}  // namespace sea::win
