// The frame timer against a hand-driven counter (1 count = 1 microsecond).
#include <gtest/gtest.h>

#include "app/FrameTimer.h"
#include "platform/FakeOs.h"
#include "scene/Entity.h"

namespace {

class FrameTimerTest : public ::testing::Test {
 protected:
  // Moves the fake counter to `seconds` after the start.
  void At(double seconds) { os.counter = static_cast<int64_t>(seconds * 1e6); }

  FakeOs os;
  FrameTimer timer{&os};
};

TEST_F(FrameTimerTest, StartsUnstartedAndTicksCounterDifferences) {
  EXPECT_DOUBLE_EQ(timer.secondsPerCount, 1e-6);
  EXPECT_EQ(timer.DeltaSeconds(), -1.0);
  At(2.0);
  timer.Reset();
  At(2.25);
  timer.Tick();
  EXPECT_DOUBLE_EQ(timer.DeltaSeconds(), 0.25);
  At(7.25);
  timer.Tick();
  EXPECT_DOUBLE_EQ(timer.TotalSeconds(), 5.25);
}

// A gap longer than the longest frame (a stop, a suspend, a hitch) is handed
// out as the longest frame; the total still counts all of it.
TEST_F(FrameTimerTest, DeltasAreBoundedByTheLongestFrame) {
  const double longest = kLongestFrameSeconds;
  const struct {
    double gap, delta;
  } cases[] = {
      {0.016, 0.016}, {longest, longest}, {0.2500001, longest}, {5.0, longest}, {3600.0, longest}};
  timer.Reset();
  double now = 0, total = 0;
  for (const auto& c : cases) {
    now += c.gap;
    total += c.gap;
    At(now);
    timer.Tick();
    EXPECT_NEAR(timer.DeltaSeconds(), c.delta, 1e-9) << c.gap;
    EXPECT_NEAR(timer.TotalSeconds(), total, 1e-6) << c.gap;
  }
}

TEST_F(FrameTimerTest, CounterGoingBackGivesZeroDelta) {
  At(1.0);
  timer.Reset();
  At(0.5);
  timer.Tick();
  EXPECT_EQ(timer.DeltaSeconds(), 0.0);
  At(0.75);  // the next delta is measured from the lower value
  timer.Tick();
  EXPECT_DOUBLE_EQ(timer.DeltaSeconds(), 0.25);
}

TEST_F(FrameTimerTest, StoppedSpansAreExcluded) {
  timer.Reset();
  At(1.0);
  timer.Tick();
  At(2.0);
  timer.Stop();
  At(3.0);
  timer.Stop();  // a second stop keeps the first stop time
  EXPECT_EQ(timer.stopCount, 2000000);
  timer.Tick();
  EXPECT_EQ(timer.DeltaSeconds(), 0.0);
  EXPECT_DOUBLE_EQ(timer.TotalSeconds(), 2.0);

  At(5.0);
  timer.Start();
  EXPECT_FALSE(timer.stopped);
  EXPECT_EQ(timer.stopCount, 0);
  At(5.2);
  timer.Tick();
  EXPECT_NEAR(timer.DeltaSeconds(), 0.2, 1e-9);  // from the start, not from the stop
  EXPECT_NEAR(timer.TotalSeconds(), 2.2, 1e-9);  // 5.2 s minus the 3 s stopped

  At(8.0);
  timer.Start();  // already running: nothing changes
  EXPECT_EQ(timer.pausedCount, 3000000);
  EXPECT_EQ(timer.previousCount, 5200000);
}

}  // namespace
