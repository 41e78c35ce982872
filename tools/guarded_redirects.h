// A redirect table for one save into an already-open file, whose Close notices failed writes (a full disk).
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "host/watched_close.h"

namespace cals_tool {

// Open gives a stream over a duplicate of `fd` for the name `servedName`
// and nothing for any other name, so the codec writes into the file the
// caller created without reaching it by name. Every stream the codec closes
// is watched: one whose buffered bytes cannot be written out (Flush) or
// that reports Failed() marks the table as failed (Failure()). Only then is
// the stream released as usual. Nothing is synced here: the output's
// landing syncs it.
class GuardedRedirects : public Orbimatix::Kernel::Codecs::WatchedCloseRedirects {
 public:
  GuardedRedirects(int fd, std::string servedName);
};

}  // namespace cals_tool
