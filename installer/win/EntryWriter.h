// Writing one archive entry's data to its destination, with retries, the
// optional read-back check, time stamps and attributes, and the hand-off to
// replacement at the next start for files that cannot be written now.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "installer/SetupConfig.h"

namespace sea::win {

/// Attribute bits an entry may set or clear: read-only, hidden, system,
/// archive, temporary, offline.
constexpr uint32_t kEntryAttributeMask = 0x1127;

/// Writes `size` bytes to `path` (up to three attempts), then sets the time
/// stamp (when complete) and the attributes (unless 0xFFFFFFFF). True when
/// the file was written. False when it was not written now: the report went
/// to `failureSummary`, or, when replacement at the next start was
/// registered (`deferred` set), to the installation log. A negative size is
/// a damaged payload (code 5).
bool WriteEntryFile(const lk::String& path, const uint8_t* data, int32_t size, const StampRecord& stamp,
                    lk::String& failureSummary, uint32_t attributes, bool existedBefore, bool& deferred);

/// Tests only: replaces the 50 ms wait between attempts; null restores Sleep.
using WriterSleepFunction = void (*)(uint32_t milliseconds);
void SetWriterSleepForTesting(WriterSleepFunction sleep);

}  // namespace sea::win
