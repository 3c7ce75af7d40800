// Reading the configuration block into the process-wide SetupConfig, with
// the engine's side effects at their places in the block.
#pragma once

#include "installer/SetupConfig.h"
#include "installer/Variables.h"

namespace sea::win {

class Payload;

/// Creates the installer window from the appearance fields read so far
/// (rows 1 to 7). Set by the window code once it exists; while it is unset,
/// or when ProductFlags bit 29 is set, no window is made.
using InstallerWindowFactory = void (*)(const SetupConfig& config);
void SetInstallerWindowFactory(InstallerWindowFactory factory);

/// Reads rows 1 to 65 into GlobalSetupConfig(), checking each row; the
/// window is created after row 7 and the block's checksum is tested right
/// after it. Then applies the defaults (expanding DefaultDir through
/// `variables` when given) and runs the image check. Ends the program
/// through Corrupt on any damage.
void ReadConfiguration(Payload& payload, VariableProvider* variables);

}  // namespace sea::win
