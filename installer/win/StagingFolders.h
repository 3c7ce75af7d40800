// The small hidden folder, inside each destination folder, in which entries
// are written until they are complete.
//
// An entry is written under a name of its own and renamed over its target
// only when complete, so an interrupted run never leaves a cut-short file
// under the target's name. Looking up a name that does not exist yet is what
// a new file costs (under Wine, ntdll lists the whole folder to find it
// without regard to letter case); writing the partial file in a folder that
// holds only the files being written keeps that second look-up small, and
// the rename through the open handle looks up the target's name once, in
// its own folder. A file keeps its permissions when moved within a volume,
// so the staging folder lies inside the target folder: a file made in it
// inherits what a file made in the target folder would.
#pragma once

#include "core/String.h"

namespace sea::win {

/// The staging folder's name, in every destination folder it is used in.
/// Anything named so is unfinished data of an interrupted run.
constexpr char kStagingFolderName[] = ".~brisolt";

/// The name an entry for `path` is written under until it is complete: in
/// the staging folder of the target's folder (made on the first call for
/// that folder, a leftover of an interrupted run emptied first), else
/// "<path>.~brisolt" beside the target, else, when no longer name fits,
/// `path` itself. The staging folder is not used where it cannot be made,
/// would be a link, or where the folder's permissions would not pass to a
/// file made in it as they pass to a file made in the folder itself.
lk::String StagedEntryPath(const lk::String& path);

/// Removes the staging folder in use: called when the archive walk ends and
/// when the program ends early (one folder's staging folder is removed as
/// soon as an entry of another folder comes). One that still holds a file
/// (in use by another program) stays and is emptied by the next run.
void RemoveStagingFolders();

/// A step the exit runs before it removes the staging folders (the writers
/// that may still write into them are stopped there); null for none. While
/// one is set the exit removes the staging folders even before the first
/// was made.
void SetBeforeStagingRemoval(void (*step)());

/// Deletes the leftover staging folder of an interrupted run inside
/// `folder`, if there is one: its plain files, then the folder itself. A
/// link of that name is removed as a link, never followed. True when none
/// is left.
bool RemoveLeftoverStaging(const lk::String& folder);

}  // namespace sea::win
