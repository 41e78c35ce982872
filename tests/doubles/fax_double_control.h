// What a test tells the fax coder test double to do, and what the double saw; passed as the dispatch's user data.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/records.h"

namespace cals_test {

// The double finds this object through the lpUserData argument (the
// dispatch record's pUserData), so each test scripts its own calls.
class FaxDoubleControl : public Orbimatix::Kernel::Object {
 public:
  ~FaxDoubleControl() override = default;

  // What every operation returns, unless `throwMessage` is set: then it
  // throws std::runtime_error(throwMessage) instead.
  std::int32_t result = 1;
  std::string throwMessage;

  // Saves: the coded size of each tile (K_SaveTiledFax; missing entries are
  // 0) or of the image (K_SaveRawFax, first entry), written as bytes of
  // `fill`; K_SaveTiledFax leaves uDummyBytes bytes of 0xEE before each.
  std::vector<std::uint32_t> tileSizes;
  std::uint8_t fill = 0x5A;
  // Byte array entries the tiled save sets to 1 (negative compression).
  std::vector<std::uint32_t> negativeTiles;

  // Filled by the double on every call.
  std::vector<std::string> calls;       // operation names in order
  std::int32_t argCount = 0;            // entries of the last argument list
  Orbimatix::Kernel::LOADINFO loadInfo; // copy of pLoadInfo
  std::vector<std::uint32_t> offsets;   // copies of the tile arrays (loads), pOffsets (saves)
  std::vector<std::uint32_t> sizes;
  std::vector<std::uint8_t> negCompression;
  bool negCompressionGiven = false;
  std::uint32_t uTiles = 0, uWidth = 0, uHeight = 0, uDummyBytes = 0;
  std::int32_t nBitsPerPixel = 0, nFormat = 0;
  std::uint32_t uFlags = 0, uEngFlags = 0;
  std::int32_t viewPerspectiveDuringCall = 0;  // the bitmap's, while the call ran
  std::int64_t streamPositionAtCall = -1;      // saves: where the stream stood
  bool pSizeGiven = false;
  std::uint32_t reportSize = 0;                // stored into pSize[0] by saves
};

}  // namespace cals_test
