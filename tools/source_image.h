// What a conversion reads: the options that shape it, and the pages of a source, rows in stored order.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string>
#include <vector>

#include "cals/cals_header_records.h"
#include "host/bitmap.h"

namespace cals_tool {

struct ConvertOptions {
  std::optional<int> dpi;        // resolution to write instead of the source's
  bool raw = false;              // keep stored lines for PBM, PNG, TIFF
  bool upright = false;          // turn CALS output to ViewPerspective 1
  bool pdfa = false;             // PDF output with the PDF/A-2b structure
  bool verify = false;           // read each output back and compare before it is renamed
  // Threads the coding of one file may use (0: one per core); a batch
  // gives each of its files one.
  unsigned threadsPerFile = 0;
  std::optional<int> threshold;  // binarise non-bilevel input: black below N
  bool salvage = false;          // write what a damaged CALS or G4 raster page decoded
  std::optional<std::size_t> page;                // --page N (1-based): the one page taken of each input
  Orbimatix::Kernel::Codecs::CalsRecordValues set;  // --set KEY=VALUE: records that replace the source's
};

// One image as read: rows in stored order and the ViewPerspective they are
// stored in (1 for PBM, PNG and TIFF, which are turned upright on reading).
struct SourceImage {
  Orbimatix::Kernel::BitmapHandle bitmap;
  int viewPerspective = 1;
  std::string format;  // what the file is, as identify or the reader's kind names it ("CALS Type 1", "TIFF")
  // The source's G4 coding of `bitmap`'s rows, kept when the reader was
  // asked for it and the codec decoded all of it into `bitmap`: a CALS
  // Type 1 file's data as it holds it (from offset 2048), or the one strip
  // of an upright min-is-white G4 TIFF page, most significant bit first.
  // Empty otherwise.
  std::vector<std::uint8_t> storedG4;
  // The identification and notes records of a CALS source with a text header.
  Orbimatix::Kernel::Codecs::CalsRecordValues records;
  std::vector<std::string> notes;  // "note: ..." lines on how the file was read
  // For a damaged page read with --salvage: "salvaged: lines 0-1936 of 2200
  // decoded, G4 data invalid at line 1937"; empty for a whole page.
  std::string salvaged;
};

// The pages of one input, read one at a time.
class PageSource {
 public:
  virtual ~PageSource() = default;
  virtual std::size_t Count() const = 0;
  // Page `index` (0-based, below Count()).
  virtual SourceImage Read(std::size_t index) = 0;
};

// A source of one page read up front.
class SinglePage final : public PageSource {
 public:
  explicit SinglePage(SourceImage image) : image_(std::move(image)) {}
  std::size_t Count() const override { return 1; }
  SourceImage Read(std::size_t) override { return std::move(image_); }

 private:
  SourceImage image_;
};

// What a source states before any pixel is decoded: enough to refuse it for
// a target, and to reserve the pixel memory its reading takes.
struct SourceShape {
  std::int64_t width = 0, height = 0;  // of the lines as the reader delivers them
  int viewPerspective = 1;             // of those lines
  std::uint64_t readingBytes = 0;      // pixel memory the reader holds at its peak, the delivered bitmap included
  // The 1-bit bitmaps of every page a conversion takes of it (with --page,
  // the one), together, each in the larger of its two orientations: what
  // --verify holds of it as written and again as read back.
  std::uint64_t pagesBytes = 0;
};

}  // namespace cals_tool
