// Pixel storage: calloc below kMappedFrom, else a 2 MiB-aligned mapping (huge pages on request), one kept per thread.
// SPDX-License-Identifier: MIT
#include "host/pixel_storage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace Orbimatix::Kernel::pixel_storage {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t PageSize() {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// Mapped blocks cover whole huge pages, so the first and last ones can be
// huge too.
std::size_t MappedLength(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// The last mapped block a thread released, kept for its next one of the
// same mapped length: a batch converts page after page of one size on each
// thread, and a fresh huge page for each cost its allocation and 2 MiB of
// zeroing in the kernel (15 % of the processor time of a batch on 15
// threads), where the kept block, its pages present, is cleared by memset
// over the bytes asked for. Blocks above kKeptUpTo go back at once: bitmaps
// of many megabytes are filled by many threads, which one memset would hold up.

struct KeptBlock {
  std::uint8_t* block = nullptr;
  std::size_t length = 0;
  KeptBlock() = default;
  KeptBlock(const KeptBlock&) = delete;
  KeptBlock& operator=(const KeptBlock&) = delete;
  ~KeptBlock() { Drop(); }
  void Drop() {
    if (block != nullptr) ::munmap(block, length);
    block = nullptr;
  }
};
thread_local KeptBlock t_kept;
}  // namespace

std::uint8_t* Obtain(std::size_t bytes) {
  if (bytes < kPresentFrom) return static_cast<std::uint8_t*>(std::calloc(bytes, 1));
  if (bytes < kMappedFrom) {
    // calloc leaves fresh heap as it is, to fault in page by page as the
    // pixels are written, and clears memory the heap held before with a
    // fault for each of its pages not yet present (a heap grown ahead by a
    // block freed again looks so): either way a fault per 4 KiB. Made
    // present in one call first, the block is cleared without any.
    auto* block = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (block == nullptr) return nullptr;
    Prefault(block, bytes);
    std::memset(block, 0, bytes);
    return block;
  }
  const std::size_t length = MappedLength(bytes);
  if (t_kept.block != nullptr && t_kept.length == length) {
    std::uint8_t* block = std::exchange(t_kept.block, nullptr);
    std::memset(block, 0, bytes);
    return block;
  }
  // One huge page more than needed, then the unaligned head and the tail
  // beyond `length` go back: the block starts on a huge-page boundary.
  const std::size_t reserved = length + kHugePage;
  void* raw = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (aligned != start) ::munmap(raw, aligned - start);
  const std::size_t tail = start + reserved - (aligned + length);
  if (tail != 0) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
  return reinterpret_cast<std::uint8_t*>(aligned);
}

void PreferHugePages(std::uint8_t* block, std::size_t bytes) {
  if (block == nullptr || bytes < kMappedFrom) return;
  // Refused where transparent huge pages are off: small pages then.
  (void)::madvise(block, MappedLength(bytes), MADV_HUGEPAGE);
}

void Release(std::uint8_t* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (bytes < kMappedFrom) {
    std::free(block);
    return;
  }
  const std::size_t length = MappedLength(bytes);
  if (length > kKeptUpTo) {
    ::munmap(block, length);
    return;
  }
  t_kept.Drop();  // the latest size is the likeliest next one
  t_kept.block = block;
  t_kept.length = length;
}

void Prefault(std::uint8_t* begin, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (bytes == 0) return;
  // madvise takes page-aligned starts; the page before `begin` belongs to
  // the same block (or holds other rows of it), and populating it changes
  // no byte.
  const std::uintptr_t page = PageSize();
  const auto first = reinterpret_cast<std::uintptr_t>(begin) & ~(page - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(begin) + bytes;
  // Refused by kernels before 5.14: the writes then fault the pages in as
  // they come. Heap blocks are populated too; pages the allocator shares
  // with neighbouring blocks are already present and change no byte.
  (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)bytes;
#endif
}

}  // namespace Orbimatix::Kernel::pixel_storage
