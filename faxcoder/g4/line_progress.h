// Calls a LineProgress at its bands: one compare per line on the coding path.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <limits>

#include "faxcoder/g4/g4.h"

namespace g4 {

class BandCounter {
 public:
  explicit BandCounter(const LineProgress& p) : p_(p) { Plan(0); }

  // After each line, with the lines done so far (at least 1).
  void Line(std::uint32_t done) {
    if (done == next_) [[unlikely]] {
      Tell(done);
      Plan(done);
    }
  }

  // Once, at the end: the count, unless the last band already told it.
  void End(std::uint32_t done) {
    if (!told_ || done != last_) Tell(done);
  }

 private:
  void Tell(std::uint32_t done) {
    if (p_.report == nullptr) return;
    p_.report(p_.context, done);
    told_ = true;
    last_ = done;
  }

  // The next band's end after `done` lines; 0, which no count after a line
  // equals, for none (no band, or none before the counts run out).
  void Plan(std::uint32_t done) {
    const bool none =
        p_.report == nullptr || p_.band == 0 || p_.band > std::numeric_limits<std::uint32_t>::max() - done;
    next_ = none ? 0 : done + p_.band;
  }

  LineProgress p_;
  std::uint32_t next_ = 0;
  std::uint32_t last_ = 0;
  bool told_ = false;
};

}  // namespace g4
