// The allocator's thresholds for a program that converts page after page, on many threads at once.
// SPDX-License-Identifier: MIT
#pragma once

namespace cals_tool {

// Keeps the buffers freed after one page for the next instead of giving
// them back to the system; called once, before any thread starts.
void KeepFreedPageBuffers();

}  // namespace cals_tool
