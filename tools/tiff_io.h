// TIFF read page by page (bilevel strips exactly, others through libtiff's RGBA reader); multi-page G4 TIFF written.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/codec_module.h"
#include "tools/gray_image.h"

struct tiff;  // libtiff's TIFF

namespace cals_tool {

void CloseTiff(tiff* tif);

struct TiffHeader {
  std::int64_t width = 0, height = 0;
  int orientation = 1;   // the Orientation tag, 1 to 8
  bool bilevel = false;  // 1-bit, one sample, min-is-white or min-is-black, in strips: read as it is
  bool minIsBlack = false;
  std::string kind;      // "8-bit 3-sample TIFF", for messages
};

// The pages (directories) of a TIFF file, in file order.
class TiffPages {
 public:
  explicit TiffPages(const std::string& path);  // throws when it is no readable TIFF
  ~TiffPages();
  std::size_t Count() const { return count_; }
  // The tags of page `page` (0-based) alone; no image data is read.
  TiffHeader Header(std::size_t page);
  // Page `page`, turned upright by its Orientation tag, with both
  // resolutions. Colour or gray images go through libtiff's RGBA reader into
  // a 32-bit bitmap (within the pixel budget) and are made 1-bit by
  // `threshold` row by row (GrayToBits); with Orientation 5 to 8 they are
  // refused (the RGBA reader does not transpose). Group 4 strips (T.6 without uncompressed mode, either
  // fill order) are decoded by the codec's fax coder, other compressions by
  // libtiff. Where `storedG4` is given, it gets the page's G4 data with the
  // most significant bit first when that data codes the upright page
  // exactly: one strip, min-is-white, Orientation 1, no lines or other
  // bytes after the page's (zero bytes aside). It stays empty otherwise.
  DecodedImage Decode(std::size_t page, const CodecModule& codec, std::optional<int> threshold,
                      std::vector<std::uint8_t>* storedG4 = nullptr);

 private:
  std::unique_ptr<tiff, void (*)(tiff*)> tif_;
  std::size_t count_ = 0;
};

// Text tags of one page; empty ones are not written.
struct TiffPageText {
  std::string documentName;
  std::string pageName;
  std::string imageDescription;
};

// Group 4 pages appended one directory each to the open descriptor `fd`
// (which stays the caller's): one strip per page, min-is-white, fill order
// most significant bit first, NewSubfileType "page", the given Orientation
// tag (1 to 8) and the bitmap's resolution in dots per inch. The strip is
// the page's G4 coding as given (T.6, no options), written as it is.
class TiffG4Writer {
 public:
  TiffG4Writer(int fd, const std::string& path);
  ~TiffG4Writer();
  // `g4` codes exactly the bitmap's rows; only its size and resolution are
  // taken from `bitmap`.
  void AddPage(const BitmapHandle& bitmap, const std::vector<std::uint8_t>& g4, int orientation,
               const TiffPageText& text);
  // Flushes what libtiff holds; throws when that fails.
  void Finish();

 private:
  std::unique_ptr<tiff, void (*)(tiff*)> tif_;
  std::string path_;
};

}  // namespace cals_tool
