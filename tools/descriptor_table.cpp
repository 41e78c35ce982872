// The descriptor table grown once, single-threaded, by a duplicate placed at the slot wanted and closed again.
// SPDX-License-Identifier: MIT
#include "tools/descriptor_table.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace cals_tool {

void ReserveDescriptorSlots(std::size_t slots) {
  rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == 0) return;
  const std::size_t highest = std::min<std::size_t>(slots, limit.rlim_cur) - 1;
  // A descriptor that is always there to duplicate: the root folder, as a path only.
  const int root = ::open("/", O_PATH | O_CLOEXEC);
  if (root < 0) return;
  const int placed = ::fcntl(root, F_DUPFD_CLOEXEC, static_cast<int>(highest));
  if (placed >= 0) ::close(placed);
  ::close(root);
}

}  // namespace cals_tool
