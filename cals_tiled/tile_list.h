// The tile area of a Type 2 stream: the way in (header form), the tile-type list, the container, the tile headers.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <limits>

#include "cals_tiled/oda_stream.h"
#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// What a tile-type entry of the INTEGER form 02 01 v says of its tile; any
// other form is taken for coded data, as the writer always writes.
enum TileType : std::uint8_t { kNullBackground = 0, kNullForeground = 1, kCodedTile = 2 };

// Tile offsets are uint32 positions in the file.
inline constexpr std::uint64_t kType2MaxPosition = std::numeric_limits<std::uint32_t>::max();

// Header form, from offset 2048: skips the document profile and the layout
// object descriptors and reads the content portion's window. Behind a
// long-form profile (variant A) the stream is left at the tile-type list
// (or at the window's end when it holds no tile anchor); behind a short one
// (variant B, no list) at the first tile's header, and `atFirstTile` is set.
// 1, -7 or -9.
Status EnterHeaderFormTiles(OdaStream& in, std::uint8_t* work, bool& atFirstTile);

// The tile-type list, A9 and a length: exactly 3 bytes per tile whatever
// the length says; a short length must say so, a long one is not used, an
// indefinite one must end with 00 00 after the entries. Each entry is read
// (one call of 3 bytes) into `types`, kCodedTile for an entry not of the
// INTEGER form; an INTEGER entry other than 0, 1 or 2 is -9, its value left
// in `types` as the last one read. `work` takes 256 bytes.
Status ReadTileTypeList(OdaStream& in, std::uint8_t* work, std::uint32_t tiles, std::uint8_t* types);

// The tile container, 30 or 24, after any 00 bytes (ends of indefinite
// elements), its tag and first length byte within the 128 bytes read into
// `work`. Its length is not used; the stream is left at its content.
Status EnterContainer(OdaStream& in, std::uint8_t* work);

// Tiles back to back, each 04 with a short, 81, 82 or 84 length:
//   04 len data | 04 81 len data | 04 82 len(2) data | 04 84 len(4) data
// Fills the record's offsets (from the first tile's header, which lies at
// file offset `base`) and sizes; `walked` counts the tiles whose headers
// were read. A tile whose end lies beyond 4 GiB of the file is refused. 1,
// -7 when the headers end early, -9.
Status ReadTileDirectory(OdaStream& in, FAXTILEINFO& tileInfo, std::uint64_t base, std::uint32_t& walked);

}  // namespace Orbimatix::Kernel::Codecs
