// A few threads kept for batches of independent tasks that come at a steady
// pace, such as once a frame. The caller runs tasks of its own batch too and
// never waits for a thread to wake: a task that no thread has taken by the
// time the caller needs it is the caller's. Each batch is cut into one lane
// of consecutive tasks for the caller and one for each thread, in that
// order; each takes its own lane's tasks first, so that batches alike give a
// thread the same tasks as the last time (whose data its cache may still
// hold), and then helps with the others'. Between batches the threads sleep
// until just before the next one is due by the pace of the last ones, so
// that starting a batch wakes nobody; after a pause they sleep until the
// next batch wakes them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
 public:
  // Starts up to `threads` threads; fewer when the system refuses more.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Threads worth starting beside the caller, at most `most`: none on a
  // single core or in a build without threads.
  static unsigned ThreadsFor(unsigned most);

  unsigned Threads() const { return static_cast<unsigned>(threads.size()); }

  // Starts task(k) for every k in [0, count) on the threads. The caller may then wait for any one
  // task (Await), and must end the batch with Finish before starting another; the task must stay
  // alive until then. Tasks must not throw or start a batch.
  template <class Task>
  void Start(size_t count, Task& task) {
    StartBatch(
        count, [](void* context, size_t k) { (*static_cast<Task*>(context))(k); }, &task);
  }
  // Returns when task k has returned, having run it (and the untaken tasks
  // before it in its lane) on the caller if no thread had taken it, and
  // others while a thread runs it; what it wrote is then seen.
  void Await(size_t k);
  // Whether task k has returned; what it wrote is then seen.
  bool Done(size_t k) const { return k < count && done[k].load(std::memory_order_acquire) != 0; }
  // Runs the untaken tasks on the caller and returns when every task has.
  void Finish();
  // Room for batches of this many tasks without an allocation.
  void Reserve(size_t tasks);

 private:
  using TaskFunction = void (*)(void* context, size_t k);

  void StartBatch(size_t count, TaskFunction function, void* context);
  void NotePace();
  void RunTask(size_t k);
  // Lane l's first task; LaneBegin(lanes) is the batch's end.
  size_t LaneBegin(size_t lane) const { return lane * count / lanes; }
  size_t LaneOf(size_t k) const;
  // Takes and runs lane l's untaken tasks while its next one is at most `last`.
  void RunLaneUpTo(size_t lane, size_t last);
  // Takes and runs one untaken task, lane `from` first; false when none is left.
  bool RunOneFrom(size_t from);
  // Lane l's tasks, then every other lane's, from the first.
  void RunTasks(size_t lane);

  // A thread's life: wait for a batch after `seen`, join it, again.
  void Work(size_t lane);
  bool Join(size_t lane, uint64_t* seen);
  void AwaitBatch(uint64_t seen);
  void SleepUntilWoken(uint64_t seen);
  // Until then, or until the pool ends.
  void SleepUntil(int64_t nanoseconds);

  std::vector<std::thread> threads;

  // NOTE: a batch's fields change only while `starting` is set and no thread
  // is inside a batch; a thread marks itself inside before it reads whether
  // a start is under way, so either the caller waits for it to leave or it
  // sees the start and stays out.
  std::atomic<bool> starting{false};
  std::atomic<unsigned> inside{0};
  std::atomic<uint64_t> batch{0};
  TaskFunction function = nullptr;
  void* context = nullptr;
  size_t count = 0;
  std::unique_ptr<std::atomic<uint8_t>[]> done;  // by task
  size_t doneRoom = 0;
  // Each lane's next untaken task, on a line of its own.
  struct alignas(64) Cursor {
    std::atomic<size_t> next{0};
  };
  size_t lanes = 1;
  std::unique_ptr<Cursor[]> cursors;

  // The pace: when the last batch started, and the shortest of the last gaps
  // between starts and how much longer the longest was, in steady-clock
  // nanoseconds (0 while unknown).
  std::atomic<int64_t> lastStart{0};
  std::atomic<int64_t> gap{0};
  std::atomic<int64_t> spread{0};
  static constexpr size_t kGapsKept = 8;
  int64_t gaps[kGapsKept] = {};
  size_t gapsNoted = 0;

  // For threads that sleep until a batch wakes them, and for the end.
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<unsigned> deepSleepers{0};
  std::atomic<bool> stopping{false};
};
