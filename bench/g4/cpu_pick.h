// Picks the CPU a timing runs on: the one of the process's CPUs on which a
// probe runs fastest right now.
// SPDX-License-Identifier: MIT
#pragma once

#include <sched.h>

#include <functional>

namespace g4bench {

// This machine is a virtual one whose CPUs share their host's cores with
// other work: a CPU whose core is busy with something else runs the coders
// up to 1.6x slower (a chain of arithmetic hardly at all), and which CPUs
// are slowed changes from second to second. So each spell of timings is run
// on the CPU where a probe of the same work runs fastest: every coder of the
// spell on the same CPU, the least disturbed one at the time. The probe is
// timed by the clock on the wall, so that a CPU shared with another program
// of this machine (whose turns would leave the coders' caches cold) counts
// as slow too.
class CpuPicker {
 public:
  CpuPicker();   // takes the CPUs the thread may run on now
  ~CpuPicker();  // lets the thread run on all of them again
  CpuPicker(const CpuPicker&) = delete;
  CpuPicker& operator=(const CpuPicker&) = delete;

  // Runs `probe` twice on each CPU and keeps the thread on the one whose
  // slower run is the fastest; processes started from the thread then run
  // there too. Returns that CPU.
  int PinFastest(const std::function<void()>& probe);

 private:
  void Pin(const cpu_set_t& set) const;

  cpu_set_t allowed_;
};

}  // namespace g4bench
