// Links inside the installation folder. An elevated run writes where a
// user may have placed a junction or symbolic link beforehand; following it
// would let that user direct the run's writes anywhere. Entry files are
// renamed over their targets (a link there is replaced, not followed); the
// folders on the way are checked here.
#pragma once

#include "core/String.h"

namespace sea::win {

/// True when the run is elevated (a member of Administrators with the group
/// enabled): only then are links refused.
bool RefusesLinks();

/// True when a folder or file that exists between `base` (itself excluded)
/// and `path` is a reparse point. A path outside `base` is not checked.
bool CrossesReparsePoint(const lk::String& base, const lk::String& path);

/// The failure text of a target behind a link.
constexpr char kBehindLinkText[] =
    "The path passes through a link (junction or symbolic link) inside the installation folder; nothing is "
    "written through it.";

}  // namespace sea::win
