// Small entries written by a few worker threads while the archive walk goes
// on, with everything a person or the uninstaller can see in walk order.
//
// Per small file the time goes to a handful of synchronous requests to the
// file system (under Wine, each a round trip to its server) on one thread,
// while the server and the other processors are idle. Handing the writes of
// several files to a few threads lets those round trips overlap.
//
// The walk keeps every decision (destination, overwrite policy, folders,
// uninstall records, shortcuts, lists); only the write of an entry whose
// data is decoded already and holds no follow-up goes to a worker: the
// partial file, data, stamp, attributes, the rename over the target and its
// retries (EntryWrite::Attempt). The job owns a copy of the data, so no
// archive block is held for it. The rest of the entry's end - the failure
// text or the replacement at the next start (EntryWrite::Report), the log
// line of an installed file, the written-paths list - runs on the walk's
// thread when the job is completed, and jobs are completed strictly in the
// order they were posted (OrderedJobs). Whenever the walk itself reports
// something, writes an entry itself, pumps messages or ends, it drains the
// pending jobs first, so every line comes in the order of the sequential
// walk.
//
// Pending jobs are all of one destination folder: an entry of another
// folder drains them before its folder is made and its staging folder
// replaces the last one (StagedEntryPath). An entry whose destination is
// pending (the same file twice) drains them too, since its existence probe
// must see the earlier write. An exit while jobs are pending (Cancel from a
// message pump, a fatal error) lets the jobs finish their files and joins
// the workers before the staging folders are removed.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"
#include "installer/EntryData.h"
#include "installer/OrderedJobs.h"
#include "installer/PendingRenames.h"
#include "installer/SetupConfig.h"

namespace sea::win {

/// Entries up to this size may be written by a worker; larger ones take
/// long enough to write that the walk writes them itself.
constexpr int32_t kConcurrentWriteLimit = 64 * 1024;

/// The number of writer threads: BRISOLT_WRITERS when set (for tests and
/// benchmarks; 0 or 1 is the sequential walk), else kDefaultWriters on a
/// machine with more than one processor, else none.
int WriterCount();
constexpr int kDefaultWriters = 4;

/// What a pending write reports when it is completed.
struct WriteEnd {
  lk::String InstallLine;   // logged after a successful write; empty for none
  bool ExistedBefore = false;
  WrittenSet* Written = nullptr;  // the destination goes there after a successful write
};

class ConcurrentWrites {
 public:
  /// Starts WriterCount() writers (none: Active is false).
  ConcurrentWrites();
  /// Joins the writers (their files done) without completing their jobs.
  ~ConcurrentWrites();
  ConcurrentWrites(const ConcurrentWrites&) = delete;
  ConcurrentWrites& operator=(const ConcurrentWrites&) = delete;

  bool Active() const { return jobs_.Started(); }
  bool Pending() const { return jobs_.Pending(); }

  /// Called before the walk does anything for an entry of `destination`:
  /// drains when the pending writes are of another folder or of the same
  /// destination.
  void BeforeEntry(const lk::String& destination);
  /// Completes every pending write, in order.
  void Drain();

  /// Writes the data (copied; it must be deliverable again) to
  /// `destination` by way of `partial` on a worker. False, with nothing
  /// posted, when the data could not be copied: the walk writes it itself.
  bool Post(const lk::String& destination, const lk::String& partial, EntryData& data, const StampRecord& stamp,
            uint32_t attributes, const WriteEnd& end);

 private:
  OrderedJobs jobs_;
  lk::String folderKey_;                // the folder of the pending writes
  std::vector<lk::String> pendingKeys_;  // their destinations
};

}  // namespace sea::win
