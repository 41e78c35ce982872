// A fixed table of (directory descriptor, name) slots that the signal handler can walk without locks or allocation.
// SPDX-License-Identifier: MIT
#include "tools/temporary_files.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <cstring>

#include "tools/cli_options.h"
#include "tools/output_committer.h"

namespace cals_tool {
namespace {

// Each conversion has one temporary at a time; finished ones wait for the
// band being landed, and the next band waits meanwhile.
constexpr int kSlots = static_cast<int>(kMostJobs + 2 * kBandOutputs);
// A slot's state is 0 when free, so that the table (some 300 KB) is all zero bytes
// and stays in untouched .bss until a slot is used: a table filled at start-up
// would cost every run of the program some 70 page faults.
constexpr int kFree = 0, kFilling = -1;

struct Slot {
  // kFree, kFilling, or the directory descriptor + 1 once `name` is complete.
  std::atomic<int> directoryFdPlusOne;
  char name[NAME_MAX + 1];
};
constinit Slot g_slots[kSlots]{};

// Sequentially consistent, Dekker style: either a creation sees the handler's
// flag and does not begin, or the handler sees the creation and waits for it.
std::atomic<bool> g_terminating{false};
std::atomic<int> g_creating{0};
// The longest a handler waits for creations in progress: 1 s in 10 us steps.
constexpr int kWaitSteps = 100000;

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kTerminationSignals) sigaddset(&set, s);
  return set;
}

extern "C" void OnTermination(int signal) {
  // Only async-signal-safe calls here: lock-free atomics, nanosleep, unlinkat, _exit.
  g_terminating.store(true);
  for (int step = 0; g_creating.load() > 0 && step < kWaitSteps; ++step) {
    timespec pause{0, 10000};
    ::nanosleep(&pause, nullptr);
  }
  for (Slot& slot : g_slots) {
    const int fdPlusOne = slot.directoryFdPlusOne.load(std::memory_order_acquire);
    if (fdPlusOne > 0) ::unlinkat(fdPlusOne - 1, slot.name, 0);
  }
  ::_exit(128 + signal);
}

}  // namespace

TerminationSignalsBlocked::TerminationSignalsBlocked() {
  const sigset_t set = TerminationSet();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

TerminationSignalsBlocked::~TerminationSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

TemporaryCreation::TemporaryCreation() {
  g_creating.fetch_add(1);
  allowed_ = !g_terminating.load();
  if (!allowed_) g_creating.fetch_sub(1);
}

TemporaryCreation::~TemporaryCreation() {
  if (allowed_) g_creating.fetch_sub(1);
}

int RememberTemporary(int directoryFd, const char* name) {
  if (std::strlen(name) > NAME_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].directoryFdPlusOne.compare_exchange_strong(expected, kFilling, std::memory_order_acquire))
      continue;
    std::strcpy(g_slots[i].name, name);
    g_slots[i].directoryFdPlusOne.store(directoryFd + 1, std::memory_order_release);
    return i;
  }
  return -1;
}

void ForgetTemporary(int slot) {
  if (slot >= 0 && slot < kSlots) g_slots[slot].directoryFdPlusOne.store(kFree, std::memory_order_release);
}

void RemoveTemporariesOnTermination() {
  struct sigaction action {};
  action.sa_handler = OnTermination;
  // While one signal's handler runs the others wait, so it runs once.
  action.sa_mask = TerminationSet();
  for (int s : kTerminationSignals) ::sigaction(s, &action, nullptr);
}

}  // namespace cals_tool
