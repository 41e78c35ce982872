// Tiles coded in parallel by the calling thread and pooled workers, their results handed to the caller in tile order.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

#include "host/status.h"

namespace Orbimatix::Kernel::FaxCoder {

// Codes one tile; runs on any thread of the group, for distinct tiles at
// once, so it may touch only what belongs to its tile.
using TileWork = std::function<Status(std::uint32_t tile)>;
// Takes a finished tile's status; runs on the calling thread only, for
// tiles 0, 1, 2, ... in order, each once all tiles before it have finished.
// Returning false stops the run: tiles not yet started are not coded.
using TileInOrder = std::function<bool(std::uint32_t tile, Status result)>;

// Runs work(i) for every tile i in [0, count) on up to `threads` threads,
// the calling thread among them (0 means one per core), taking tiles in
// index order from a shared counter, and inOrder as described. The other
// threads are borrowed from the process's worker pool (worker_pool.h);
// workers busy with other runs, or that cannot be started, only mean fewer
// threads. An exception thrown by work is rethrown here once every thread
// has left the run; one thrown by inOrder passes out likewise after the
// workers have left. std::bad_alloc inside work counts as the tile's
// status -1.
void ForEachTile(std::uint32_t count, unsigned threads, const TileWork& work, const TileInOrder& inOrder);

// The thread count that `threads` 0 stands for: the cores the process may
// run on.
unsigned CoreCount();

}  // namespace Orbimatix::Kernel::FaxCoder
