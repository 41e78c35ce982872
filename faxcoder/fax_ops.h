// The fax coder's four operations on host types: raw and tiled G4 loads into, and saves from, a 1-bit bitmap.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/status.h"
#include "host/stored_g4_coding.h"

namespace Orbimatix::Kernel::FaxCoder {

// Progress hook and its user data: called on the calling thread with
// (userData, linesDone, linesTotal). `callback` may be null.
struct ProgressHook {
  const FILEREADCALLBACK* callback = nullptr;
  Object* userData = nullptr;
};

// `threads` for the tiled operations: how many threads code tiles, the
// calling thread among them; 0 means one per core. The result does not
// depend on it.

// Reads the G4 data from info.Offset to the end of the stream, allocates
// `bitmap` as Width x Height at 1 bit per pixel (the host's memory limit
// applies) and decodes the lines into it in stored order. The bitmap takes
// the resolutions (YResolution 0 means XResolution) and the ViewPerspective
// that info.Flags stands for. Bad data gives -401..-405 with the lines
// decoded before the fault kept. A progress.userData that is a
// G4CodingExtent learns where the lines, or the EOFB after them, ended.
Status LoadRawFax(KernelCodecsRedirects& io, Stream* fd, const LOADINFO& info, BitmapHandle& bitmap,
                  ProgressHook progress);

// Decodes 512 x 512 tiles, numbered row by row from the top left, into a
// bitmap allocated as for LoadRawFax. Tile i is tiles.pSizes[i] bytes at
// info.Offset + tiles.pOffsets[i]; size 0 is a white tile, whatever its
// offset or negative byte. Where `negative` is given (one byte per tile,
// at least uTiles), a tile whose byte is 1 is inverted after decoding,
// within the image only. Every tile is decoded; the lowest-numbered
// failing tile decides the status (-406 for data beyond the end of the
// stream, -407 for a directory that does not fit the image).
Status LoadTiledFax(KernelCodecsRedirects& io, Stream* fd, const LOADINFO& info, const FAXTILEINFO& tiles,
                    const ByteArray* negative, BitmapHandle& bitmap, ProgressHook progress, unsigned threads);

// Codes the bitmap's lines in stored order as one G4 image with EOFB and
// writes it from the stream's current position. Where `stored` (may be
// null) is of the bitmap's Width and Height and holds bytes, those bytes are
// written as they are instead, the host's word that they code these lines
// (host/stored_g4_coding.h); the hook then hears of all lines at once. A
// record of any other size is not taken. `bytesWritten` (may be null) gets
// the coded length. A page large enough is coded in bands of lines on up to
// `threads` threads (0: one per core), at most four, the calling thread
// among them, with the same bytes as on one; the hook is called on the
// calling thread, in line order. -303 / -302 for a bitmap without 1-bit
// pixels, -5 for a short write.
Status SaveRawFax(KernelCodecsRedirects& io, Stream* fd, const BitmapHandle& bitmap,
                  const Codecs::StoredG4Coding* stored, ProgressHook progress, unsigned threads,
                  std::uint32_t* bytesWritten);

// Codes the bitmap as 512 x 512 tiles (edge tiles padded with white) and
// writes them in tile order from the stream's current position, each after
// `dummyBytes` zero bytes. Fills tiles.pSizes and, when given,
// tiles.pOffsets (absolute stream positions of each tile's data: the
// position Seek(0, current) gives at the start plus the bytes written
// since; -17 when one passes 2^32 - 1).
// tiles.uTiles 0 means the count the bitmap gives; any other value must be
// that count (-407). Where `negative` is given, each tile is also coded
// inverted and its byte is set to 1 exactly where that coding is shorter
// (and kept), else 0. `bytesWritten` (may be null) gets all bytes written.
Status SaveTiledFax(KernelCodecsRedirects& io, Stream* fd, const BitmapHandle& bitmap, FAXTILEINFO& tiles,
                    ByteArray* negative, std::uint32_t dummyBytes, ProgressHook progress, unsigned threads,
                    std::uint32_t* bytesWritten);

}  // namespace Orbimatix::Kernel::FaxCoder
