/*
 * Stores the worker start hook and runs jobs without threads: posting fills a slot, waiting
 * executes it.
 */
#include "core/Threads.h"

namespace lk {

namespace {
void (*g_workerStart)() = nullptr;
}  // namespace

void SetWorkerStartHook(void (*hook)()) { g_workerStart = hook; }
void (*WorkerStartHook())() { return g_workerStart; }

int WorkerPool::PostInline(const ThreadJob& job) {
  for (int t = 0; t < kMaxTickets; ++t) {
    if (!inlineUsed_[t]) {
      inlineUsed_[t] = true;
      inline_[t] = job;
      return t;
    }
  }
  return -1;
}

void WorkerPool::WaitInline(int ticket) {
  if (!inlineUsed_[ticket]) return;
  // Freed before the call, so the running job may itself post into this slot.
  inlineUsed_[ticket] = false;
  inline_[ticket].fn(inline_[ticket].arg);
}

}  // namespace lk
