// TIFF reading page by page (bilevel strips exactly, anything else through libtiff's RGBA reader) and multi-page Group 4 TIFF writing.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "tools/gray_image.h"

struct tiff;  // libtiff's TIFF

namespace cals_tool {

void CloseTiff(tiff* tif);

// The pages (directories) of a TIFF file, in file order.
class TiffPages {
 public:
  explicit TiffPages(const std::string& path);  // throws when it is no readable TIFF
  ~TiffPages();
  std::size_t Count() const { return count_; }
  // Page `page` (0-based), turned upright by its Orientation tag. Colour or
  // gray images with Orientation 5 to 8 are refused (the RGBA reader does
  // not transpose).
  DecodedImage Decode(std::size_t page);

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
// (which stays the caller's): one strip per page, min-is-white, NewSubfileType
// "page", the given Orientation tag (1 to 8) and the bitmap's resolution in
// dots per inch.
class TiffG4Writer {
 public:
  TiffG4Writer(int fd, const std::string& path);
  ~TiffG4Writer();
  void AddPage(const BitmapHandle& bitmap, int orientation, const TiffPageText& text);
  // Flushes what libtiff holds; throws when that fails.
  void Finish();

 private:
  std::unique_ptr<tiff, void (*)(tiff*)> tif_;
  std::string path_;
};

}  // namespace cals_tool
