// Writing one archive entry's data to its destination, with retries, the
// optional read-back check, time stamps and attributes, and the hand-off to
// replacement at the next start for files that cannot be written now.
#pragma once

#include <cstdint>
#include <memory>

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

/// The settings of the installation that a write follows.
struct EntryWriteSettings {
  bool Verify = false;          // read the written file back
  bool ClearReadOnly = false;   // clear read-only, hidden and system of a target that refuses the write
  bool DeferNewLocked = false;  // defer a locked target that did not exist before, too
  static EntryWriteSettings Of(const SetupConfig& config);
};

/// One entry's write in its two halves, which WriteEntryFile runs one after
/// the other. Attempt makes the attempts: the partial file `partial` (what
/// StagedEntryPath gave), data, stamp, attributes, the rename over `path`.
/// For data that can be delivered again it touches nothing but the file
/// system and its own members, so it may run on another thread than the
/// walk; streamed data ends the program through Corrupt on damage and is
/// written on the walk's thread only. Report, after a failed Attempt and on
/// the walk's thread, hands the file to the replacement at the next start
/// or appends the failure to `failureSummary`, as WriteEntryFile does. The
/// data must outlive the object.
class EntryWrite {
 public:
  EntryWrite(const lk::String& path, const lk::String& partial, EntryData& data, const StampRecord& stamp,
             uint32_t attributes, const EntryWriteSettings& settings);
  ~EntryWrite();
  EntryWrite(const EntryWrite&) = delete;
  EntryWrite& operator=(const EntryWrite&) = delete;
  /// True when the file was written and is in place.
  bool Attempt();
  /// False, always: the file was not written now (`deferred` tells whether
  /// it was handed to the next start).
  bool Report(lk::String& failureSummary, bool existedBefore, bool& deferred);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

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
