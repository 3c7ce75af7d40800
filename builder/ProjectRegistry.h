// The [[registry]] tables of a project: registry keys and values by name
// (root, key, value name, type by name, data, flags by name), turned into
// the rows of the installer's registry text.
#pragma once

#include <string>

#include "builder/Project.h"
#include "builder/TomlReader.h"

namespace builder {

/// Reads the [[registry]] tables of the project's top-level table and
/// appends one registry-text row per table to project.RegistryText.
void ReadRegistryTables(TomlReader& root, Project& project);

/// One field of a registry-text row, quoted when it holds a comma, a double
/// quote or a line end, or begins with a blank (doubled quotes inside).
std::string RegistryField(const std::string& text);

}  // namespace builder
