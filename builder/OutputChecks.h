// Checks of the builder's own inputs and output before a build: the engine
// must be an engine, and the output must not overwrite anything the build
// reads (the project file, the engine, a source).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "builder/Diagnostics.h"
#include "builder/Project.h"

namespace builder {

/// Reports, under the engine's path, an image that is no PE32 executable the
/// builder can extend, or one that already carries a payload (an installer).
void CheckEngineImage(const std::string& enginePath, const std::vector<uint8_t>& engine, Diagnostics& diagnostics);

/// Reports an output path that names the project file, the engine or one
/// of the sources (the same file by any path, links included).
void CheckOutputPath(const std::string& output, const Project& project, const std::string& enginePath,
                     Diagnostics& diagnostics);

}  // namespace builder
