// One process-wide ledger under a mutex; tickets keep arrivals in order so a large conversion is not passed for ever.
// SPDX-License-Identifier: MIT
#include "tools/pixel_admission.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "host/bitmap.h"

namespace cals_tool {
namespace {

struct Ledger {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t held = 0;
  std::uint64_t nextTicket = 0, serving = 0;
};

Ledger& TheLedger() {
  static Ledger ledger;
  return ledger;
}

}  // namespace

PixelAdmission::PixelAdmission(std::uint64_t bytes) {
  Ledger& l = TheLedger();
  std::unique_lock lock(l.mutex);
  const std::uint64_t ticket = l.nextTicket++;
  l.changed.wait(lock, [&] {
    if (l.serving != ticket) return false;
    const std::uint64_t limit = Orbimatix::Kernel::pixel_memory::Limit();
    return l.held == 0 || (bytes <= limit && l.held <= limit - bytes);
  });
  held_ = std::min(bytes, Orbimatix::Kernel::pixel_memory::Limit());
  l.held += held_;
  ++l.serving;
  l.changed.notify_all();
}

PixelAdmission::~PixelAdmission() {
  Ledger& l = TheLedger();
  {
    std::lock_guard lock(l.mutex);
    l.held -= held_;
  }
  l.changed.notify_all();
}

}  // namespace cals_tool
