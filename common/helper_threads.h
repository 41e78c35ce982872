// Helper threads of one parallel run: as many as the system gives, stopped and joined however the run ends.
// SPDX-License-Identifier: MIT
#pragma once

#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace Orbimatix::Kernel {

// Starts up to `count` threads that each call (run.*help)() until the run
// has nothing left for them. A thread the system refuses (no thread, or no
// memory to start one) is not an error:
// the caller works on the run itself, so the run finishes with the threads
// there are. Join(), or the destructor on any way out, calls run.Stop() and
// joins them; after it no helper touches the run.
template <class Run>
class HelperThreads {
 public:
  HelperThreads(Run& run, void (Run::*help)(), unsigned count) : run_(run) {
    // A start refused for want of a thread or of memory for its state ends
    // the starting; the threads already started stay, to be joined.
    try {
      threads_.reserve(count);
      for (unsigned i = 0; i < count; ++i) threads_.emplace_back([&run, help] { (run.*help)(); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
  }
  HelperThreads(const HelperThreads&) = delete;
  HelperThreads& operator=(const HelperThreads&) = delete;
  ~HelperThreads() { Join(); }

  // The threads that started.
  unsigned Count() const { return static_cast<unsigned>(threads_.size()); }

  void Join() {
    run_.Stop();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  Run& run_;
  std::vector<std::thread> threads_;
};

}  // namespace Orbimatix::Kernel
