#include "installer/win/StagingFolders.h"

#include <string>
#include <vector>

#include "core/HashTable.h"
#include "core/Path.h"
#include "core/PathKey.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "installer/win/EntryWriter.h"
#include "installer/win/ExitInstaller.h"

namespace sea::win {
namespace {

// CreateDirectory leaves room for an 8.3 name in the folder it makes.
constexpr int32_t kMaxFolderUnits = lk::kMaxPathUnits - 12;

struct Staging {
  lk::String Key;   // the destination folder's key
  lk::String Path;  // the staging folder
  // Held open without delete sharing while the folder is in use: nobody
  // can remove or rename it and put a link in its place.
  HANDLE Lock = INVALID_HANDLE_VALUE;
};

// The staging folder in use. Entries come folder by folder, so one is
// enough, and a killed run leaves at most this one behind.
Staging& Current() {
  static Staging current;
  return current;
}

// The destination folders (by key) where no staging folder is used.
lk::HashTable<bool, lk::String>& Unusable() {
  static lk::HashTable<bool, lk::String> unusable(16);
  return unusable;
}

// Closes and removes the staging folder in use. One that still holds a
// file (a partial file that could not be deleted) is emptied as a leftover.
void Retire() {
  Staging& current = Current();
  if (current.Key.IsEmpty()) return;
  if (current.Lock != INVALID_HANDLE_VALUE) ::CloseHandle(current.Lock);
  if (!::RemoveDirectoryW(lk::WidePathOf(current.Path).WideW())) RemoveLeftoverStaging(lk::FolderPart(current.Path));
  current = Staging();
}

// True when a file made in a subfolder gets the permissions a file made in
// the folder itself gets. That holds unless an entry of the folder's list
// passes to the folder's own files only (inheritance that does not
// propagate): such an entry would reach the subfolder's files neither. An
// unreadable list is taken as different.
bool FilesInheritAsInFolder(const std::wstring& folder) {
  DWORD needed = 0;
  ::GetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<uint8_t> buffer(needed);
  auto* descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(buffer.data());
  if (!::GetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, descriptor, needed, &needed)) return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  if (!::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted)) return false;
  if (!present || acl == nullptr) return true;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(acl, i, &ace)) return false;
    const BYTE flags = static_cast<ACE_HEADER*>(ace)->AceFlags;
    if ((flags & OBJECT_INHERIT_ACE) != 0 && (flags & NO_PROPAGATE_INHERIT_ACE) != 0) return false;
  }
  return true;
}

void (*beforeRemoval)() = nullptr;

void RemoveAll() {
  if (beforeRemoval != nullptr) beforeRemoval();
  RemoveStagingFolders();
}

enum class StagingState { kReady, kUnusable, kNotYet };

// Makes the staging folder of `folder` and locks it. A destination folder
// that does not exist yet is made by the entry's own write: its staging
// folder is made for the next entry.
StagingState MakeStaging(const lk::String& folder, Staging& staging) {
  staging.Path = lk::JoinPath(folder, kStagingFolderName);
  if (lk::PathUnits(staging.Path) > kMaxFolderUnits) return StagingState::kUnusable;
  const std::wstring wideFolder = lk::WidePathOf(folder).WideW();
  const std::wstring wide = lk::WidePathOf(staging.Path).WideW();
  if (!FilesInheritAsInFolder(wideFolder)) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? StagingState::kNotYet
                                                                          : StagingState::kUnusable;
  }
  if (!::CreateDirectoryW(wide.c_str(), nullptr)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) return StagingState::kNotYet;
    if (error != ERROR_ALREADY_EXISTS || !RemoveLeftoverStaging(folder) || !::CreateDirectoryW(wide.c_str(), nullptr))
      return StagingState::kUnusable;
  }
  staging.Lock = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  const bool plainFolder = staging.Lock != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(staging.Lock, &info) &&
                           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                           (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  if (!plainFolder) {
    // Something else took the name between the creation and the open: a
    // link is removed as a link.
    if (staging.Lock != INVALID_HANDLE_VALUE) ::CloseHandle(staging.Lock);
    staging.Lock = INVALID_HANDLE_VALUE;
    ::RemoveDirectoryW(wide.c_str());
    return StagingState::kUnusable;
  }
  ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN);
  return StagingState::kReady;
}

}  // namespace

lk::String StagedEntryPath(const lk::String& path) {
  const lk::String folder = lk::FolderPart(path);
  if (folder.IsEmpty()) return PartialEntryPath(path);
  const lk::String key = lk::PathKey(folder);
  Staging& current = Current();
  if (key != current.Key) {
    Retire();
    if (Unusable().Contains(key)) return PartialEntryPath(path);
    Staging staging;
    const StagingState made = MakeStaging(folder, staging);
    if (made == StagingState::kNotYet) return PartialEntryPath(path);
    if (made == StagingState::kUnusable) {
      Unusable().Set(key, true);
      return PartialEntryPath(path);
    }
    staging.Key = key;
    current = staging;
    ExitSteps().RemoveStagingFolders = RemoveAll;
  }
  const lk::String staged = lk::JoinPath(current.Path, lk::NamePart(path));
  return lk::PathUnits(staged) > lk::kMaxPathUnits ? PartialEntryPath(path) : staged;
}

void RemoveStagingFolders() {
  Retire();
  Unusable().Clear();
}

void SetBeforeStagingRemoval(void (*step)()) {
  beforeRemoval = step;
  if (step != nullptr) ExitSteps().RemoveStagingFolders = RemoveAll;
}

bool RemoveLeftoverStaging(const lk::String& folder) {
  const std::wstring wide = lk::WidePathOf(lk::JoinPath(folder, kStagingFolderName)).WideW();
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT)) == FILE_ATTRIBUTE_READONLY)
      ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    return ::DeleteFileW(wide.c_str()) != FALSE;
  }
  // A link (junction or symbolic link) goes as a link: what it points to
  // is someone else's.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return ::RemoveDirectoryW(wide.c_str()) != FALSE;
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW((wide + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // Only files: this run never makes folders in it, so a folder there
      // is not its own and keeps the staging folder in place.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      const std::wstring file = wide + L"\\" + found.cFileName;
      // A link is deleted as it is: setting attributes would reach what it
      // points to.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 &&
          (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        ::SetFileAttributesW(file.c_str(), found.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
      ::DeleteFileW(file.c_str());
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
  }
  return ::RemoveDirectoryW(wide.c_str()) != FALSE;
}

}  // namespace sea::win
