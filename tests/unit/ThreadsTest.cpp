// Worker threads: the count follows the affinity mask, and a fatal exit
// joins the held workers before it ends the process.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/Fatal.h"
#include "platform/Threads.h"

namespace {

TEST(WorkerThreadsAvailableTest, FollowsTheAffinityMask) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(WorkerThreadsAvailable(), unsigned(CPU_COUNT(&before)));
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(WorkerThreadsAvailable(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

// The worker runs until it is told to stop; it says so only when joined
// before the exit, which would otherwise end it mid-loop.
TEST(JoinedOnFatalExitTest, AFatalErrorJoinsHeldWorkersFirst) {
  EXPECT_EXIT(
      {
        std::atomic<bool> stop{false};
        std::thread worker([&stop] {
          while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          std::fputs("worker stopped\n", stderr);
        });
        JoinedOnFatalExit held([&] {
          stop = true;
          worker.join();
        });
        FatalLoadError("broken content");
      },
      ::testing::ExitedWithCode(1), "broken content\n.*worker stopped");
}

// A holder gone before the exit is not called: its threads are joined already.
TEST(JoinedOnFatalExitTest, AReleasedHolderIsNotCalled) {
  EXPECT_EXIT(
      {
        {
          JoinedOnFatalExit released([] { std::fputs("released holder called\n", stderr); });
        }
        JoinedOnFatalExit held([] { std::fputs("held holder called\n", stderr); });
        FatalLoadError("broken content");
      },
      ::testing::ExitedWithCode(1), "^broken content\nheld holder called\n$");
}

}  // namespace
