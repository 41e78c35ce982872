// Zeroed storage for bitmap pixels: small blocks from the heap, large ones mapped on huge-page boundaries.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orbimatix::Kernel::pixel_storage {

// Blocks from this size up are mapped directly, on a 2 MiB boundary: their
// pages stay absent until first written, and come as small pages unless
// PreferHugePages asks for 2 MiB transparent huge pages. One thread filling
// a bitmap does better in small pages: a huge page costs its 2 MiB of
// zeroing on memory the hypervisor has taken back whenever the machine was
// idle for a second (a 15 MB drawing converted: 61-74 ms, 25-46 ms so),
// and only back-to-back runs find it at hand. Many threads filling one
// bitmap of hundreds of megabytes need huge pages: hundreds of page faults
// instead of hundreds of thousands, which serialise on the process's memory
// map.
inline constexpr std::size_t kMappedFrom = std::size_t{2} << 20;

// Heap blocks from this size up come present: their pages are populated in
// one call before they are cleared (a 300 dpi page's bitmap: 261 page
// faults fewer, 480 to 340 us under this hypervisor). Smaller ones are
// calloc's as they come.
inline constexpr std::size_t kPresentFrom = std::size_t{64} << 10;

// Each thread keeps the last mapped block up to this length it released,
// for its next one of the same mapped length (cleared then), so a thread
// holds at most this much beyond its bitmaps.
inline constexpr std::size_t kKeptUpTo = std::size_t{8} << 20;

// Zeroed bytes, or nullptr when the system has none; released by Release
// with the same size. Heap blocks from kPresentFrom are present, mapped
// ones absent until written (a thread's kept block: present and cleared).
std::uint8_t* Obtain(std::size_t bytes);
void Release(std::uint8_t* block, std::size_t bytes);

// Asks for the pages of a mapped block not yet written to come as huge
// pages: for a block that many threads are about to fill. Heap blocks and
// systems without transparent huge pages keep small pages; pixels are
// unchanged.
void PreferHugePages(std::uint8_t* block, std::size_t bytes);

// Makes the pages under [begin, begin + bytes) of a block present and
// writable now, on the calling thread, so that its writes do not fault one
// page at a time. Pixels are unchanged; where the system cannot, nothing
// happens and the pages arrive as they are written.
void Prefault(std::uint8_t* begin, std::size_t bytes);

}  // namespace Orbimatix::Kernel::pixel_storage
