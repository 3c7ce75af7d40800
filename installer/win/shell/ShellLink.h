// One shell link (.lnk) file, made through the shell's ShellLink object.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace sea::win {

/// Show modes of a link.
constexpr uint8_t kShowNormal = 0;
constexpr uint8_t kShowMinimised = 1;
constexpr uint8_t kShowMaximised = 2;

/// Creates the link file `linkPath` (".LNK" appended unless the path holds
/// it) with its folders. An empty icon makes the target its own icon; the
/// working folder is set in its tidy form when not empty. False on failure,
/// with the system's last error set to the failing result.
bool CreateLink(const lk::String& linkPath, const lk::String& target, const lk::String& arguments,
                const lk::String& workingFolder, const lk::String& icon, uint8_t show);

}  // namespace sea::win
