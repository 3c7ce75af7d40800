// The text of a generated batch file: the SET lines that hand the installer's
// folders to the batch, the "PAUSE" filter for batches nobody watches, and
// the commands the command line appends.
#pragma once

#include "core/String.h"
#include "installer/Variables.h"

namespace sea {

/// The batch with the extra commands appended after a line end is ensured;
/// an empty `extra` leaves the batch as it is.
lk::String AppendExtraCommands(const lk::String& batch, const lk::String& extra);

/// True for a batch made only of blanks, tabs and line ends.
bool IsBlankBatch(const lk::String& batch);

/// Every line, each followed by CR LF, except those that trimmed of blanks,
/// with one leading "@" removed and trimmed again, equal "PAUSE" in any case.
lk::String RemovePauseLines(const lk::String& batch);

/// The whole "SETUPBAT.BAT": "@echo off", the InstallDir and InstallDrive
/// lines (when `installDir` is not empty), one SET line per variable in the
/// fixed order, then the batch (its PAUSE lines removed when `filterPause`)
/// with CR LF line ends and a final line end.
lk::String ComposeBatchFile(const lk::String& installDir, const lk::String& batch, bool filterPause,
                            VariableProvider& variables);

}  // namespace sea
