// The [batches] table of a project: each batch as inline text, or as a table
// with its text inline or in a file and its options by name.
#pragma once

#include "builder/Project.h"
#include "builder/TomlReader.h"

namespace builder {

/// Reads [batches] into project.Batches and sets the hidden and log option
/// bits a batch table names.
void ReadBatches(TomlReader& batches, Project& project);

}  // namespace builder
