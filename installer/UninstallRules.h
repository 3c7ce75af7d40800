// The uninstaller's portable decisions: which path records it may act on,
// the order of folder removal, the items of the "SharedFiles" value, and the
// self-removal batch that deletes the uninstaller once it has ended.
#pragma once

#include <vector>

#include "core/String.h"

namespace sea {

/// True for a path record the uninstaller acts on: an absolute path (drive
/// or UNC) longer than 3 characters without "." or ".." components and
/// without wildcards. A record that is none of these was not written by an
/// installation and is left alone.
bool IsRemovablePathRecord(const lk::String& path);

/// True when `path` lies strictly inside `folder` (letter case ignored).
bool IsInsideFolder(const lk::String& path, const lk::String& folder);

/// The folders sorted by path length, longest first (equal lengths keep
/// their order), so that nested folders go before their parents.
void SortFoldersLongestFirst(std::vector<lk::String>& folders);

/// One item of the "SharedFiles" value with its end markers taken off.
struct SharedFileItem {
  lk::String Path;
  bool ComServer = false;   ///< "^": a self-registering COM server
  bool Keep = false;        ///< " ": counted, never deleted
  bool TypeLibrary = false; ///< 0xA9: a type library
};

/// The quoted items of a "SharedFiles" value (separated by ";", a doubled
/// quote standing for one), with the markers "^", " " and 0xA9 stripped in
/// that order. Items that are empty after stripping are dropped.
std::vector<SharedFileItem> ParseSharedFiles(const lk::String& sharedFiles);

/// The name of the self-removal batch in the temporary folder.
constexpr char kSelfRemovalBatchName[] = "delunins.bat";

/// The text of the self-removal batch: retry deleting the uninstaller until
/// it is gone, wait, remove the uninstall data folder and each parent of it
/// up to the install folder (deepest first, at most 50), the install folder,
/// and finally the batch itself. Without an uninstaller path there is no
/// file to wait for and the batch only removes the folders.
lk::String SelfRemovalBatchText(const lk::String& uninstallerPath, const lk::String& installDir,
                                const lk::String& uninstallSubdir, const lk::String& batchPath);

/// "VersionMajor" and "VersionMinor" of a product version: the numbers
/// before and after the first "."; false when the version holds no ".".
bool VersionMajorMinor(const lk::String& version, uint32_t* major, uint32_t* minor);

}  // namespace sea
