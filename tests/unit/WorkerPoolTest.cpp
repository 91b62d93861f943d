// The worker pool: every task of a batch runs once, what it wrote is seen
// once the caller has awaited it, and the threads take tasks on their own,
// at a steady pace and after a pause, without the caller running them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/WorkerPool.h"

namespace {

using namespace std::chrono_literals;

// Counts each task's runs in its own slot and notes the thread it ran on.
struct CountingTask {
  std::vector<int> runs;
  std::vector<std::thread::id> ranOn;
  void operator()(size_t k) {
    ++runs[k];
    ranOn[k] = std::this_thread::get_id();
  }
  void Reset(size_t count) {
    runs.assign(count, 0);
    ranOn.assign(count, std::thread::id());
  }
};

TEST(WorkerPoolTest, EveryTaskRunsOnceAndIsSeenOnceAwaited) {
  const struct {
    unsigned threads;
    size_t tasks;
  } cases[] = {{0, 0}, {0, 5}, {1, 1}, {3, 2}, {3, 4}, {3, 97}, {7, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.tasks << " tasks");
    WorkerPool pool(c.threads);
    pool.Reserve(c.tasks);
    CountingTask task;
    // Batches back to back and a little apart, as frames come.
    for (int batch = 0; batch < 12; ++batch) {
      task.Reset(c.tasks);
      pool.Start(c.tasks, task);
      for (size_t k = 0; k < c.tasks; k += 3) {
        pool.Await(k);
        EXPECT_TRUE(pool.Done(k));
        EXPECT_EQ(task.runs[k], 1) << "task " << k;
      }
      pool.Finish();
      for (size_t k = 0; k < c.tasks; ++k) EXPECT_EQ(task.runs[k], 1) << "task " << k;
      if (batch % 3 == 2) std::this_thread::sleep_for(2ms);
    }
  }
}

// The caller never runs a task here: it only looks until all are done. A
// lost wake-up leaves the batch untaken and the test fails at its deadline.
TEST(WorkerPoolTest, ThreadsTakeBatchesAtAPaceAndAfterAPause) {
  WorkerPool pool(2);
  ASSERT_EQ(pool.Threads(), 2u);
  constexpr size_t kTasks = 16;
  pool.Reserve(kTasks);
  CountingTask task;
  const auto caller = std::this_thread::get_id();
  // A steady pace, a pause long enough for the threads to sleep until woken,
  // and the pace again.
  const std::chrono::milliseconds gaps[] = {0ms, 4ms, 4ms, 4ms, 4ms, 300ms, 4ms, 4ms};
  for (const auto gap : gaps) {
    std::this_thread::sleep_for(gap);
    task.Reset(kTasks);
    pool.Start(kTasks, task);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (size_t k = 0; k < kTasks; ++k)
      while (!pool.Done(k) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50us);
    for (size_t k = 0; k < kTasks; ++k) {
      ASSERT_TRUE(pool.Done(k)) << "task " << k << " after a gap of " << gap.count() << " ms";
      EXPECT_EQ(task.runs[k], 1);
      EXPECT_NE(task.ranOn[k], caller);
    }
    pool.Finish();
  }
}

}  // namespace
