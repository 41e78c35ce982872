// FillScanline: None or Up for a 1-bit row, by counting white bytes and bytes changed from the row above.
// SPDX-License-Identifier: MIT
#include "tools/png_scanline.h"

#include <algorithm>
#include <cstring>

#include "tools/bit_ops.h"

namespace cals_tool {
namespace {

enum Filter : std::uint8_t { kNone = 0, kUp = 2 };

// Eight bytes a step, each byte a lane of a 64-bit word.
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t kHigh = ~kLow7;
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
// Lane counts are summed in a word for at most this many words, so that no
// lane passes 255.
constexpr std::size_t kWordsPerTally = 255;

std::uint64_t Word(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// 1 in each lane of `w` that is not zero, else 0.
std::uint64_t NonZeroLanes(std::uint64_t w) { return ((((w & kLow7) + kLow7) | w) >> 7) & kOnes; }

// The sum of the eight lanes.
std::size_t LaneSum(std::uint64_t lanes) {
  const std::uint64_t pairs = (lanes & 0x00FF00FF00FF00FFull) + ((lanes >> 8) & 0x00FF00FF00FF00FFull);
  return static_cast<std::size_t>((pairs * 0x0001000100010001ull) >> 48);
}

// a - b in each lane, modulo 256.
std::uint64_t LaneDifference(std::uint64_t a, std::uint64_t b) { return ((a | kHigh) - (b & kLow7)) ^ ((a ^ ~b) & kHigh); }

}  // namespace

void FillScanline(const std::uint8_t* row, const std::uint8_t* above, std::size_t rowBytes, std::uint8_t lastByteMask,
                  std::uint8_t* out) {
  const std::size_t last = rowBytes - 1;
  const std::size_t words = last / 8;
  if (above != nullptr) {
    // Bytes of the bitmap, where white is 0; the padding bits of both rows
    // count as white.
    std::size_t inked = 0, changed = 0;
    for (std::size_t first = 0; first < words; first += kWordsPerTally) {
      std::uint64_t inkedLanes = 0, changedLanes = 0;
      for (std::size_t w = first; w < std::min(words, first + kWordsPerTally); ++w) {
        const std::uint64_t r = Word(row + 8 * w);
        inkedLanes += NonZeroLanes(r);
        changedLanes += NonZeroLanes(r ^ Word(above + 8 * w));
      }
      inked += LaneSum(inkedLanes);
      changed += LaneSum(changedLanes);
    }
    for (std::size_t i = 8 * words; i < last; ++i) {
      inked += row[i] != 0;
      changed += row[i] != above[i];
    }
    const std::uint8_t rowLast = row[last] & lastByteMask, aboveLast = above[last] & lastByteMask;
    inked += rowLast != 0;
    changed += rowLast != aboveLast;
    if (changed < inked || changed == 0) {
      // Up stores the stored byte less the one above; both inverted, that
      // is the bitmap byte above less the bitmap byte.
      out[0] = kUp;
      for (std::size_t w = 0; w < words; ++w) {
        const std::uint64_t d = LaneDifference(Word(above + 8 * w), Word(row + 8 * w));
        std::memcpy(out + 1 + 8 * w, &d, 8);
      }
      for (std::size_t i = 8 * words; i < last; ++i) out[1 + i] = static_cast<std::uint8_t>(above[i] - row[i]);
      out[rowBytes] = static_cast<std::uint8_t>(aboveLast - rowLast);
      return;
    }
  }
  out[0] = kNone;
  std::memcpy(out + 1, row, rowBytes);
  out[rowBytes] &= lastByteMask;
  InvertBytes(out + 1, rowBytes);
}

}  // namespace cals_tool
