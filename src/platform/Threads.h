// Worker threads: how many this process may start, and the stop-and-join a
// fatal exit runs before the process's teardown.
#pragma once

#include <functional>

// The cores the process's affinity mask allows (what taskset or a container
// gives it); none in a browser build without thread support, where starting
// one aborts the page.
unsigned WorkerThreadsAvailable();

// Held by an owner of worker threads while they may run. A fatal exit
// (Fatal.h) runs every held stop-and-join, newest first, before the exit's
// own teardown, which the threads would otherwise race.
class JoinedOnFatalExit {
 public:
  explicit JoinedOnFatalExit(std::function<void()> stopAndJoin);
  ~JoinedOnFatalExit();
  JoinedOnFatalExit(const JoinedOnFatalExit&) = delete;
  JoinedOnFatalExit& operator=(const JoinedOnFatalExit&) = delete;

  // Fatal's exit: each held stop-and-join once, on the calling thread.
  static void StopAndJoinAll();

 private:
  std::function<void()> stopAndJoin;
};
