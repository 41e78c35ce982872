// The median of a bench's timed rounds, for every bench here.
// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <vector>

namespace cals_bench {

// The middle value, the upper one of an even count; `times` is not empty.
inline double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace cals_bench
