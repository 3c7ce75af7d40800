// The library's thread support (lk_thread): a fixed set of worker threads
// that run jobs handed to them, one job per call, and report each job's end
// to the thread that waits for it. The engine uses it only to decode archive
// blocks ahead of the main thread; nothing else in the process is shared
// with the workers.
#pragma once

#include <cstdint>

namespace lk {

/// Number of processors the process may use (at least 1).
int ProcessorCount();

/// A function every worker thread calls first, before its first job: the
/// installer marks its workers there, so that its crash filter treats a
/// fault on them as the library's (no report). Set at start-up, before any
/// pool starts.
void SetWorkerStartHook(void (*hook)());
void (*WorkerStartHook())();

/// A job: fn(arg) runs on a worker thread.
struct ThreadJob {
  void (*fn)(void* arg) = nullptr;
  void* arg = nullptr;
};

/// Worker threads with a queue of jobs and a completion signal per ticket.
/// Jobs start in the order they are posted; each ticket is waited for once.
class WorkerPool {
 public:
  /// Up to kMaxWorkers threads; 0 or a failure to start any thread leaves a
  /// pool that runs each job at Wait on the calling thread.
  static constexpr int kMaxWorkers = 8;
  static constexpr int kMaxTickets = 16;

  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  bool Start(int workers);
  int Workers() const { return workers_; }

  /// Posts a job; returns its ticket (0 ... kMaxTickets - 1), or -1 when
  /// kMaxTickets jobs are posted and not yet waited for.
  int Post(const ThreadJob& job);
  /// Waits until the job of ticket has run.
  void Wait(int ticket);
  /// Ends the workers after the jobs already posted.
  void Stop();

 private:
  // The road without workers (core/Threads.cpp): jobs kept and run at Wait.
  int PostInline(const ThreadJob& job);
  void WaitInline(int ticket);

  struct Impl;
  Impl* impl_ = nullptr;
  int workers_ = 0;
  // Without workers the jobs are kept here and run at Wait.
  ThreadJob inline_[kMaxTickets];
  bool inlineUsed_[kMaxTickets] = {};
};

}  // namespace lk
