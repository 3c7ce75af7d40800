// The ordered completion of jobs run on worker threads: whatever order the
// workers finish in, the posting thread sees the ends in posting order,
// never before the job ran, and never more than the window pending.
#include "installer/OrderedJobs.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace sea {
namespace {

// What the jobs of one test share: the order their runs ended and the order
// they were completed in.
struct Journal {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> runs;
  std::vector<int> completions;
  std::vector<bool> ran;
  bool ranBeforeComplete = true;

  explicit Journal(int jobs) : ran(static_cast<size_t>(jobs), false) {}
  bool Ran(int job) {
    std::lock_guard<std::mutex> guard(lock);
    return ran[static_cast<size_t>(job)];
  }
};

class RecordingJob : public OrderedJobs::Job {
 public:
  // `waitFor`: the jobs that must have run before this one ends its run.
  RecordingJob(Journal& journal, int index, std::vector<int> waitFor)
      : journal_(journal), index_(index), waitFor_(std::move(waitFor)) {}
  void Run() override {
    std::unique_lock<std::mutex> guard(journal_.lock);
    journal_.changed.wait(guard, [&] {
      for (int other : waitFor_)
        if (!journal_.ran[static_cast<size_t>(other)]) return false;
      return true;
    });
    journal_.ran[static_cast<size_t>(index_)] = true;
    journal_.runs.push_back(index_);
    journal_.changed.notify_all();
  }
  void Complete() override {
    std::lock_guard<std::mutex> guard(journal_.lock);
    if (!journal_.ran[static_cast<size_t>(index_)]) journal_.ranBeforeComplete = false;
    journal_.completions.push_back(index_);
  }

 private:
  Journal& journal_;
  int index_;
  std::vector<int> waitFor_;
};

std::vector<int> Sequence(int from, int to) {
  std::vector<int> numbers;
  for (int i = from; i < to; ++i) numbers.push_back(i);
  return numbers;
}

TEST(OrderedJobs, RunsEndingInReverseAreCompletedInPostingOrder) {
  // Each group of four runs at once, and each job of a group ends only
  // after every later one of it: the runs end last to first.
  constexpr int kGroup = 4;
  constexpr int kGroups = 3;
  Journal journal(kGroup * kGroups);
  OrderedJobs jobs;
  ASSERT_TRUE(jobs.Start(kGroup, kGroup));
  for (int group = 0; group < kGroups; ++group) {
    for (int i = 0; i < kGroup; ++i) {
      const int index = group * kGroup + i;
      jobs.Post(std::make_unique<RecordingJob>(journal, index, Sequence(index + 1, (group + 1) * kGroup)));
      EXPECT_LE(jobs.PendingCount(), kGroup);
    }
  }
  jobs.Drain();
  EXPECT_FALSE(jobs.Pending());
  std::vector<int> reversed;
  for (int group = 0; group < kGroups; ++group)
    for (int i = kGroup - 1; i >= 0; --i) reversed.push_back(group * kGroup + i);
  EXPECT_EQ(journal.runs, reversed);
  EXPECT_EQ(journal.completions, Sequence(0, kGroup * kGroups));
  EXPECT_TRUE(journal.ranBeforeComplete);
}

TEST(OrderedJobs, EveryPoolAndWindowCompletesInOrderWithinItsWindow) {
  const struct {
    int workers;
    int window;
    bool started;
  } cases[] = {
      {0, 16, false},  // no workers: each job runs and ends at its post
      {1, 1, true},    // a window of one: the post completes the one before
      {2, 3, true},
      {8, 16, true},
      {3, 100, true},  // a window beyond the pool's tickets is cut to them
  };
  constexpr int kJobs = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.workers << " workers, window " << c.window);
    Journal journal(kJobs);
    OrderedJobs jobs;
    EXPECT_EQ(jobs.Start(c.workers, c.window), c.started);
    EXPECT_EQ(jobs.Started(), c.started);
    const int window = c.window < OrderedJobs::kMaxWindow ? c.window : OrderedJobs::kMaxWindow;
    for (int i = 0; i < kJobs; ++i) {
      jobs.Post(std::make_unique<RecordingJob>(journal, i, std::vector<int>()));
      EXPECT_LE(jobs.PendingCount(), c.started ? window : 0);
      // Everything posted is either completed or pending.
      std::lock_guard<std::mutex> guard(journal.lock);
      EXPECT_EQ(static_cast<int>(journal.completions.size()) + jobs.PendingCount(), i + 1);
    }
    jobs.Drain();
    EXPECT_EQ(journal.completions, Sequence(0, kJobs));
    EXPECT_TRUE(journal.ranBeforeComplete);
  }
}

TEST(OrderedJobs, StopLetsThePostedJobsRunWithoutCompletingThem) {
  Journal journal(6);
  {
    OrderedJobs jobs;
    ASSERT_TRUE(jobs.Start(2, 8));
    for (int i = 0; i < 6; ++i) jobs.Post(std::make_unique<RecordingJob>(journal, i, std::vector<int>()));
    jobs.Stop();
    EXPECT_FALSE(jobs.Pending());
    // Posted after the stop: the poster runs and completes it itself.
    Journal late(1);
    jobs.Post(std::make_unique<RecordingJob>(late, 0, std::vector<int>()));
    EXPECT_EQ(late.completions, std::vector<int>{0});
  }
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(journal.Ran(i)) << i;
  EXPECT_TRUE(journal.completions.empty());
}

}  // namespace
}  // namespace sea
