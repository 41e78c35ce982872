// Telling the three formats apart at the start of a stream: the 41-byte probe, then the CALS text header.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "binary_g4/binary_g4_header.h"
#include "cals/cals_header_reader.h"
#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// What the probe found. description.Format, the host format id, says which
// of the other fields hold it.
struct ProbedFile {
  // What identify reports, but for the compression text, bit depth, order
  // and size.
  FILEINFO description;
  // Format 129: the header block, decoded.
  BinaryG4Header binaryHeader{};
  // Formats 50 and 130: what the CALS header (or the document profile of a
  // bare Type 2 file) gave, and its raster type. A header without rtype or
  // dtype record is read as Type 1, the format's default.
  LOADINFO loadInfo;
  std::int32_t rasterType = kRasterType1;
};

// Reads 41 bytes from where the stream stands and offers them to
// ValidateBinaryG4Header; when it refuses them, ReadCalsHeader reads the
// stream from offset 0. Returns 1, -7 for a short probe, or ReadCalsHeader's
// failure; the stream is left where the reader that accepted it stopped.
Status ProbeFormat(KernelCodecsRedirects& redirects, Stream* stream, ProbedFile& found);

}  // namespace Orbimatix::Kernel::Codecs
