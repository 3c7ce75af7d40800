// The native stand-in of the worker pool, on the standard library's threads.
#include "core/Threads.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace lk {

int ProcessorCount() {
  const unsigned n = std::thread::hardware_concurrency();
  // The standard lets hardware_concurrency return 0 when the count is unknown; callers then get 1.
  return n > 0 ? static_cast<int>(n) : 1;
}

// A ticket is an index into jobs, busy and done. Post claims the slot, Run marks it done, and Wait
// frees it. The lock guards these arrays, the queue and stopping.
struct WorkerPool::Impl {
  std::mutex lock;
  std::condition_variable posted, finished;
  std::deque<int> queue;
  ThreadJob jobs[kMaxTickets];
  bool busy[kMaxTickets] = {};
  bool done[kMaxTickets] = {};
  bool stopping = false;
  std::vector<std::thread> threads;

  void Run() {
    if (void (*hook)() = WorkerStartHook()) hook();
    for (;;) {
      std::unique_lock<std::mutex> guard(lock);
      posted.wait(guard, [&] { return stopping || !queue.empty(); });
      // Stopping ends a worker once the queue is empty, so jobs already posted still run.
      if (queue.empty()) return;
      const int ticket = queue.front();
      queue.pop_front();
      // Copied under the lock, then run without it, so other workers and Post can go on meanwhile.
      const ThreadJob job = jobs[ticket];
      guard.unlock();
      job.fn(job.arg);
      guard.lock();
      done[ticket] = true;
      // Waiters for different tickets share this condition, so all are woken and each tests its
      // own.
      finished.notify_all();
    }
  }
};

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::Start(int workers) {
  Stop();
  if (workers <= 0) return false;
  if (workers > kMaxWorkers) workers = kMaxWorkers;
  impl_ = new Impl;
  for (int i = 0; i < workers; ++i) impl_->threads.emplace_back([this] { impl_->Run(); });
  workers_ = workers;
  return true;
}

int WorkerPool::Post(const ThreadJob& job) {
  if (impl_ == nullptr) return PostInline(job);
  std::lock_guard<std::mutex> guard(impl_->lock);
  for (int t = 0; t < kMaxTickets; ++t) {
    if (!impl_->busy[t]) {
      impl_->busy[t] = true;
      impl_->done[t] = false;
      impl_->jobs[t] = job;
      impl_->queue.push_back(t);
      impl_->posted.notify_one();
      return t;
    }
  }
  // All slots are taken: a finished job keeps its slot until Wait is called for it.
  return -1;
}

void WorkerPool::Wait(int ticket) {
  if (ticket < 0 || ticket >= kMaxTickets) return;
  if (impl_ == nullptr) {
    WaitInline(ticket);
    return;
  }
  std::unique_lock<std::mutex> guard(impl_->lock);
  if (!impl_->busy[ticket]) return;
  impl_->finished.wait(guard, [&] { return impl_->done[ticket]; });
  impl_->busy[ticket] = false;
}

void WorkerPool::Stop() {
  if (impl_ == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(impl_->lock);
    impl_->stopping = true;
  }
  impl_->posted.notify_all();
  // The threads use impl_ until they return, so the joins come before the delete.
  for (std::thread& t : impl_->threads) t.join();
  delete impl_;
  impl_ = nullptr;
  workers_ = 0;
}

}  // namespace lk
