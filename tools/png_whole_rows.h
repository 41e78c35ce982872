// 1-bit grayscale PNG rows from the file held whole: IDAT chunks checked, inflated at once by libdeflate, unfiltered.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "host/bitmap.h"

namespace cals_tool {

// The most bytes the file and its inflated scanlines (one filter byte and
// the packed pixels per row) may take together to be decoded whole: above
// that, the rows are inflated as a stream. Inflating the whole stream at once
// takes a third of the time zlib's inflate takes on bilevel pages; but the
// scanlines are memory the process must be given fresh, which under a
// hypervisor costs more than that for a drawing of 15 MB (51 against 31 ms
// whole-process on the bundled drawing), so only letter pages up to 400 dpi
// are decoded whole.
inline constexpr std::uint64_t kWholeRowsLimit = std::uint64_t{4} << 20;

// The memory DecodeWholeRows holds besides the bitmap, for a file of
// `fileBytes` with that size; 0 when it does not apply (the stream is
// inflated row by row then).
std::uint64_t WholeRowsBytes(std::int64_t width, std::int64_t height, std::uint64_t fileBytes);

// Fills `bitmap` (allocated to the image's size, 1 bit per pixel, black = 1)
// from the IDAT chunks of `file`, a non-interlaced 1-bit grayscale PNG whose
// header has been read: every IDAT chunk's CRC, the zlib stream's header and
// Adler-32, the scanlines' count and filter types are checked. False when
// any of it is not as it should be; the rows are then decoded again through
// libspng (every row written anew), whose verdict on the file stands.
bool DecodeWholeRows(std::span<const std::uint8_t> file, Orbimatix::Kernel::BitmapHandle& bitmap);

}  // namespace cals_tool
