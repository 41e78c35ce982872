// The temporaries the process has open, removed by a SIGINT, SIGTERM or SIGHUP before it exits.
// SPDX-License-Identifier: MIT
#pragma once

#include <csignal>

namespace cals_tool {

// Signals blocked for the life of the object on the calling thread, so that
// creating or removing a temporary and recording it happen as one step.
class TerminationSignalsBlocked {
 public:
  TerminationSignalsBlocked();
  ~TerminationSignalsBlocked();
  TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
  TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// Creating a temporary and recording it, as one step for the signal
// handler, on whichever thread it runs: the signals are blocked on this
// thread, a handler on another one waits until the creation is recorded, and
// a creation that would begin after a signal does not begin (Allowed() is
// false; the process is ending then).
class TemporaryCreation {
 public:
  TemporaryCreation();
  ~TemporaryCreation();
  TemporaryCreation(const TemporaryCreation&) = delete;
  TemporaryCreation& operator=(const TemporaryCreation&) = delete;
  bool Allowed() const { return allowed_; }

 private:
  TerminationSignalsBlocked blocked_;
  bool allowed_;
};

// Records `name` in the directory open as `directoryFd`; returns the slot to
// forget it by, or -1 when every slot is taken (more outputs at once than
// any -j allows). Call within a TemporaryCreation.
int RememberTemporary(int directoryFd, const char* name);
void ForgetTemporary(int slot);

// SIGINT, SIGTERM and SIGHUP then unlink every recorded temporary and end the
// process with 128 + the signal number (130, 143, 129).
void RemoveTemporariesOnTermination();

}  // namespace cals_tool
