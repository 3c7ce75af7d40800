// The text edits behind adding the installation folder to the system PATH
// and taking it out again: the machine environment's "Path" value (UTF-16,
// entries separated by ";") and the PATH line of autoexec.bat. The Windows
// side (installer/win/shell/SystemPath.h) reads and writes them.
#pragma once

#include <string>

#include "core/String.h"

namespace sea {

/// Adds `folder` to, or removes it from, a PATH value. Entries are compared
/// without regard to case (ASCII and Latin-1 letters) and only as whole
/// entries. Adding leaves a value that already holds the folder alone;
/// removing takes out the first occurrence with the ";" that follows it, or
/// the last entry with the ";" before it. Everything else stays byte for
/// byte. True when the value changed.
bool EditPathValue(std::u16string& value, const std::u16string& folder, bool add);

/// The PATH line of autoexec.bat for a folder (its short form):
/// "PATH=%PATH%;" + folder + CR LF.
lk::String AutoexecPathLine(const lk::String& shortFolder);

/// Adds the line to, or removes it from, the text of autoexec.bat. Adding
/// appends it (after a line end when the file does not end with one) unless
/// the file holds it already; removing takes out the first occurrence, or,
/// when there is none, the first occurrence without its line end. Compared
/// without regard to case. True when the text changed.
bool EditAutoexecText(lk::String& text, const lk::String& line, bool add);

/// The user's text when autoexec.bat cannot be opened.
lk::String AutoexecFailureText(const lk::String& file, const lk::String& folder, bool add);

}  // namespace sea
