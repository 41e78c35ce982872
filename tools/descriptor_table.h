// Growing the process's table of file descriptors before a batch starts its threads.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace cals_tool {

// Makes the table hold at least `slots` descriptors (no more than the
// RLIMIT_NOFILE soft limit allows), leaving none of them open. Call it while
// the process has one thread: the kernel grows a table that threads share
// only after an RCU grace period (some 10 ms on this machine), and every
// thread that opens a file meanwhile waits with it; a 600-file batch on 15
// threads grew it three times (64 to 512 slots), 120 ms of waiting in all.
// A table that cannot grow is left as it is: only that wait comes back.
void ReserveDescriptorSlots(std::size_t slots);

}  // namespace cals_tool
