// Frame timing over the performance counter, with stop/start spans excluded
// from the total. A tick's delta is at most kLongestFrameSeconds (Entity.h);
// the total counts the whole running time.
#pragma once

#include <cstdint>

class Os;

class FrameTimer {
 public:
  explicit FrameTimer(Os* os);

  void Reset();
  void Tick();
  void Start();
  void Stop();
  double TotalSeconds() const;
  double DeltaSeconds() const;

  double secondsPerCount;
  double deltaSeconds = -1.0;
  int64_t baseCount = 0;
  int64_t pausedCount = 0;
  int64_t stopCount = 0;
  int64_t previousCount = 0;
  int64_t currentCount = 0;
  bool stopped = false;

 private:
  Os* os;
};
