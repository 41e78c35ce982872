// Bitmaps for the readers: the largest side a file may state, and allocation that fails with the host's status.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/bitmap.h"

namespace cals_tool {

// PBM, PNG and TIFF input may state at most this many pixels per side; the
// host's pixel-memory limit decides below that.
inline constexpr std::int64_t kLargestSide = 1000000;

// Throws "<what> image size out of range" unless 1 <= width, height <= kLargestSide.
void CheckLargestSide(std::int64_t width, std::int64_t height, const std::string& what);

// A white 1-bit bitmap of the given size (with `workBytes` of work room
// after its rows, see BitmapHandle::Allocate), or a ToolError with the
// host's status.
Orbimatix::Kernel::BitmapHandle AllocateBitmap(std::int32_t width, std::int32_t height, std::size_t workBytes = 0);

}  // namespace cals_tool
