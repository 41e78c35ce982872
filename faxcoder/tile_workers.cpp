// ForEachTile: a shared tile counter, one result slot per tile, pooled helpers released on every way out.
// SPDX-License-Identifier: MIT
#include "faxcoder/tile_workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "faxcoder/worker_pool.h"

namespace Orbimatix::Kernel::FaxCoder {

namespace {

// The state one ForEachTile call shares between its threads.
class TileRun {
 public:
  TileRun(std::uint32_t count, const TileWork& work) : count_(count), work_(work), results_(count), finished_(count) {}

  // Takes the next tile and codes it; false when none is left or the run
  // has stopped. The counter is 64-bit: every thread increments it once
  // past the last tile, which must not wrap around to tile 0.
  bool RunOne() {
    if (stop_.load(std::memory_order_relaxed)) return false;
    const std::uint64_t next = next_.fetch_add(1, std::memory_order_relaxed);
    if (next >= count_) return false;
    const auto tile = static_cast<std::uint32_t>(next);
    Status result = status::kNoMemory;
    std::exception_ptr thrown;
    try {
      result = work_(tile);
    } catch (const std::bad_alloc&) {
      result = status::kNoMemory;
    } catch (...) {
      thrown = std::current_exception();
    }
    bool wake;
    {
      std::lock_guard lock(mutex_);
      results_[tile] = result;
      finished_[tile] = 1;
      if (thrown && !thrown_) {
        thrown_ = thrown;
        stop_.store(true, std::memory_order_relaxed);
      }
      wake = tile == awaited_ || thrown_ != nullptr;
    }
    // Only the calling thread waits, and only for one tile: waking it for
    // any other would cost a switch per tile for nothing.
    if (wake) changed_.notify_one();
    return true;
  }

  void Drain() {
    while (RunOne()) {
    }
  }

  // Waits until the tile has finished or an exception has stopped the run;
  // true for the first.
  bool WaitFor(std::uint32_t tile) {
    std::unique_lock lock(mutex_);
    awaited_ = tile;
    changed_.wait(lock, [&] { return finished_[tile] != 0 || thrown_ != nullptr; });
    awaited_ = kNone;
    return finished_[tile] != 0 && thrown_ == nullptr;
  }
  bool Finished(std::uint32_t tile) {
    std::lock_guard lock(mutex_);
    return finished_[tile] != 0 || thrown_ != nullptr;
  }
  Status Result(std::uint32_t tile) {
    std::lock_guard lock(mutex_);
    return results_[tile];
  }

  void Stop() { stop_.store(true, std::memory_order_relaxed); }
  void RethrowIfThrown() {
    if (thrown_) std::rethrow_exception(thrown_);
  }

 private:
  const std::uint32_t count_;
  const TileWork& work_;
  std::atomic<std::uint64_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Status> results_;
  std::vector<char> finished_;
  std::exception_ptr thrown_;
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  std::uint64_t awaited_ = kNone;  // the tile the calling thread sleeps on
};

}  // namespace

unsigned CoreCount() {
  // The cores this process may run on (taskset, a cgroup's cpuset), where
  // the system tells; more threads than those only take turns.
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores != 0 ? cores : 1;
}

void ForEachTile(std::uint32_t count, unsigned threads, const TileWork& work, const TileInOrder& inOrder) {
  if (count == 0) return;
  const unsigned wanted = std::min<std::uint64_t>(threads != 0 ? threads : CoreCount(), count);
  TileRun run(count, work);
  PooledHelpers helpers(run, &TileRun::Drain, wanted - 1);
  for (std::uint32_t tile = 0; tile < count; ++tile) {
    // The calling thread codes tiles too while the one it waits for is not
    // done, and only sleeps when there is nothing left to take.
    while (!run.Finished(tile))
      if (!run.RunOne()) break;
    if (!run.WaitFor(tile)) break;
    if (!inOrder(tile, run.Result(tile))) break;
  }
  helpers.Join();
  run.RethrowIfThrown();
}

}  // namespace Orbimatix::Kernel::FaxCoder
