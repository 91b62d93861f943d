#include "platform/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform/Threads.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// NOTE: waking a sleeping thread costs the waker 20-60 us in a virtual
// machine, and the thread comes 20-100 us later; a timer's wake of a core
// idle for milliseconds comes 100-200 us late, one idle for tens of
// microseconds about 20 us. So a thread sleeps until kLead before a batch is
// due, naps kNap at a time until kSpinLead before it, and then waits awake
// until kLate after it is due, or as much later as the gaps have lately been
// longer, up to kLatest. A later batch is looked for after each nap until two
// gaps have passed since the last one; then the thread sleeps until a batch
// wakes it.
constexpr int64_t kLead = 1'000'000;
constexpr int64_t kNap = 50'000;
constexpr int64_t kSpinLead = 100'000;
constexpr int64_t kLate = 300'000;
constexpr int64_t kLatest = 2'000'000;
// Batches further apart than this have no pace worth waiting awake for.
constexpr int64_t kLongestGap = 100'000'000;

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// The caller's spinning wait's step: lets the core's other hardware thread run.
void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// NOTE: a thread whose timer fires on the caller's core would preempt the
// caller; a batch-scheduled one never does. Its timers keep a microsecond
// of slack instead of the default fifty, or it wakes after the batch began.
void SetUpWorkerThread() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  const sched_param batchPolicy{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &batchPolicy);
  prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif
}

}  // namespace

WorkerPool::WorkerPool(unsigned wanted) {
  try {
    for (unsigned i = 0; i < wanted; ++i) threads.emplace_back([this, i] { Work(i + 1); });
  } catch (const std::system_error&) {
    // Fewer threads than asked: the caller does the rest of each batch.
  }
  // Read by the threads only inside a batch, which starts after this.
  lanes = threads.size() + 1;
  cursors = std::make_unique<Cursor[]>(lanes);
}

WorkerPool::~WorkerPool() {
  stopping.store(true);
  { std::lock_guard<std::mutex> lock(mutex); }  // one between its look and its wait now waits
  wake.notify_all();
  for (std::thread& thread : threads) thread.join();
}

unsigned WorkerPool::ThreadsFor(unsigned most) {
  const unsigned cores = WorkerThreadsAvailable();
  return cores <= 1 ? 0 : std::min(cores - 1, most);
}

void WorkerPool::Reserve(size_t tasks) {
  if (tasks <= doneRoom) return;
  starting.store(true);
  while (inside.load() != 0) Pause();
  done = std::make_unique<std::atomic<uint8_t>[]>(tasks);
  doneRoom = tasks;
  count = 0;
  starting.store(false);
}

void WorkerPool::StartBatch(size_t tasks, TaskFunction taskFunction, void* taskContext) {
  Reserve(tasks);
  starting.store(true);
  while (inside.load() != 0) Pause();  // a late thread leaving the last batch
  function = taskFunction;
  context = taskContext;
  count = tasks;
  for (size_t k = 0; k < tasks; ++k) done[k].store(0, std::memory_order_relaxed);
  for (size_t lane = 0; lane < lanes; ++lane)
    cursors[lane].next.store(LaneBegin(lane), std::memory_order_relaxed);
  NotePace();
  batch.fetch_add(1);
  starting.store(false);
  if (deepSleepers.load() > 0) {
    { std::lock_guard<std::mutex> lock(mutex); }
    wake.notify_all();
  }
}

// The shortest of the last gaps: a thread early is a thread waiting a little
// longer, one late is no help at all.
void WorkerPool::NotePace() {
  const int64_t now = Now(), last = lastStart.load(std::memory_order_relaxed);
  if (last != 0) {
    gaps[gapsNoted++ % kGapsKept] = now - last;
    const size_t kept = std::min(gapsNoted, kGapsKept);
    const auto [shortest, longest] = std::minmax_element(gaps, gaps + kept);
    gap.store(*shortest, std::memory_order_relaxed);
    spread.store(*longest - *shortest, std::memory_order_relaxed);
  }
  lastStart.store(now, std::memory_order_relaxed);
}

void WorkerPool::Await(size_t k) {
  // NOTE: the threads take tasks through the cursors; a look at one costs a
  // transfer of its line, a look at a done task's flag none.
  if (k >= count || done[k].load(std::memory_order_acquire) != 0) return;
  // The untaken tasks of k's lane up to k are the caller's.
  const size_t lane = LaneOf(k);
  RunLaneUpTo(lane, k);
  // While a thread runs task k, the caller takes others.
  while (done[k].load(std::memory_order_acquire) == 0)
    if (!RunOneFrom(lane)) Pause();
}

void WorkerPool::Finish() {
  RunTasks(0);
  for (size_t k = 0; k < count; ++k)
    while (done[k].load(std::memory_order_acquire) == 0) Pause();
}

void WorkerPool::RunTask(size_t k) {
  function(context, k);
  done[k].store(1, std::memory_order_release);
}

size_t WorkerPool::LaneOf(size_t k) const {
  size_t lane = 0;
  while (lane + 1 < lanes && LaneBegin(lane + 1) <= k) ++lane;
  return lane;
}

void WorkerPool::RunLaneUpTo(size_t lane, size_t last) {
  std::atomic<size_t>& next = cursors[lane].next;
  const size_t end = LaneBegin(lane + 1);
  for (size_t untaken = next.load(std::memory_order_relaxed); untaken <= last && untaken < end;) {
    if (next.compare_exchange_weak(untaken, untaken + 1, std::memory_order_relaxed))
      RunTask(untaken++);
  }
}

bool WorkerPool::RunOneFrom(size_t from) {
  for (size_t n = 0; n < lanes; ++n) {
    const size_t lane = (from + n) % lanes;
    std::atomic<size_t>& next = cursors[lane].next;
    const size_t end = LaneBegin(lane + 1);
    for (size_t untaken = next.load(std::memory_order_relaxed); untaken < end;) {
      if (next.compare_exchange_weak(untaken, untaken + 1, std::memory_order_relaxed)) {
        RunTask(untaken);
        return true;
      }
    }
  }
  return false;
}

void WorkerPool::RunTasks(size_t lane) {
  RunLaneUpTo(lane, count);
  for (size_t other = 0; other < lanes; ++other) RunLaneUpTo(other, count);
}

void WorkerPool::Work(size_t lane) {
  SetUpWorkerThread();
  // Not the count now: a batch may have started before this thread looks.
  uint64_t seen = 0;
  while (!stopping.load()) {
    AwaitBatch(seen);
    Join(lane, &seen);
  }
}

bool WorkerPool::Join(size_t lane, uint64_t* seen) {
  inside.fetch_add(1);
  const uint64_t now = batch.load();
  if (starting.load() || now == *seen) {
    inside.fetch_sub(1);
    return false;
  }
  *seen = now;
  RunTasks(lane);
  inside.fetch_sub(1, std::memory_order_release);
  return true;
}

// Returns once a batch after `seen` has started (or the pool is ending):
// asleep until it is nearly due, awake around the time it is due, then
// looking now and then, and after a pause asleep until the batch wakes it.
void WorkerPool::AwaitBatch(uint64_t seen) {
  for (;;) {
    if (stopping.load() || batch.load(std::memory_order_relaxed) != seen) return;
    const int64_t last = lastStart.load(std::memory_order_relaxed);
    const int64_t between = gap.load(std::memory_order_relaxed);
    const int64_t now = Now();
    if (between == 0 || between > kLongestGap || now > last + 2 * between) {
      SleepUntilWoken(seen);
      continue;
    }
    const int64_t due = last + between;
    const int64_t awakeUntil =
        due + std::clamp(spread.load(std::memory_order_relaxed), kLate, kLatest);
    if (now < due - kLead) {
      SleepUntil(due - kLead);
    } else if (now < due - kSpinLead) {
      SleepUntil(now + kNap);
    } else if (now < awakeUntil) {
      // Yielding, not pausing: a thread waiting awake gives way to any other
      // work on its core, such as the frame's drawing.
      while (batch.load(std::memory_order_relaxed) == seen && !stopping.load() &&
             Now() < awakeUntil)
        std::this_thread::yield();
    } else {
      SleepUntil(now + kNap);
    }
  }
}

void WorkerPool::SleepUntilWoken(uint64_t seen) {
  std::unique_lock<std::mutex> lock(mutex);
  deepSleepers.fetch_add(1);
  wake.wait(lock, [&] { return stopping.load() || batch.load() != seen; });
  deepSleepers.fetch_sub(1);
}

void WorkerPool::SleepUntil(int64_t nanoseconds) {
  std::unique_lock<std::mutex> lock(mutex);
  const Clock::time_point when{
      std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds))};
  wake.wait_until(lock, when, [this] { return stopping.load(); });
}
