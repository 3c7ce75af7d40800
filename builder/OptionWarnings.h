// Warnings for options whose effect a publisher may not see at first sight.
#pragma once

#include "builder/Project.h"
#include "builder/TomlReader.h"

namespace builder {

/// Warns, at the option's line, about every risky option that is on.
void WarnAboutOptions(TomlReader& options, const Project& project);

}  // namespace builder
