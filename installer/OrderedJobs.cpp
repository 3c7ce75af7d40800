#include "installer/OrderedJobs.h"

namespace sea {

bool OrderedJobs::Start(int workers, int window) {
  Stop();
  window_ = window < 1 ? 1 : window > kMaxWindow ? kMaxWindow : window;
  return workers > 0 && pool_.Start(workers);
}

void OrderedJobs::RunJob(void* job) { static_cast<Job*>(job)->Run(); }

void OrderedJobs::Post(std::unique_ptr<Job> job) {
  if (!Started()) {
    // No workers: the posting thread does it all, in place.
    job->Run();
    job->Complete();
    return;
  }
  if (static_cast<int>(pending_.size()) >= window_) CompleteOldest();
  Entry entry;
  entry.Work = std::move(job);
  entry.Ticket = pool_.Post(lk::ThreadJob{&OrderedJobs::RunJob, entry.Work.get()});
  if (entry.Ticket < 0) {
    // Every ticket is taken (cannot happen within the window): run here,
    // after the jobs before it.
    Drain();
    entry.Work->Run();
    entry.Work->Complete();
    return;
  }
  pending_.push_back(std::move(entry));
}

void OrderedJobs::CompleteOldest() {
  Entry entry = std::move(pending_.front());
  pending_.pop_front();
  pool_.Wait(entry.Ticket);
  entry.Work->Complete();
}

void OrderedJobs::Drain() {
  while (!pending_.empty()) CompleteOldest();
}

void OrderedJobs::Stop() {
  // The pool runs what was posted before its threads end; only then may
  // the jobs go.
  pool_.Stop();
  pending_.clear();
}

}  // namespace sea
