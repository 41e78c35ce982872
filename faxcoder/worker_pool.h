// Helper threads parked for the life of the process and lent to tile runs, which start and join none of their own.
// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>

namespace Orbimatix::Kernel::FaxCoder {

// One run's request for workers, owned by the run's thread; the pool links
// it while open and touches it only under its lock.
struct PoolOffer {
  void (*help)(void* context) = nullptr;
  void* context = nullptr;
  unsigned seats = 0;   // workers that may still join
  unsigned inside = 0;  // workers now in help()
  bool closed = false;
  std::condition_variable left;  // signalled when the last worker leaves a closed offer
};

// Offers up to `seats` workers; each worker that takes a seat calls
// offer.help(offer.context) once. Workers missing from the pool are started
// now, on the calling thread; one the system refuses only means fewer.
void OpenOffer(PoolOffer& offer);
// Lets no more workers join and waits until every one that joined has
// returned from help(); after it the pool no longer touches the offer.
void CloseOffer(PoolOffer& offer);
// Ends every worker as soon as it finds no vacant seat, without waiting for
// it: for a process whose host has said that no more work follows, so that
// its exit has no parked thread to wake. An offer opened later keeps those
// not yet gone, and starts what it misses.
void EndParkedWorkers();

// Lends up to `count` pooled workers to `run`, each calling (run.*help)()
// until the run has nothing left for them. The caller works on the run
// itself, so the run finishes with however many workers come, none
// included. Join(), or the destructor on any way out, calls run.Stop() and
// waits for the workers to leave; after it no worker touches the run.
template <class Run>
class PooledHelpers {
 public:
  PooledHelpers(Run& run, void (Run::*help)(), unsigned count) : run_(run), help_(help) {
    if (count == 0) return;
    offer_.help = &Call;
    offer_.context = this;
    offer_.seats = count;
    OpenOffer(offer_);
    open_ = true;
  }
  PooledHelpers(const PooledHelpers&) = delete;
  PooledHelpers& operator=(const PooledHelpers&) = delete;
  ~PooledHelpers() { Join(); }

  void Join() {
    run_.Stop();
    if (open_) CloseOffer(offer_);
    open_ = false;
  }

 private:
  static void Call(void* self) {
    auto* helpers = static_cast<PooledHelpers*>(self);
    (helpers->run_.*helpers->help_)();
  }

  Run& run_;
  void (Run::*help_)();
  PoolOffer offer_;
  bool open_ = false;
};

}  // namespace Orbimatix::Kernel::FaxCoder
