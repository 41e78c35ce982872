// glibc's mmap and trim thresholds set for page-sized buffers that are allocated and freed for every page.
// SPDX-License-Identifier: MIT
#include "tools/heap_settings.h"

#include <malloc.h>

#include <cstddef>
#include <cstdlib>

namespace cals_tool {
namespace {

// A page's G4 data, a PDF stream's copies, a PNG deflate band: 100 KB to a
// few MB each, allocated and freed once a page on every worker. By default
// glibc gives a heap's free top above 128 KiB back to the system and maps
// buffers above a threshold that only rises once a mapped one is freed, so
// each page faulted its buffers in afresh: 66 page faults a page to PDF,
// 570 to PNG with -j 1, where the deflate runs on every core (and half the
// system time of that run). Bitmaps from 2 MiB are mapped by the kernel
// library itself and are not concerned.
constexpr int kMapAbove = 32 << 20;  // glibc's largest mmap threshold on 64-bit systems
constexpr int kKeepUpTo = 64 << 20;  // free memory a heap keeps at its top

// A 300 dpi letter page's bitmap (1 MB; from 2 MiB the kernel library maps
// bitmaps itself), its G4 data and coded bytes read, a writer's buffers.
constexpr std::size_t kThreadHeap = 4 << 20;

}  // namespace

void ReserveThreadHeap() {
  void* block = std::malloc(kThreadHeap);
  // The allocation is kept, as a use the compiler cannot see through.
  asm volatile("" : : "r"(block) : "memory");
  std::free(block);
}

void KeepFreedPageBuffers() {
  mallopt(M_MMAP_THRESHOLD, kMapAbove);
  mallopt(M_TRIM_THRESHOLD, kKeepUpTo);
}

}  // namespace cals_tool
