/*
 * Counts the cores open to worker threads and keeps a mutex-guarded list of the live
 * JoinedOnFatalExit objects. Constructing one appends it and destroying one removes it, while
 * StopAndJoinAll empties the list and then runs the callbacks.
 */
#include "platform/Threads.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// The held stop-and-joins, oldest first.
struct Held {
  std::mutex mutex;
  std::vector<JoinedOnFatalExit*> owners;
};

// Built on first use, so an owner constructed during static initialisation already finds a working
// list.
Held& HeldOwners() {
  static Held held;
  return held;
}

}  // namespace

unsigned WorkerThreadsAvailable() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return 0;
#else
#ifdef __linux__
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int cores = CPU_COUNT(&allowed);
    if (cores > 0) return unsigned(cores);
  }
#endif
  // NOTE: hardware_concurrency may answer 0 when it cannot tell; one worker still helps.
  return std::max(std::thread::hardware_concurrency(), 1u);
#endif
}

JoinedOnFatalExit::JoinedOnFatalExit(std::function<void()> stopAndJoin)
    : stopAndJoin(std::move(stopAndJoin)) {
  Held& held = HeldOwners();
  std::lock_guard<std::mutex> lock(held.mutex);
  held.owners.push_back(this);
}

JoinedOnFatalExit::~JoinedOnFatalExit() {
  Held& held = HeldOwners();
  std::lock_guard<std::mutex> lock(held.mutex);
  // Gone already when a fatal exit took the list.
  const auto at = std::find(held.owners.begin(), held.owners.end(), this);
  if (at != held.owners.end()) held.owners.erase(at);
}

void JoinedOnFatalExit::StopAndJoinAll() {
  Held& held = HeldOwners();
  std::vector<JoinedOnFatalExit*> owners;
  {
    std::lock_guard<std::mutex> lock(held.mutex);
    // Taking the list under the lock but calling outside it lets a callback destroy a
    // JoinedOnFatalExit, which locks the same mutex, without deadlock. A second call finds the
    // list empty.
    owners.swap(held.owners);
  }
  for (auto owner = owners.rbegin(); owner != owners.rend(); ++owner) (*owner)->stopAndJoin();
}
