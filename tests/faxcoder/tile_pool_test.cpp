// Tile runs on pooled workers: kept across runs, ended by a last save, shared, alone in a forked child; the cores.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "codec/codec.h"
#include "faxcoder/tile_workers.h"
#include "faxcoder/worker_pool.h"
#include "host/codec_requests.h"
#include "host/last_fax_work_flag.h"
#include "tests/support/counting_redirects.h"
#include "tests/support/fax_fixtures.h"

namespace {
using namespace fax_test;
using namespace Orbimatix::Kernel::FaxCoder;
using Orbimatix::Kernel::Codecs::Codec;

// The kernel's ids of the process's threads; a new thread never takes the
// id of one still running.
std::set<pid_t> ThreadsOfProcess() {
  std::set<pid_t> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(static_cast<pid_t>(std::stol(entry.path().filename().string())));
  return ids;
}

// The process's threads that are pooled workers, by the name they give
// themselves.
std::size_t PooledWorkers() {
  std::size_t workers = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "fax-tiles") ++workers;
  }
  return workers;
}

// Runs `count` tiles on `threads`; true when every tile was coded once and
// handed over in order.
bool EveryTileOnceInOrder(std::uint32_t count, unsigned threads) {
  std::vector<std::atomic<int>> coded(count);
  std::uint32_t expected = 0;
  bool inOrder = true;
  ForEachTile(
      count, threads,
      [&](std::uint32_t tile) {
        coded[tile].fetch_add(1);
        return Status{1};
      },
      [&](std::uint32_t tile, Status result) {
        inOrder = inOrder && tile == expected++ && result == 1;
        return true;
      });
  for (const auto& c : coded)
    if (c.load() != 1) return false;
  return inOrder && expected == count;
}

// Tile 0 waits until another thread has started tile 1, so each run has a
// worker besides its caller; the workers of later runs are threads that
// were already there after the first.
TEST(TilePool, RunsBorrowWorkersThatStayParked) {
  auto threadsOfARun = [] {
    std::atomic<bool> secondStarted{false};
    std::set<pid_t> seen;
    std::mutex seenLock;
    ForEachTile(
        64, 6,
        [&](std::uint32_t tile) {
          {
            std::lock_guard lock(seenLock);
            seen.insert(::gettid());
          }
          if (tile == 1) secondStarted = true;
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (tile == 0 && !secondStarted && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
          return Status{1};
        },
        [](std::uint32_t, Status) { return true; });
    return seen;
  };
  ASSERT_GE(threadsOfARun().size(), 2u);
  const std::set<pid_t> parked = ThreadsOfProcess();
  for (int run = 0; run < 5; ++run) {
    const std::set<pid_t> seen = threadsOfARun();
    EXPECT_GE(seen.size(), 2u) << "run " << run;
    for (const pid_t id : seen) EXPECT_TRUE(parked.count(id) == 1) << "run " << run << ": thread " << id << " is new";
  }
}

// A save, raw or tiled, that the host marks as its last fax coder work
// leaves no pooled worker behind once it is done, so that the exit after it
// has none to wake; one without the mark leaves them parked, and a save
// after the marked one has its workers again. (The module's pool is not
// this program's own, which tests before may have filled: that one is
// emptied first.)
TEST(TilePool, AHostsLastSaveEndsThePooledWorkers) {
  ASSERT_GT(CoreCount(), 1u) << "bands and tiles need more than one core here";
  EndParkedWorkers();
  BitmapHandle page = MakePage(2592, 3300, 7);  // 8.6 Mpixels: the raw save codes it in bands
  page.XResolution = page.YResolution = 300;
  cals_test::CountingRedirects io;
  Codec codec;
  for (const std::int32_t format : {50, 130, 50}) {
    SCOPED_TRACE(format);
    SAVEDISPATCH save = SaveRequest("page", io.Table(), page, format);
    ASSERT_EQ(codec.fltSave(&save), 1);
    EXPECT_GE(PooledWorkers(), 1u) << "an unmarked save leaves its workers parked";
    save.uFlags = Orbimatix::Kernel::Codecs::kSaveFlagLastFaxWork;
    ASSERT_EQ(codec.fltSave(&save), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (PooledWorkers() != 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(PooledWorkers(), 0u) << "workers left after the last save";
  }
}

// Eight callers at once, half asking for more workers than there are
// cores and half for a few: every run codes each of its tiles once and
// hands them over in order, whoever helps it.
TEST(TilePool, RunsAtOnceShareTheWorkers) {
  std::atomic<int> failures{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 8; ++c)
    callers.emplace_back([&failures, threads = c % 2 == 0 ? 32u : 3u] {
      for (int run = 0; run < 20; ++run)
        if (!EveryTileOnceInOrder(300, threads)) failures.fetch_add(1);
    });
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(failures.load(), 0);
}

// The parent's workers do not exist in a forked child: its runs code every
// tile on the calling thread and end (the alarm ends a child that hangs).
TEST(TilePool, AForkedChildRunsWithoutTheParentsWorkers) {
  ASSERT_TRUE(EveryTileOnceInOrder(200, 8));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(20);
    ::_exit(EveryTileOnceInOrder(200, 8) && EveryTileOnceInOrder(50, 3) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child hung or crashed (status " << status << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Restores the calling thread's CPU affinity when it goes.
class AffinityGuard {
 public:
  AffinityGuard() { saved_ = ::sched_getaffinity(0, sizeof mask_, &mask_) == 0; }
  ~AffinityGuard() {
    if (saved_) ::sched_setaffinity(0, sizeof mask_, &mask_);
  }
  bool Saved() const { return saved_; }
  const cpu_set_t& Mask() const { return mask_; }

 private:
  cpu_set_t mask_;
  bool saved_ = false;
};

// A 5000 x 4000 page (mapped storage, 10 x 8 tiles) saved as Type 2 and as
// 129 loads back alike on one allowed core (one thread, bands populated
// first) and on all of them (bands cut into pieces, pages faulted by their
// writers); the core count follows the affinity.
TEST(TilePool, CodecLoadsAlikeOnOneCoreAndOnAll) {
  const AffinityGuard guard;
  ASSERT_TRUE(guard.Saved());
  const unsigned allowed = static_cast<unsigned>(CPU_COUNT(&guard.Mask()));
  EXPECT_EQ(CoreCount(), allowed);

  BitmapHandle page = MakePage(5000, 4000, 7);
  page.XResolution = page.YResolution = 300;
  cals_test::CountingRedirects io;
  Codec codec;
  for (const std::int32_t format : {130, 129}) {
    SCOPED_TRACE(format);
    SAVEDISPATCH save = SaveRequest("page", io.Table(), page, format);
    ASSERT_EQ(codec.fltSave(&save), 1);

    BitmapHandle onAll;
    LOADDISPATCH loadAll = LoadRequest("page", io.Table(), onAll);
    ASSERT_EQ(codec.fltLoad(&loadAll), 1);
    BitmapHandle onOne;
    {
      cpu_set_t one;
      CPU_ZERO(&one);
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &guard.Mask())) {
          CPU_SET(cpu, &one);
          break;
        }
      ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
      EXPECT_EQ(CoreCount(), 1u);
      LOADDISPATCH loadOne = LoadRequest("page", io.Table(), onOne);
      ASSERT_EQ(codec.fltLoad(&loadOne), 1);
      ASSERT_EQ(::sched_setaffinity(0, sizeof guard.Mask(), &guard.Mask()), 0);
    }
    ASSERT_EQ(onAll.Width, page.Width);
    EXPECT_EQ(FirstDifferentRow(onAll, page), -1);
    EXPECT_EQ(FirstDifferentRow(onOne, page), -1);
  }
}

}  // namespace
