// The allocator's thresholds for a program that converts page after page, on many threads at once.
// SPDX-License-Identifier: MIT
#pragma once

namespace cals_tool {

// Keeps the buffers freed after one page for the next instead of giving
// them back to the system; called once, before any thread starts.
void KeepFreedPageBuffers();

// Grows the calling thread's heap to hold what a conversion's buffers take,
// left free for them, in one step. glibc grows a thread's heap by the exact
// shortfall of each allocation, one mprotect a time, and each takes the
// process's memory map lock for writing, which stalls the page faults and
// madvise calls of every other thread meanwhile: a 600-page batch on 15
// workers grew their heaps 7 times each as they began and the landing
// thread's 41 times, one every few milliseconds, and its workers waited
// 45 to 70 ms in all. The pages are not touched here. Heaps keep their free
// top (KeepFreedPageBuffers), so later pages take it up without growing.
void ReserveThreadHeap();

}  // namespace cals_tool
