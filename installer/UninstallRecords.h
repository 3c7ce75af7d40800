// The in-memory path records of the uninstall data: every file and folder
// the installation created, in the order it created them.
//
// Install steps call AddUninstallRecord as they write; the uninstall data
// file is composed from this list near the end of the installation. Folders
// are recorded once (compared without letter case, kept in the spelling of
// the first recording); files are recorded every time, since a later
// de-duplication would need the whole list and a repeated delete is harmless.
#pragma once

#include "core/String.h"

namespace sea {

/// The kinds of path record.
enum class UninstallRecordKind : int {
  kFile = 0,    ///< a file to delete
  kFolder = 1,  ///< a folder to remove when it is empty
};

/// Appends one path record: the path for a file, "~" + path for a folder,
/// then CR LF. Returns false (and records nothing) for a path of 3
/// characters or fewer — a drive root is never removed — and for a folder
/// that is already recorded in any letter case.
bool AddUninstallRecord(const lk::String& path, UninstallRecordKind kind);

/// The file list: one record per CR LF-terminated line.
const lk::String& UninstallFileList();

/// Number of records in the file list.
int32_t UninstallRecordCount();

/// Empties the file list and the set of recorded folders (the uninstaller
/// does this before it re-records what it could not remove; tests too).
void ClearUninstallRecords();

}  // namespace sea
