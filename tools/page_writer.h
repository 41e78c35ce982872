// What the writers of the file-kind table take: pages laid out for the target, added one by one to an open output.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cals/cals_header_records.h"
#include "host/bitmap.h"
#include "tools/codec_module.h"
#include "tools/pending_output.h"
#include "tools/source_image.h"

namespace cals_tool {

struct FileKindRow;

struct LaidOutPage {
  Orbimatix::Kernel::BitmapHandle& bitmap;  // laid out by the row's orientation rule
  int viewPerspective;                      // how `bitmap`'s rows are stored (1 once turned upright)
  int tiffOrientation;                      // the Orientation tag for the stored rows (1 when upright)
  const std::vector<std::uint8_t>& storedG4;  // the source's G4 coding of exactly these rows, or empty
  const Orbimatix::Kernel::Codecs::CalsRecordValues& records;  // header records to carry
  std::vector<std::string>& notes;  // the writer adds "note: ..." lines on what it could not write as given
};

// An output being written: pages in order, then Finish(); the caller then
// commits the pending output. A kind that holds one image gets one page.
class PageWriter {
 public:
  virtual ~PageWriter() = default;
  virtual void Add(LaidOutPage& page) = 0;
  virtual void Finish() {}
};

struct OpenRequest {
  const FileKindRow& kind;  // the row being written
  const CodecModule& codec;
  const ConvertOptions& options;
  PendingOutput& out;
  const std::string& path;  // the final name, for messages
};

}  // namespace cals_tool
