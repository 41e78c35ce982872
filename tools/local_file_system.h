// Whether a file lies on a local disk file system (or in memory), which the landing of outputs treats apart.
// SPDX-License-Identifier: MIT
#pragma once

namespace cals_tool {

// True for ext4, XFS, Btrfs, F2FS and tmpfs: their syncfs puts all their
// data and metadata on their storage (memory has nothing more to do), and
// close reports no writeback of its own. Elsewhere syncfs may stop short of
// an fsync each: FUSE answers it in the kernel without asking the server
// (which an fsync reaches), network file systems ask no flush of the
// server; and there close may report what the server refused.
bool OnLocalFileSystem(int fd);

}  // namespace cals_tool
