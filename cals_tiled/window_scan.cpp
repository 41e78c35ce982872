// ScanWindow: the content portion's window of both Type 2 readers, searched for the tile anchor.
// SPDX-License-Identifier: MIT
#include "cals_tiled/oda_window.h"
#include "common/byte_order.h"

namespace Orbimatix::Kernel::Codecs {

namespace {
constexpr std::uint8_t kTagRasterCoding = 0xa2;
constexpr std::uint8_t kTagPresentation = 0xa6;
constexpr std::uint8_t kTagZeroPair = 0xa8;
constexpr std::uint8_t kTagWidth = 0x80;
constexpr std::uint8_t kTagHeight = 0x81;

// A two- or four-byte unsigned value after its tag and length byte.
std::uint32_t SizeValue(const std::uint8_t* element) {
  return element[1] == 0x02 ? LoadBe16(element + 2) : LoadBe32(element + 2);
}
}  // namespace

Status ScanWindow(const std::uint8_t* w, OdaStream& in, const WindowScanRules& rules) {
  bool rasterCoding = false;
  bool zeroPair = false;
  for (std::size_t i = 0; i < kWindowScanPositions; ++i) {
    if (w[i] == kTagRasterCoding && i != 0) rasterCoding = true;
    if (w[i] == kTagZeroPair || (rules.presentationOpensZeroPair && w[i] == kTagPresentation)) zeroPair = true;
    if (rules.size != nullptr && rasterCoding && w[i] == kTagWidth && (w[i + 1] == 0x02 || w[i + 1] == 0x04)) {
      const std::size_t height = i + 2 + w[i + 1];
      if (w[height] != kTagHeight) return status::kNotThisFormat;
      rules.size->Width = static_cast<std::int32_t>(SizeValue(w + i));
      rules.size->Height = static_cast<std::int32_t>(SizeValue(w + height));
    }
    if (rasterCoding && zeroPair && TileAnchorAt(w, i)) {
      in.SeekBy(SeekPastTileAnchor(w, i));
      break;
    }
  }
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::Codecs
