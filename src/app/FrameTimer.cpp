// Frame timing over the performance counter. Stopped spans are collected in
// pausedCount so TotalSeconds counts only running time.
#include "app/FrameTimer.h"

#include <algorithm>

#include "platform/Os.h"
#include "scene/Entity.h"

FrameTimer::FrameTimer(Os* os)
    : secondsPerCount(1.0 / static_cast<double>(os->QueryPerformanceFrequency())), os(os) {}

void FrameTimer::Reset() {
  const int64_t now = os->QueryPerformanceCounter();
  baseCount = now;
  previousCount = now;
  stopCount = 0;
  stopped = false;
}

void FrameTimer::Tick() {
  if (stopped) {
    deltaSeconds = 0.0;
    return;
  }
  currentCount = os->QueryPerformanceCounter();
  deltaSeconds = static_cast<double>(currentCount - previousCount) * secondsPerCount;
  previousCount = currentCount;
  // The counter can step back (another core, a suspend): never hand out negative time.
  if (deltaSeconds < 0.0) deltaSeconds = 0.0;
  // NOTE: a process stopped (SIGSTOP, a debugger) or a machine suspended
  // comes back with the whole gap in one delta: the fuel would drain and the
  // survival clock count the sleep in one frame.
  deltaSeconds = std::min(deltaSeconds, double(kLongestFrameSeconds));
}

void FrameTimer::Start() {
  const int64_t now = os->QueryPerformanceCounter();
  if (!stopped) return;
  pausedCount += now - stopCount;
  previousCount = now;
  stopCount = 0;
  stopped = false;
}

void FrameTimer::Stop() {
  if (stopped) return;
  stopCount = os->QueryPerformanceCounter();
  stopped = true;
}

double FrameTimer::TotalSeconds() const {
  const int64_t end = stopped ? stopCount : currentCount;
  return static_cast<double>(end - pausedCount - baseCount) * secondsPerCount;
}

double FrameTimer::DeltaSeconds() const { return deltaSeconds; }
