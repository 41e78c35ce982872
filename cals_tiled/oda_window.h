// The 256-byte window at the content portion both readers scan, and the tile anchor in it.
// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "cals_tiled/oda_layout.h"
#include "cals_tiled/oda_stream.h"
#include "host/records.h"
#include "host/status.h"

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

// The two readers' scans of the window differ in two rules only.
struct WindowScanRules {
  // The bare form also takes the presentation attributes' tag A6 where the
  // zero pair's tag A8 belongs: files without a text header have been read
  // so, and stored files rely on it. The header form takes A8 alone.
  bool presentationOpensZeroPair = false;
  // The bare form has no text header to state the image size: it is read
  // here, from the raster coding attributes. Null for the header form.
  LOADINFO* size = nullptr;
};

// Scans positions 0 to 183 for the tile anchor and, on a match, moves the
// stream to the tile-type list; without one the stream stays at the end of
// the window. The anchor's six bytes, two elements 80 01 00, may stand in
// other attributes too, so the anchor counts only once the raster coding
// attributes' tag A2 (not at position 0: the content portion's own tag, or
// an untested byte after five descriptors) and the zero pair's tag, whose
// content it is, have been met. Every width element (80, length 2 or 4)
// after the A2 must be followed by a height element (81); the last such pair
// before the anchor decides. -9 for a width without its height, else 1.
Status ScanWindow(const std::uint8_t* window, OdaStream& in, const WindowScanRules& rules);

}  // namespace Orbimatix::Kernel::Codecs
