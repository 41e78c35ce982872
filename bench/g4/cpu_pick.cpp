// Probes each allowed CPU in turn with sched_setaffinity and the steady
// clock.
// SPDX-License-Identifier: MIT
#include "bench/g4/cpu_pick.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace g4bench {
namespace {

constexpr int kProbeRuns = 2;

}  // namespace

CpuPicker::CpuPicker() {
  CPU_ZERO(&allowed_);
  if (sched_getaffinity(0, sizeof allowed_, &allowed_) != 0) throw std::runtime_error("cannot read the CPUs allowed");
}

CpuPicker::~CpuPicker() { sched_setaffinity(0, sizeof allowed_, &allowed_); }

void CpuPicker::Pin(const cpu_set_t& set) const {
  if (sched_setaffinity(0, sizeof set, &set) != 0) throw std::runtime_error("cannot move to a CPU");
}

int CpuPicker::PinFastest(const std::function<void()>& probe) {
  int best = -1;
  double bestSeconds = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed_)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    Pin(one);
    // A CPU counts by the slower of its runs: another program's turn may
    // fall into either.
    double slowest = 0;
    for (int run = 0; run < kProbeRuns; ++run) {
      const auto t0 = std::chrono::steady_clock::now();
      probe();
      slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    if (best < 0 || slowest < bestSeconds) {
      best = cpu;
      bestSeconds = slowest;
    }
  }
  if (best < 0) throw std::runtime_error("no CPU to run on");
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(best, &one);
  Pin(one);
  return best;
}

}  // namespace g4bench
