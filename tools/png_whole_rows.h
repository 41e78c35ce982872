// 1-bit grayscale PNG rows from the file held whole: IDAT chunks checked, inflated at once by libdeflate, unfiltered.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/bitmap.h"

namespace cals_tool {

// The most bytes the file and the bitmap's work room may take together for
// the page to be decoded whole: above that, the rows are inflated as a
// stream, which holds a few KiB. Inflating the whole stream at once takes a
// third of the time zlib's inflate takes on bilevel pages, and with the
// scanlines inflated into the bitmap itself it asks for no memory the page
// does not need anyway (the bundled 15 MB drawing to CALS: 148 M to 70 M
// instructions, 29 to 21 ms of processor time; a buffer of the scanlines'
// own had cost more under a hypervisor than zlib's time).
inline constexpr std::uint64_t kWholeRowsLimit = std::uint64_t{4} << 20;

// The storage a bitmap of this size needs after its rows (BitmapHandle's
// work room) to take its scanlines in place: the filter bytes that the rows'
// padding does not cover, one a row when there is none.
std::size_t WholeRowsWorkBytes(std::int64_t width, std::int64_t height);

// The memory DecodeWholeRows holds besides the bitmap's rows, for a file of
// `fileBytes` with that size: the file and the work room; 0 when it does not
// apply (the stream is inflated row by row then).
std::uint64_t WholeRowsBytes(std::int64_t width, std::int64_t height, std::uint64_t fileBytes);

// Fills `bitmap` (allocated to the image's size, 1 bit per pixel, black = 1,
// with at least WholeRowsWorkBytes of work room) from the IDAT chunks of
// `file`, a non-interlaced 1-bit grayscale PNG whose header has been read,
// gathering them inside `file`: every IDAT chunk's CRC, the zlib stream's
// header and Adler-32, the scanlines' count and filter types are checked.
// False when any of it is not as it should be, or the bitmap has too little
// room; its rows are white then, and are decoded again through libspng
// (every row written anew), whose verdict on the file stands.
bool DecodeWholeRows(std::span<std::uint8_t> file, Orbimatix::Kernel::BitmapHandle& bitmap);

}  // namespace cals_tool
