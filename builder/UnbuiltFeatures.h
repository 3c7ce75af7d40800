// Project keys whose feature the engine does not carry yet. The builder
// accepts them (the project format is the finished one) but warns, so that a
// publisher is not surprised by an installation without them. A feature that
// the engine installs loses its row in the table of UnbuiltFeatures.cpp.
#pragma once

#include "builder/Diagnostics.h"
#include "builder/Project.h"
#include "builder/TomlReader.h"

namespace builder {

/// One feature the engine does not install yet, and what in a project uses it.
struct UnbuiltFeature {
  const char* What;     ///< the feature, as the warning names it
  const char* Tables;   ///< top-level tables and arrays of tables that use it, space separated
  const char* Options;  ///< [options] names that use it when on, space separated
  bool (*UsedByFile)(const ProjectFile& file);  ///< [[file]] entries that use it; null for none
};

/// The table, and its number of rows.
const UnbuiltFeature* UnbuiltFeatureTable();
int UnbuiltFeatureCount();

/// The warning's text for a feature used at `where` ("[[shortcut]]").
std::string UnbuiltFeatureWarning(const UnbuiltFeature& feature, const std::string& where);

/// Warns once for each table, option and [[file]] kind of the project that
/// uses a feature of the table, at its line.
void WarnUnbuiltFeatures(TomlReader& top, const TomlReader& options, const Project& project,
                         Diagnostics& diagnostics);

}  // namespace builder
