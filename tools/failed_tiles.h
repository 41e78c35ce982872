// After a failed tiled load: each coded tile decoded alone through the fax coder, to name the tiles that failed.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "tools/codec_module.h"
#include "tools/tile_directory.h"

namespace cals_tool {

// "tiles 3, 17 of 42 failed (G4 data invalid)" for the coded tiles of
// `directory` (a width x height page in `path`) that do not decode alone,
// the coder's reason for each group; empty when every tile decodes. A tile
// whose data lies past the end of the file fails as the coder fails it.
std::string FailedTiles(const CodecModule& codec, const std::string& path, const TileDirectory& directory,
                        std::int32_t width, std::int32_t height);

}  // namespace cals_tool
