// Helper threads of one parallel run: as many as the system gives, stopped and joined however the run ends.
// SPDX-License-Identifier: MIT
#pragma once

#include <system_error>
#include <thread>
#include <vector>

namespace Orbimatix::Kernel {

// Starts up to `count` threads that each call (run.*help)() until the run
// has nothing left for them. A thread the system refuses is not an error:
// the caller works on the run itself, so the run finishes with the threads
// there are. Join(), or the destructor on any way out, calls run.Stop() and
// joins them; after it no helper touches the run.
template <class Run>
class HelperThreads {
 public:
  HelperThreads(Run& run, void (Run::*help)(), unsigned count) : run_(run) {
    for (unsigned i = 0; i < count; ++i) {
      try {
        threads_.emplace_back([&run, help] { (run.*help)(); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  HelperThreads(const HelperThreads&) = delete;
  HelperThreads& operator=(const HelperThreads&) = delete;
  ~HelperThreads() { Join(); }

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
