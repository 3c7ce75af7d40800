// The text rules of the shortcut step: the link path's extension, the
// working folder's form, a target given inside the arguments, and the names
// of the readme and licence files. The links themselves are made in
// installer/win/shell/Shortcuts.h.
#pragma once

#include "core/String.h"

namespace sea {

/// The link path with ".LNK" appended unless it already holds ".LNK" (any case).
lk::String LinkFileName(const lk::String& path);

/// A working folder as the link takes it: trimmed, without a trailing
/// backslash, except that a bare drive ("C:") gets its backslash back.
lk::String LinkWorkingFolder(const lk::String& folder);

/// Arguments of the form ~"program" rest name their own target: the quoted
/// text (a doubled quote inside stands for one) becomes the target and the
/// rest, trimmed of blanks, tabs and line ends, the arguments. False, with
/// both unchanged, for other arguments.
bool TakeTargetFromArguments(lk::String& arguments, lk::String& target);

/// The name of the n-th (from 1) readme or licence file: "readme.txt" for
/// the only one, else "readme<n>.txt" ("eula" for the licence texts).
lk::String TextFileName(const char* stem, int n, bool last);

}  // namespace sea
