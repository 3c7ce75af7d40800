// The portable rules of the destination folder: a default taken from the
// registry, the syntax and shape checks of a folder path, the Program Files
// test, and the kind of installation an earlier version makes this one.
#pragma once

#include "core/String.h"

namespace sea {

/// A default destination that names a registry value ("HKLM\..." or
/// "HKCU\..."): the full value path in the registry layer's form
/// ("\HKLM\Software\Vendor\Dir"). False for any other default.
bool RegistryDestinationPath(const lk::String& defaultDir, lk::String& valuePath);

/// What is wrong with a destination path on its face.
enum class DestinationFault {
  kNone,
  kEmpty,       ///< nothing left after trimming: ask again without a message
  kInvalid,     ///< bad characters or not absolute: message 14
  kDriveRoot,   ///< shorter than 4 characters: message 17
};

/// Trims white space (space, TAB, CR, LF) from both ends of `path` in place
/// and tests its syntax and shape: after one pair of enclosing double quotes
/// and a leading "|" are removed, a drive prefix "X:" needs a letter; none
/// of / " < > | * ? : ; may remain; a double backslash may only open the
/// path; the path must be "X:\..." or begin with a double backslash; and a
/// drive root is refused.
DestinationFault CheckDestinationPath(lk::String& path);

/// The drive letter of a path "X:...", or 0.
char DriveLetterOf(const lk::String& path);

/// True when the path begins with a double backslash (a network path).
bool IsUncPath(const lk::String& path);

/// True when both name the same folder: compared without trailing
/// backslashes and without letter case, whichever form (ANSI or marked)
/// each is held in.
bool IsSameFolder(const lk::String& a, const lk::String& b);

/// The kind of installation, compared with the version already installed.
enum class InstallOutcome {
  kFirst,      ///< nothing installed before
  kReinstall,  ///< the same version, or a version that cannot be compared
  kUpgrade,    ///< the installed version is older
  kDowngrade,  ///< the installed version is newer
};

/// The outcome for an installation of `version` over `previousVersion`;
/// `found` tells whether an earlier installation exists at all. With either
/// version empty an earlier installation counts as a reinstallation.
InstallOutcome OutcomeOf(bool found, const lk::String& previousVersion, const lk::String& version);

/// True when an earlier installation of `previousVersion` must be
/// uninstalled before this one: always, unless a lower bound is given and
/// the installed version is not older than it.
bool MustUninstallEarlier(const lk::String& previousVersion, const lk::String& mustUninstallBelow);

}  // namespace sea
