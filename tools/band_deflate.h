// One zlib stream of many scanlines, compressed band by band on several threads and handed out in order.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace cals_tool {

// Writes scanline `row` (scanlineBytes bytes) into `out`; called on any
// thread, for distinct rows at once, so it may only read shared data.
using ScanlineFill = std::function<void(std::uint32_t row, std::uint8_t* out)>;
// Takes the next piece of the stream; called on the calling thread only,
// pieces in stream order.
using StreamPiece = std::function<void(const std::uint8_t* data, std::size_t size)>;

// The zlib stream (RFC 1950) of `rows` scanlines, deflated by libdeflate
// at level 5 (one thread takes bands of up to 4 MiB). Bands of rows are
// deflated apart, each but the last ended as a sync flush ends (its last
// block not final, an empty stored block after it), so that the pieces
// together are one stream; the Adler-32 check is combined from the bands'.
// At most `threads` threads work (the calling thread among them), and only
// a few bands are held at once: the scanlines are never all in memory. Throws
// ToolError when compression fails; what `emit` throws passes out once the
// threads have stopped.
void DeflateScanlines(std::uint32_t rows, std::size_t scanlineBytes, const ScanlineFill& fill, const StreamPiece& emit,
                      unsigned threads);

}  // namespace cals_tool
