// Zeroed storage for bitmap pixels: small blocks from the heap, large ones mapped on huge-page boundaries.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orbimatix::Kernel::pixel_storage {

// Blocks from this size up are mapped directly: their pages stay absent
// until first written, and come as 2 MiB transparent huge pages where the
// kernel offers them, so that threads filling a bitmap of hundreds of
// megabytes take hundreds of page faults instead of hundreds of thousands
// (those serialise on the process's memory map). A smaller bitmap (a letter
// page at 300 dpi) stays in small pages: a huge page for it saves 0.3 ms
// when its memory is at hand, but costs 5 ms when the hypervisor has taken
// that memory back, which, between runs of other programs, is every other
// time.
inline constexpr std::size_t kMappedFrom = std::size_t{2} << 20;

// Each thread keeps the last mapped block up to this length it released,
// for its next one of the same mapped length (cleared then), so a thread
// holds at most this much beyond its bitmaps.
inline constexpr std::size_t kKeptUpTo = std::size_t{8} << 20;

// Zeroed bytes, or nullptr when the system has none; released by Release
// with the same size.
std::uint8_t* Obtain(std::size_t bytes);
void Release(std::uint8_t* block, std::size_t bytes);

// Makes the pages under [begin, begin + bytes) of a block present and
// writable now, on the calling thread, so that its writes do not fault one
// page at a time. Pixels are unchanged; where the system cannot, nothing
// happens and the pages arrive as they are written.
void Prefault(std::uint8_t* begin, std::size_t bytes);

}  // namespace Orbimatix::Kernel::pixel_storage
