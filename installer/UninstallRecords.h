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

/// Replaces the file list by records read back from the uninstall data
/// file, taken as they stand (one CR LF-terminated line each).
void ReplaceUninstallFileList(const lk::String& list);

/// Number of records in the file list.
int32_t UninstallRecordCount();

/// Empties the file list and the set of recorded folders (the uninstaller
/// does this before it re-records what it could not remove; tests too).
/// The section rows below are emptied too.
void ClearUninstallRecords();

/// Empties only the file list and the set of recorded folders; the section
/// rows stay (the uninstaller's file phase re-records what is left).
void ClearUninstallFileRecords();

/// The undo lists kept as text rows, one CR LF-terminated row each, that go
/// into their own sections of the uninstall data file. Installation steps
/// append rows as they act; the uninstaller parses the file back into them.
enum class UninstallSection : int {
  kAssociations = 0,  ///< association backups
  kFirewall,          ///< firewall exceptions added
  kInf,               ///< driver INF files copied
  kMsi,               ///< MSI packages installed
  kRegistry,          ///< registry values (control-panel applets)
  kRegistry2,         ///< registry entries of the product's registry text
  kCount
};

/// The rows of one section, to append to or to read.
lk::String& UninstallSectionRows(UninstallSection section);

}  // namespace sea
