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
// archive block is held for it. Consecutive writes go to a worker in
// batches of a few files: each job costs a few waits and signals of kernel
// objects, which under Wine are requests to its server as well. The rest of the entry's end - the failure
// text or the replacement at the next start (EntryWrite::Report), the log
// line of an installed file, the written-paths list - runs on the walk's
// thread when the job is completed, and jobs are completed strictly in the
// order they were posted (OrderedJobs), the files of a batch in theirs.
// Whenever the walk itself reports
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
#include <deque>
#include <memory>
#include <vector>

#include "core/String.h"
#include "installer/EntryData.h"
#include "installer/OrderedJobs.h"
#include "installer/PendingRenames.h"
#include "installer/SetupConfig.h"

namespace sea::win {

class WriteBatch;

/// Entries up to this size may be written by a worker; larger ones take
/// long enough to write that the walk writes them itself.
constexpr int32_t kConcurrentWriteLimit = 64 * 1024;

/// The number of writer threads: BRISOLT_WRITERS when set (0 or 1 is the
/// sequential walk, at most 8), else kDefaultWriters, and none on a machine
/// with one processor.
int WriterCount();
/// None: under Wine 8 several writers in one process do not make the
/// installation of many small files faster, they make it slower on a loaded
/// machine (benchmarks/RESULTS.md, "Small files written by several threads"):
/// the lookups of new names in ntdll are serialised within the process, and
/// the server does the opens and renames on its one thread.
constexpr int kDefaultWriters = 0;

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
  bool Pending() const;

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
  void PostBatch();

  OrderedJobs jobs_;
  std::unique_ptr<WriteBatch> batch_;    // the writes not yet handed over
  lk::String folderKey_;                 // the folder of the pending writes
  std::vector<lk::String> pendingKeys_;  // their destinations, in order
  std::deque<int> batchSizes_;           // the writes of each pending batch, the open one last
};

}  // namespace sea::win
