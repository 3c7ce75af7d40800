// Editing of the system's list of operations for the next start
// (`PendingFileRenameOperations`, pairs of source and target) and of the
// "[rename]" section of "wininit.ini". Portable: the Windows side reads and
// writes the value and the file and carries out the deletions.
#pragma once

#include <cstdint>
#include <vector>

#include "core/HashTable.h"
#include "core/String.h"

namespace sea {

/// Full paths of the files written directly by this run, in their key form.
using WrittenSet = lk::HashTable<bool, lk::String>;

/// The key form of a path in the written set (lk::PathKey): letters
/// lower-cased, one form for ANSI and marked names.
lk::String WrittenSetKey(const lk::String& path);

/// Adds a path (in its key form) to the set.
void AddWrittenPath(WrittenSet& written, const lk::String& path);

/// A list text without its leading backslashes, question marks and
/// exclamation marks (the object-manager prefix "\??\" and the "!" of a
/// target); a marked text keeps its marker.
lk::String StripRenamePrefix(const lk::String& text);

/// What the clean-up did.
struct PendingCleanup {
  int32_t Removed = 0;                 ///< pairs removed
  std::vector<lk::String> StaleSources;  ///< stripped sources of removed moves (temporary files)
  lk::String Log;                      ///< log text, when logging was asked for
};

/// Removes from the list (pairs of source and target) every pending move
/// whose target and every pending deletion whose source is in the written
/// set, and pending deletions of an empty path. An odd list is padded with
/// an empty text first. With `withLog` the result's Log starts with a line
/// break and holds one line per removed pair.
PendingCleanup CleanPendingList(std::vector<lk::String>& list, const WrittenSet& written, bool withLog);

/// Adds "left=right" as the first line of the "[rename]" section of a
/// "wininit.ini" text, making the section at the end when it is missing.
void AddWininitLine(lk::String& text, const lk::String& left, const lk::String& right);

}  // namespace sea
