// The process's worker pool: threads started on first need, parked on one condition variable, seated in open offers.
// SPDX-License-Identifier: MIT
#include "faxcoder/worker_pool.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace Orbimatix::Kernel::FaxCoder {

namespace {

// Requests come from the coder's own thread counts (cores, or a caller's
// choice), never from file data; the bound only keeps a mistaken count from
// starting thousands of threads.
constexpr std::size_t kMaxWorkers = 256;

class WorkerPool {
 public:
  // Never destroyed: the parked workers end with the process (the module
  // stays mapped, loaded with RTLD_NODELETE), and no exit handler waits on
  // threads that may be mid-run for another thread.
  static WorkerPool& Shared() {
    static WorkerPool* const pool = new WorkerPool;
    return *pool;
  }

  void Open(PoolOffer& offer) {
    // A forked child has none of the parent's workers, and the lock may have
    // been held by one of them at the fork: the child's runs go unhelped.
    if (::getpid() != owner_) return;
    std::size_t start = 0, workers = 0;
    const unsigned seats = offer.seats;  // workers change it once it is open
    {
      std::lock_guard lock(mutex_);
      ending_ = false;  // work has come after all
      open_.push_back(&offer);
      const std::size_t wanted = std::min<std::size_t>(seats, kMaxWorkers);
      workers = workers_;
      if (wanted > workers_) start = wanted - workers_;
      workers_ += start;
    }
    // One wake-up for all when the offer can seat them; else one per seat,
    // so that a run of a few tiles does not rouse every worker for nothing.
    if (seats >= workers) {
      wake_.notify_all();
    } else {
      for (unsigned seat = 0; seat < seats; ++seat) wake_.notify_one();
    }
    Start(start);
  }

  void Close(PoolOffer& offer) {
    if (::getpid() != owner_) return;
    std::unique_lock lock(mutex_);
    offer.closed = true;
    offer.seats = 0;
    offer.left.wait(lock, [&] { return offer.inside == 0; });
    open_.erase(std::find(open_.begin(), open_.end(), &offer));
  }

  void EndParked() {
    if (::getpid() != owner_) return;
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    wake_.notify_all();
  }

 private:
  WorkerPool() = default;

  // Starts `count` workers, already counted, with every signal blocked so
  // that signals go to the host's own threads. Called without the lock.
  void Start(std::size_t count) {
    if (count == 0) return;
    sigset_t all, previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous);
    std::size_t started = 0;
    for (; started < count; ++started) {
      // Nothing may pass out of here: the offer is already open, and its
      // owner would never close it.
      try {
        std::thread([this] { Work(); }).detach();
      } catch (const std::system_error&) {
        break;
      } catch (const std::bad_alloc&) {
        break;
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (started < count) {
      std::lock_guard lock(mutex_);
      workers_ -= count - started;
    }
  }

  PoolOffer* Vacant() const {
    for (PoolOffer* offer : open_)
      if (offer->seats != 0) return offer;
    return nullptr;
  }

  void Work() {
    // The name top and debuggers show for these threads (at most 15 bytes).
    ::pthread_setname_np(::pthread_self(), "fax-tiles");
    std::unique_lock lock(mutex_);
    for (;;) {
      PoolOffer* offer = nullptr;
      // A vacant seat goes before the word to end: a run open meanwhile
      // keeps the workers it can seat.
      wake_.wait(lock, [&] { return (offer = Vacant()) != nullptr || ending_; });
      if (offer == nullptr) {
        --workers_;
        return;
      }
      --offer->seats;
      ++offer->inside;
      lock.unlock();
      offer->help(offer->context);
      lock.lock();
      // Under the lock: the offer, and its condition variable, may be gone
      // as soon as its owner sees inside reach 0.
      if (--offer->inside == 0 && offer->closed) offer->left.notify_one();
    }
  }

  const pid_t owner_ = ::getpid();
  std::mutex mutex_;
  std::condition_variable wake_;  // parked workers wait here for a vacant seat
  std::vector<PoolOffer*> open_;  // oldest first
  // Workers started or being started; they are detached, as nothing ever
  // waits for them to end.
  std::size_t workers_ = 0;
  // EndParked's word: each worker ends as it next finds no vacant seat; an
  // offer opened since takes the word back.
  bool ending_ = false;
};

}  // namespace

void OpenOffer(PoolOffer& offer) { WorkerPool::Shared().Open(offer); }
void CloseOffer(PoolOffer& offer) { WorkerPool::Shared().Close(offer); }
void EndParkedWorkers() { WorkerPool::Shared().EndParked(); }

}  // namespace Orbimatix::Kernel::FaxCoder
