/*
 * Notes which folders were absent before a create call and present after it, in one process-wide
 * list that later lookups search.
 */
#include "installer/win/CreatedFolders.h"

#include <vector>

#include "core/Path.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"

namespace sea::win {
namespace {

std::vector<lk::String>& Created() {
  static std::vector<lk::String> created;
  return created;
}

lk::String WithoutTrailingSlash(const lk::String& path) {
  lk::String folder = path;
  while (folder.Length() > 3 && (folder.EndsWith('\\') || folder.EndsWith('/'))) folder.RemoveLast(1);
  return folder;
}

}  // namespace

bool MakeFoldersNoted(const lk::String& path) {
  // The missing folders, from the path up to the first one that exists.
  std::vector<lk::String> missing;
  lk::String part = WithoutTrailingSlash(path);
  while (!part.IsEmpty() && !lk::IsFolder(part)) {
    missing.push_back(part);
    lk::String parent = WithoutTrailingSlash(lk::FolderPart(part));
    // A parent that gets no shorter would keep this loop running forever.
    if (parent.Length() >= part.Length()) break;
    part = parent;
  }
  if (missing.empty()) return true;
  const bool made = lk::MakeDirectories(path);
  // Saved first, because the folder checks below may change it.
  const DWORD error = ::GetLastError();
  // Runs after a failure too: some parents may have been made by then.
  for (const lk::String& folder : missing)
    if (lk::IsFolder(folder)) Created().push_back(folder);
  ::SetLastError(error);
  return made;
}

bool CreatedThisRun(const lk::String& path) {
  const lk::String folder = WithoutTrailingSlash(path);
  for (const lk::String& created : Created())
    if (created.EqualsIgnoreCase(folder)) return true;
  return false;
}

}  // namespace sea::win
