// The 256-byte window at the content portion both readers scan, and the tile anchor in it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "cals_tiled/oda_layout.h"

namespace Orbimatix::Kernel::Codecs {

// Every read of the readers goes into one work buffer of this size.
inline constexpr std::size_t kWorkBufferSize = 256;
// The window starts at the content portion's tag; the elements sought in it
// must begin within its first 184 bytes.
inline constexpr std::size_t kWindowSize = kWorkBufferSize;
inline constexpr std::size_t kWindowScanPositions = 184;
// The furthest any scan test reaches past its position: the four-byte
// height after a four-byte width (w[i+11]); the anchor and the two bytes
// after it reach w[i+7].
inline constexpr std::size_t kWindowScanReach = 11;
static_assert(kWindowScanPositions - 1 + kWindowScanReach < kWindowSize, "window tests stay inside the window");

// What the readers read where the tile container should begin.
inline constexpr std::size_t kContainerProbeSize = 128;

inline bool TileAnchorAt(const std::uint8_t* window, std::size_t i) {
  return std::equal(kTileAnchor.begin(), kTileAnchor.end(), window + i);
}

// After the anchor at window byte i, the tile-type list follows directly or
// after 00 00 (an indefinite-length enclosing element ends there). The seek
// from the end of the window to it.
inline std::int64_t SeekPastTileAnchor(const std::uint8_t* window, std::size_t i) {
  const std::size_t after = i + kTileAnchor.size();
  const std::size_t list = window[after] == 0 && window[after + 1] == 0 ? after + 2 : after;
  return static_cast<std::int64_t>(list) - static_cast<std::int64_t>(kWindowSize);
}

}  // namespace Orbimatix::Kernel::Codecs
