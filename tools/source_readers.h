// The readers of the file-kind table: the codec for its formats, libspng, libtiff and our PNM reader for the rest.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "tools/file_kind.h"
#include "tools/gray_image.h"

namespace cals_tool {

// fltInfo, then fltLoad: one page, rows in stored order with the file's
// ViewPerspective; with a text header its records, and for Type 1 the G4
// data when the request asks for it.
std::unique_ptr<PageSource> ReadThroughCodec(const ReadRequest& request);
// PBM, PGM, PPM, gzip'd or not; PNG; TIFF (every page). Upright
// (ViewPerspective 1), binarised by the request's threshold when not bilevel.
std::unique_ptr<PageSource> ReadPnmSource(const ReadRequest& request);
std::unique_ptr<PageSource> ReadPngSource(const ReadRequest& request);
std::unique_ptr<PageSource> ReadTiffSource(const ReadRequest& request);

// The shapes from the headers alone (fltInfo for the codec's formats); for a
// file of several pages, the largest width, height and reading memory.
SourceShape ProbeThroughCodec(const ReadRequest& request);
SourceShape ProbePnmSource(const ReadRequest& request);
SourceShape ProbePngSource(const ReadRequest& request);
SourceShape ProbeTiffSource(const ReadRequest& request);

// A decoded upright image of `kind` as a source page: its resolution on the
// bitmap, ViewPerspective 1.
SourceImage Settled(DecodedImage decoded, FileKind kind);
// Bytes of a bitmap of width x height at `bits` per pixel (rows padded as
// the host pads them).
std::uint64_t BitmapBytes(std::int64_t width, std::int64_t height, std::int32_t bits = 1);
// Bytes of a 1-bit page of width x height stored or turned (width and
// height swapped), whichever pads its rows more.
std::uint64_t PageBytesEitherWay(std::int64_t width, std::int64_t height);

// Magic bytes. A PNM is "P1", "P4", "P5" or "P6" and white space; gzip'd
// data is taken for a PNM (its reader says so when it is not one).
bool IsPnmHead(std::span<const std::uint8_t> head);
bool IsPngHead(std::span<const std::uint8_t> head);
bool IsTiffHead(std::span<const std::uint8_t> head);

}  // namespace cals_tool
