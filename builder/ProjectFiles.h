// The [[file]] tables of a project: one table may name a file, a folder or a
// wildcard, and becomes one archive entry per file found.
#pragma once

#include <string>

#include "builder/Project.h"
#include "builder/TomlReader.h"

namespace builder {

/// Reads every [[file]] table of `root` into `project.Files`, in table order;
/// the files of a folder or wildcard are sorted by stored name.
void ReadFileEntries(TomlReader& root, Project& project);

/// True for "YYYY-MM-DD" or "YYYY-MM-DD hh:mm:ss" with a real calendar date.
bool IsDeletionDate(const std::string& text);

/// True when `name` matches `pattern` with "*" and "?" (letter case ignored,
/// as Windows file names are).
bool WildcardMatch(const char* pattern, const char* name);

}  // namespace builder
