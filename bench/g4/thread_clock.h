// The calling thread's CPU time, which time spent preempted does not add to.
// SPDX-License-Identifier: MIT
#pragma once

#include <ctime>

namespace g4bench {

inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace g4bench
