// Which tile slot each entry of a binary G4 tile directory fills, as the reader places them.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

namespace Orbimatix::Kernel::Codecs {

// TileIndex holds the low 8 bits of a tile number.
inline constexpr std::uint32_t kBinaryG4IndexWrap = 256;

// The directory is read positionally while its entries carry 0: that covers
// files of more than 252 tiles, where every entry is 0, and the first entry
// (tile 0) of a numbered directory. The first non-zero number ends it for
// the rest of the directory.
//
// TileIndex keeps only 8 bits: a directory numbered past 255 names a slot a
// second time, and that naming goes 256 further on while that slot exists and
// is still free, which lets such a directory describe up to 512 tiles.
// Otherwise a later entry replaces an earlier one in its slot.
class BinaryG4SlotPlacer {
 public:
  // `placed` holds one flag per tile, all false; entries mark what they fill.
  BinaryG4SlotPlacer(std::uint32_t tiles, std::vector<bool>& placed) : tiles_(tiles), placed_(placed) {}

  // The slot of the entry at position `entry` carrying `index` (below the
  // tile count, which the caller has checked).
  std::uint32_t SlotFor(std::uint32_t entry, std::uint32_t index) {
    std::uint32_t slot = index;
    if (positional_) {
      if (index == 0)
        slot = entry;
      else
        positional_ = false;
    }
    if (placed_[slot] && slot + kBinaryG4IndexWrap < tiles_ && !placed_[slot + kBinaryG4IndexWrap])
      slot += kBinaryG4IndexWrap;
    placed_[slot] = true;
    return slot;
  }

 private:
  std::uint32_t tiles_;
  std::vector<bool>& placed_;
  bool positional_ = true;
};

}  // namespace Orbimatix::Kernel::Codecs
