// Helper threads of a run: how many start, and that every started one is joined however the starting ends.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "common/helper_threads.h"

namespace {

// Allocations the current thread may still make before operator new fails
// with std::bad_alloc; negative: no limit. Starting a thread allocates its
// state, so a limit makes a later start throw after earlier ones ran.
thread_local long g_allocationsLeft = -1;

void* Allocate(std::size_t size) {
  if (g_allocationsLeft == 0) throw std::bad_alloc();
  if (g_allocationsLeft > 0) --g_allocationsLeft;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Orbimatix::Kernel::HelperThreads;

// Helpers wait until stopped, so that a helper still running when the
// constructor returns or throws would be seen.
struct WaitingRun {
  std::atomic<int> entered{0}, left{0};
  std::atomic<bool> stopped{false};
  void Help() {
    ++entered;
    while (!stopped.load()) std::this_thread::yield();
    ++left;
  }
  void Stop() { stopped = true; }
};

TEST(HelperThreads, AStartThatRunsOutOfMemoryEndsTheStartingAndTheStartedOnesAreJoined) {
  for (long allowed : {0L, 1L, 2L, 3L, 5L}) {
    SCOPED_TRACE(allowed);
    WaitingRun run;
    {
      g_allocationsLeft = allowed;
      HelperThreads helpers(run, &WaitingRun::Help, 8);
      g_allocationsLeft = -1;
      const unsigned started = helpers.Count();
      EXPECT_LT(started, 8u);
      helpers.Join();
      EXPECT_EQ(run.left.load(), static_cast<int>(started));
    }
    EXPECT_EQ(run.entered.load(), run.left.load());
  }
}

TEST(HelperThreads, EveryThreadAskedForStartsAndTheDestructorStopsAndJoinsThem) {
  WaitingRun run;
  {
    HelperThreads helpers(run, &WaitingRun::Help, 6);
    EXPECT_EQ(helpers.Count(), 6u);
  }
  EXPECT_TRUE(run.stopped.load());
  EXPECT_EQ(run.left.load(), 6);
}

}  // namespace
