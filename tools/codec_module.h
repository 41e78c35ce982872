// The CALS codec as the tool reaches it: the host's codec client and the fax coder operations on memory.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "host/codec_client.h"
#include "host/g4_coding_extent.h"
#include "host/records.h"

namespace cals_tool {

namespace K = Orbimatix::Kernel;

// The CALS codec client with the fax coder operations the tool runs on memory.
class CodecModule : public K::Codecs::CodecClient {
 public:
  explicit CodecModule(K::Codecs::CodecClient client) : CodecClient(std::move(client)) {}

  // The "Cals" module by the host's three-attempt search (LocateCodecModule).
  // Throws ToolError with what each attempt said when none gives the codec class.
  static std::shared_ptr<CodecModule> Load();
  using CodecClient::Load;

  // The codec's forwarding fax coder operations on memory: the bitmap's
  // lines in stored order as one G4 image with EOFB (K_SaveRawFax), and
  // `coded` decoded into a bitmap of width x height allocated by the coder
  // (K_LoadRawFax). Throw StatusError with the coder's status on failure.
  std::vector<std::uint8_t> EncodeG4(const K::BitmapHandle& bitmap) const;
  // With `extent`, the coder tells it where the coding of the lines ended.
  K::BitmapHandle DecodeG4(std::vector<std::uint8_t> coded, std::int32_t width, std::int32_t height,
                           K::Codecs::G4CodingExtent* extent = nullptr) const;
  // One tile of a tiled file decoded alone by the tiled operation
  // (K_LoadTiledFax) with a directory of one tile: `coded` its G4 data, the
  // image its part of the page (1 to 512 pixels each way), `negative` its
  // inverted-coding mark. The coder's status: the contract reports no
  // per-tile result, so this is how a failed tiled load learns which tiles
  // failed.
  std::int32_t DecodeG4Tile(std::vector<std::uint8_t> coded, std::int32_t width, std::int32_t height,
                            bool negative) const;
};

}  // namespace cals_tool
