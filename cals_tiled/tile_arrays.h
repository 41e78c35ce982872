// The two tile arrays of a FAXTILEINFO, owned for one call and released on every way out.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "host/records.h"
#include "host/status.h"
#include "host/tile_geometry.h"

namespace Orbimatix::Kernel::Codecs {

// Exactly `tiles` zeroed entries each; the record points into them for as
// long as this object lives.
class TileArrays {
 public:
  // Makes `record` describe the tiles of `geometry` (whose count the caller
  // has checked against the format's limit) over arrays of their own. 1, or
  // -1 when either array cannot be had (then neither is kept).
  Status Allocate(const TileGeometry& geometry, FAXTILEINFO& record) {
    const auto tiles = static_cast<std::uint32_t>(geometry.Tiles());
    record.uTiles = tiles;
    record.uWidth = kFaxTileSide;
    record.uHeight = kFaxTileSide;
    offsets_.reset(new (std::nothrow) std::uint32_t[tiles]());
    sizes_.reset(new (std::nothrow) std::uint32_t[tiles]());
    if (!offsets_ || !sizes_) {
      offsets_.reset();
      sizes_.reset();
      return status::kNoMemory;
    }
    record.pOffsets = offsets_.get();
    record.pSizes = sizes_.get();
    return status::kSuccess;
  }

 private:
  std::unique_ptr<std::uint32_t[]> offsets_;
  std::unique_ptr<std::uint32_t[]> sizes_;
};

}  // namespace Orbimatix::Kernel::Codecs
