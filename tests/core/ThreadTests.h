// Checks of the worker pool shared by the native build (standard threads)
// and the Windows build (kernel objects, run under Wine).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "core/Threads.h"

namespace lk::test {

struct CountJob {
  std::atomic<int>* counter;
  int value = 0;
  int result = 0;
  static void Run(void* arg) {
    CountJob& job = *static_cast<CountJob*>(arg);
    job.result = job.value * 2;
    job.counter->fetch_add(1);
  }
};

TEST(WorkerPoolTest, EveryTicketRunsItsJobBeforeItsWaitEnds) {
  for (int workers : {0, 1, 3}) {
    SCOPED_TRACE(workers);
    WorkerPool pool;
    EXPECT_EQ(pool.Start(workers), workers > 0);
    EXPECT_EQ(pool.Workers(), workers);
    std::atomic<int> counter{0};
    // Three rounds of every ticket: tickets come back after their wait.
    for (int round = 0; round < 3; ++round) {
      std::vector<CountJob> jobs(WorkerPool::kMaxTickets);
      std::vector<int> tickets;
      for (int i = 0; i < WorkerPool::kMaxTickets; ++i) {
        jobs[i] = CountJob{&counter, i + round * 100, -1};
        tickets.push_back(pool.Post(ThreadJob{&CountJob::Run, &jobs[i]}));
        ASSERT_GE(tickets.back(), 0);
      }
      // Every ticket is taken: one more job has to wait for a free one.
      CountJob extra{&counter, 0, -1};
      EXPECT_EQ(pool.Post(ThreadJob{&CountJob::Run, &extra}), -1);
      for (int i = WorkerPool::kMaxTickets - 1; i >= 0; --i) {
        pool.Wait(tickets[i]);
        EXPECT_EQ(jobs[i].result, (i + round * 100) * 2);
      }
    }
    EXPECT_EQ(counter.load(), 3 * WorkerPool::kMaxTickets);
    pool.Stop();
    EXPECT_EQ(pool.Workers(), 0);
  }
}

std::atomic<int> g_started{0};
void CountStart() { g_started.fetch_add(1); }

TEST(WorkerPoolTest, EveryWorkerCallsTheStartHookFirst) {
  SetWorkerStartHook(&CountStart);
  {
    WorkerPool pool;
    ASSERT_TRUE(pool.Start(3));
    std::atomic<int> counter{0};
    CountJob job{&counter, 1, 0};
    pool.Wait(pool.Post(ThreadJob{&CountJob::Run, &job}));
    pool.Stop();
  }
  SetWorkerStartHook(nullptr);
  EXPECT_EQ(g_started.load(), 3);
}

TEST(WorkerPoolTest, StopRunsThePostedJobsFirst) {
  WorkerPool pool;
  ASSERT_TRUE(pool.Start(2));
  std::atomic<int> counter{0};
  std::vector<CountJob> jobs(8, CountJob{&counter, 1, 0});
  for (CountJob& job : jobs) ASSERT_GE(pool.Post(ThreadJob{&CountJob::Run, &job}), 0);
  pool.Stop();
  EXPECT_EQ(counter.load(), 8);
  EXPECT_GE(ProcessorCount(), 1);
}

}  // namespace lk::test
