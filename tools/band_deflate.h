// One zlib stream of many scanlines, compressed band by band on several threads and handed out in order.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace cals_tool {

// libdeflate's level for the scanlines, against GraphicsMagick's PNG of the
// bundled pages (scanlines filtered as FillScanline does): level 5, whether
// the page is split into bands (the 300 dpi page 1.2 % larger, the 200 dpi
// page 3.6 %, the drawing 41 % smaller) or is one band (one thread, up to
// 4 MiB of scanlines: 0.1 % and 2.7 %). Level 6 gained under a point on
// the text pages in bands of 192 KiB (0.5 %, 3.2 %) for a tenth more wall
// time of a 300 dpi conversion, whose last band to finish ends it; level 4
// would be 4.4 % larger on the 200 dpi page in one band.
inline constexpr int kScanlineDeflateLevel = 5;

// Writes scanline `row` (scanlineBytes bytes) into `out`; called on any
// thread, for distinct rows at once, so it may only read shared data.
using ScanlineFill = std::function<void(std::uint32_t row, std::uint8_t* out)>;
// Takes the next piece of the stream; called on the calling thread only,
// pieces in stream order.
using StreamPiece = std::function<void(const std::uint8_t* data, std::size_t size)>;

// The zlib stream (RFC 1950) of `rows` scanlines, deflated by libdeflate
// at kScanlineDeflateLevel (one thread takes bands of up to 4 MiB). Bands
// of rows are deflated apart, each but the last ended as a sync flush ends
// (its last block not final, an empty stored block after it), so that the
// pieces together are one stream; the Adler-32 check is combined from the
// bands'.
// At most `threads` threads work (the calling thread among them), and only
// a few bands are held at once: the scanlines are never all in memory. Throws
// ToolError when compression fails; what `emit` throws passes out once the
// threads have stopped.
void DeflateScanlines(std::uint32_t rows, std::size_t scanlineBytes, const ScanlineFill& fill, const StreamPiece& emit,
                      unsigned threads);

}  // namespace cals_tool
