// Tiled saves and loads through the fax coder module by way of the codec's bridge, and a check of one coded tile.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/fax_fixtures.h"

namespace fax_test {

// What a tiled save through the module produced.
struct TiledSave {
  Status result = 0;
  std::vector<std::uint8_t> bytes;  // the whole stream
  std::vector<std::uint32_t> sizes, offsets;
  ByteArray negative;
  std::uint32_t reportedSize = 0;  // pSize
};

// Saves through BridgeSaveTiledFax into an empty stream after `lead` bytes
// of 0xAB, with uTiles set to the bitmap's count and pOffsets given; with
// `negative`, a zeroed byte array of one entry per tile.
TiledSave SaveTiled(BitmapHandle& bitmap, bool negative, std::uint32_t dummyBytes, std::uint32_t lead = 0);

// A tile directory to load from: offsets count from LOADINFO.Offset.
struct TiledLoad {
  std::vector<std::uint8_t> bytes;
  LOADINFO info;
  std::vector<std::uint32_t> sizes, offsets;
  std::uint32_t uTiles = 0, uWidth = 512, uHeight = 512;
  const ByteArray* negative = nullptr;
};

// Loads through BridgeLoadTiledFax into `out`.
Status LoadTiled(const TiledLoad& load, BitmapHandle& out);

// The directory of a TiledSave, for loading it back from offset 0.
TiledLoad LoadOf(const TiledSave& saved, std::int32_t width, std::int32_t height);

// Decodes one coded tile on its own (512 x 512) and compares it with the
// bitmap's area of that tile, white past the image's edges. An empty string
// when they agree, else what differs.
std::string TileMismatch(const BitmapHandle& image, std::uint32_t index, const std::uint8_t* data, std::size_t size,
                         bool inverted);

}  // namespace fax_test
