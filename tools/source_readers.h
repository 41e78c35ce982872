// The readers of the file-kind table: the codec for its formats, libspng, libtiff and our PNM reader for the rest.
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

// A decoded upright image as a source page: binarised by the threshold
// when it is not bilevel, ViewPerspective 1.
SourceImage Settled(DecodedImage decoded, const ConvertOptions& options);

// Magic bytes. A PNM is "P1", "P4", "P5" or "P6" and white space; gzip'd
// data is taken for a PNM (its reader says so when it is not one).
bool IsPnmHead(std::span<const std::uint8_t> head);
bool IsPngHead(std::span<const std::uint8_t> head);
bool IsTiffHead(std::span<const std::uint8_t> head);

}  // namespace cals_tool
