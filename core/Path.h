// Path helpers for Windows paths held in narrow Strings, portable so that the
// rules are tested on any host.
//
// Every helper keeps a leading "|" (the marker of UTF-8 text, see
// core/MarkedText.h) on its result. Helpers that combine two paths bring both
// to the UTF-8 form when only one of them carries the marker.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace lk {

/// Joins a folder and a name. A name starting with a backslash replaces
/// everything after the folder's drive; otherwise a backslash goes between
/// them unless the folder is empty or ends with ":" or a backslash.
String JoinPath(const String& folder, const String& name);

/// The text up to the last backslash, or up to and including the drive colon
/// when there is no backslash. A file in a drive root keeps the root
/// backslash ("C:\a" gives "C:\"). Empty when there is no separator.
String FolderPart(const String& path);

/// The text after the last backslash or drive colon.
String NamePart(const String& path);

/// Folder and name in one step; false when the path has no name part.
bool SplitPath(const String& path, String& folder, String& name);

/// The text after the last "." of the name part, without the dot; empty
/// when the name has none.
String Extension(const String& path);

/// Replaces the extension of the name part, or adds one; a "." is put in
/// front of the new extension when it has none. An empty extension removes
/// the old one together with its dot.
String ChangeExtension(const String& path, const String& extension);

/// The path without the extension of its name part.
String RemoveExtension(const String& path);

/// True for a network path (two leading backslashes) or a letter, a colon
/// and a backslash.
bool IsAbsolutePath(const String& path);

/// The upper-cased letter of a leading drive ("c:..." gives 'C'), or the
/// default when the path does not begin with a letter and a colon.
char DriveLetter(const String& path, char defaultLetter = 0);

/// Resolves a relative path against a base folder: each leading "..\"
/// removes one folder of the base, a leading backslash keeps only the base's
/// drive, and a drive-relative name ("C:name") takes the base's folder when
/// the drives agree. Absolute paths come back unchanged.
String ResolvePath(const String& relative, const String& base);

/// Adds " (n)" before the extension of the name part, or replaces the
/// number that such a suffix already carries ("a (2).txt" with 3 gives
/// "a (3).txt").
String NumberName(const String& path, int32_t number);

/// Flags of IsValidFileName.
enum NameFlags : uint32_t {
  kNameAllowStar = 0x1,       ///< "*" is allowed
  kNameAllowWildcards = 0x2,  ///< "*" and "?" are allowed
  kNameTrim = 0x4,            ///< trim white space first
};

/// Validates a user-entered file or folder name. Enclosing quotes and a
/// leading "|" are ignored; ":" is allowed only after a leading drive letter;
/// the characters / " < > | : ; (and "*" "?" unless allowed) are refused, and
/// so are two consecutive backslashes except at the very start (a network
/// path).
bool IsValidFileName(const String& name, uint32_t flags = 0);

}  // namespace lk
