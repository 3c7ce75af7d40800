// Writing one archive entry's data to its destination, with retries, the
// optional read-back check, time stamps and attributes, and the hand-off to
// replacement at the next start for files that cannot be written now.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "installer/EntryData.h"
#include "installer/SetupConfig.h"

namespace sea::win {

/// Attribute bits an entry may set or clear: read-only, hidden, system,
/// archive, temporary, offline.
constexpr uint32_t kEntryAttributeMask = 0x1127;

/// Writes the data to `path` (up to three attempts), then sets the time
/// stamp (when complete) and the attributes (unless 0xFFFFFFFF). True when
/// the file was written. False when it was not written now: the report went
/// to `failureSummary`, or, when replacement at the next start was
/// registered (`deferred` set), to the installation log. A negative size is
/// a damaged payload (code 5).
///
/// Data that can be delivered only once (streamed from the archive) is
/// written straight to the target; when that first attempt fails, the data
/// goes to an "LKT....tmp" spool file beside the target (or in the
/// temporary folder), which the later attempts and the replacement at the
/// next start use. Streamed data is checked against its checksum after its
/// last byte: a mismatch or a damaged block deletes what was written and
/// ends the program through Corrupt.
bool WriteEntryFile(const lk::String& path, EntryData& data, const StampRecord& stamp, lk::String& failureSummary,
                    uint32_t attributes, bool existedBefore, bool& deferred);

/// The same for `size` bytes held in memory.
bool WriteEntryFile(const lk::String& path, const uint8_t* data, int32_t size, const StampRecord& stamp,
                    lk::String& failureSummary, uint32_t attributes, bool existedBefore, bool& deferred);

/// Tests only: replaces the 50 ms wait between attempts; null restores Sleep.
using WriterSleepFunction = void (*)(uint32_t milliseconds);
void SetWriterSleepForTesting(WriterSleepFunction sleep);

/// The suffix of the name an entry is written under until it is complete.
constexpr char kPartialSuffix[] = ".~brisolt";
/// The name beside `path` that an entry is written under before it is
/// renamed over `path`; `path` itself when the longer name would not fit.
/// A rerun deletes such a file left by an interrupted run.
lk::String PartialEntryPath(const lk::String& path);

}  // namespace sea::win
