// Jobs that run on worker threads while their ends are taken in the order
// they were posted.
//
// A job has two halves: Run, on a worker, does the slow part and keeps what
// came of it in the job; Complete, on the posting thread, hands that on
// (to the log, the records, ...). The posting thread completes the jobs
// strictly in posting order: the oldest pending job is waited for when the
// window is full, and Drain waits for and completes all of them. A job
// that ends early on its worker waits for the ones before it, so whatever
// the jobs report appears in the order the posting thread would have
// produced it had it run each job itself at its post. Whatever else the
// posting thread reports while jobs are pending must come after a Drain.
#pragma once

#include <deque>
#include <memory>

#include "core/Threads.h"

namespace sea {

class OrderedJobs {
 public:
  class Job {
   public:
    virtual ~Job() = default;
    /// On a worker thread (or the posting thread without workers).
    virtual void Run() = 0;
    /// On the posting thread, after Run, in posting order.
    virtual void Complete() = 0;
  };

  /// The most jobs pending at once.
  static constexpr int kMaxWindow = lk::WorkerPool::kMaxTickets;

  OrderedJobs() = default;
  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;
  /// Stops the workers (the jobs posted still run) without completing.
  ~OrderedJobs() { Stop(); }

  /// Starts `workers` threads with up to `window` jobs pending (at most
  /// kMaxWindow). False when none could start: Post then runs and completes
  /// each job at once.
  bool Start(int workers, int window);
  bool Started() const { return pool_.Workers() > 0; }

  /// Hands the job over; completes the oldest first when the window is full.
  void Post(std::unique_ptr<Job> job);
  /// Completes every pending job, oldest first.
  void Drain();
  bool Pending() const { return !pending_.empty(); }
  int PendingCount() const { return static_cast<int>(pending_.size()); }

  /// Ends the workers once the jobs posted have run, without completing
  /// them: what an exit does, where nothing is reported any more.
  void Stop();

 private:
  struct Entry {
    int Ticket = -1;
    std::unique_ptr<Job> Work;
  };
  void CompleteOldest();
  static void RunJob(void* job);

  lk::WorkerPool pool_;
  int window_ = 1;
  std::deque<Entry> pending_;
};

}  // namespace sea
