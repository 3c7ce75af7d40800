#include "core/Threads.h"

#include "core/win/WinApi.h"

namespace lk {

int ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

// Kernel objects available since the first NT versions: a semaphore counts
// posted jobs, a critical section guards the queue, and one manual event per
// ticket tells its end.
struct WorkerPool::Impl {
  CRITICAL_SECTION lock;
  HANDLE pending = nullptr;  // semaphore: jobs posted and not yet taken
  HANDLE done[kMaxTickets] = {};
  HANDLE threads[kMaxWorkers] = {};
  ThreadJob jobs[kMaxTickets];
  bool busy[kMaxTickets] = {};
  int queue[kMaxTickets];  // tickets in posting order
  int head = 0, count = 0;
  bool stopping = false;

  static DWORD WINAPI Run(void* self) {
    Impl& impl = *static_cast<Impl*>(self);
    if (void (*hook)() = WorkerStartHook()) hook();
    for (;;) {
      WaitForSingleObject(impl.pending, INFINITE);
      EnterCriticalSection(&impl.lock);
      if (impl.count == 0) {  // woken to stop
        LeaveCriticalSection(&impl.lock);
        return 0;
      }
      const int ticket = impl.queue[impl.head];
      impl.head = (impl.head + 1) % kMaxTickets;
      --impl.count;
      const ThreadJob job = impl.jobs[ticket];
      LeaveCriticalSection(&impl.lock);
      job.fn(job.arg);
      SetEvent(impl.done[ticket]);
    }
  }
};

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::Start(int workers) {
  Stop();
  if (workers <= 0) return false;
  if (workers > kMaxWorkers) workers = kMaxWorkers;
  Impl* impl = new Impl;
  InitializeCriticalSection(&impl->lock);
  impl->pending = CreateSemaphoreW(nullptr, 0, kMaxTickets + kMaxWorkers, nullptr);
  bool ok = impl->pending != nullptr;
  for (int i = 0; ok && i < kMaxTickets; ++i) {
    impl->done[i] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ok = impl->done[i] != nullptr;
  }
  int started = 0;
  for (; ok && started < workers; ++started) {
    // A small stack: the decoders keep their tables on it (tens of KB).
    impl->threads[started] =
        CreateThread(nullptr, 256 * 1024, &Impl::Run, impl, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (impl->threads[started] == nullptr) break;
  }
  impl_ = impl;
  workers_ = started;
  if (started == 0) {
    Stop();
    return false;
  }
  return true;
}

int WorkerPool::Post(const ThreadJob& job) {
  if (impl_ == nullptr) return PostInline(job);
  EnterCriticalSection(&impl_->lock);
  int ticket = -1;
  for (int t = 0; t < kMaxTickets; ++t) {
    if (!impl_->busy[t]) {
      ticket = t;
      break;
    }
  }
  if (ticket >= 0) {
    impl_->busy[ticket] = true;
    impl_->jobs[ticket] = job;
    ResetEvent(impl_->done[ticket]);
    impl_->queue[(impl_->head + impl_->count) % kMaxTickets] = ticket;
    ++impl_->count;
  }
  LeaveCriticalSection(&impl_->lock);
  if (ticket >= 0) ReleaseSemaphore(impl_->pending, 1, nullptr);
  return ticket;
}

void WorkerPool::Wait(int ticket) {
  if (ticket < 0 || ticket >= kMaxTickets) return;
  if (impl_ == nullptr) {
    WaitInline(ticket);
    return;
  }
  WaitForSingleObject(impl_->done[ticket], INFINITE);
  EnterCriticalSection(&impl_->lock);
  impl_->busy[ticket] = false;
  LeaveCriticalSection(&impl_->lock);
}

void WorkerPool::Stop() {
  if (impl_ == nullptr) return;
  Impl* impl = impl_;
  // Posted jobs still run; then each worker finds the queue empty.
  if (workers_ > 0) {
    ReleaseSemaphore(impl->pending, workers_, nullptr);
    WaitForMultipleObjects(static_cast<DWORD>(workers_), impl->threads, TRUE, INFINITE);
  }
  for (HANDLE h : impl->threads)
    if (h) CloseHandle(h);
  for (HANDLE h : impl->done)
    if (h) CloseHandle(h);
  if (impl->pending) CloseHandle(impl->pending);
  DeleteCriticalSection(&impl->lock);
  delete impl;
  impl_ = nullptr;
  workers_ = 0;
}

}  // namespace lk
