// In-memory TIFF files through TIFFClientOpen, for libtiff's Group 4 coder.
// SPDX-License-Identifier: MIT
#include "faxcoder/g4/testing/tiff_g4.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace g4::testing {
namespace {

// A file in memory for TIFFClientOpen's callbacks: a growable buffer when
// writing, a view of the caller's bytes when reading.
struct MemFile {
  std::vector<std::uint8_t> bytes;
  // Non-null selects reading: Data() and Size() then use the view, and MemWrite refuses. The
  // viewed bytes stay the caller's and must outlive the TIFF handle.
  const std::uint8_t* view = nullptr;
  std::size_t viewSize = 0;
  toff_t pos = 0;

  const std::uint8_t* Data() const { return view ? view : bytes.data(); }
  std::size_t Size() const { return view ? viewSize : bytes.size(); }
};

tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemFile*>(h);
  // Tested first because the subtraction below is unsigned and would wrap for a position past the
  // end.
  if (f->pos >= f->Size()) return 0;
  const tmsize_t got = std::min<tmsize_t>(n, static_cast<tmsize_t>(f->Size() - f->pos));
  std::memcpy(buf, f->Data() + f->pos, static_cast<std::size_t>(got));
  f->pos += static_cast<toff_t>(got);
  return got;
}

// Writes at the current position, overwriting or growing the buffer. After a seek past the end,
// resize fills the gap with zeros: with 8 bytes held, pos 10 and n 4, the size becomes 14 and
// bytes 8 and 9 are 0.
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemFile*>(h);
  if (f->view) return 0;
  const std::size_t end = static_cast<std::size_t>(f->pos) + static_cast<std::size_t>(n);
  if (end > f->bytes.size()) f->bytes.resize(end);
  if (n > 0) std::memcpy(f->bytes.data() + f->pos, buf, static_cast<std::size_t>(n));  // an empty strip has no buffer
  f->pos = end;
  return n;
}

// No bounds are checked: a position past the end makes MemRead return 0 and MemWrite grow the
// buffer. toff_t is unsigned, so a negative offset arrives wrapped and the addition wraps it back:
// -4 from the end of 100 bytes gives 96.
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemFile*>(h);
  if (whence == SEEK_CUR) off += f->pos;
  if (whence == SEEK_END) off += f->Size();
  f->pos = off;
  return off;
}

// Nothing to release: the MemFile belongs to the caller, which still takes its bytes after
// TIFFClose.
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemFile*>(h)->Size(); }
// 0 reports that no mapping is available, so libtiff reads through MemRead instead.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

// The handle keeps a pointer to `f`, so `f` must stay in place until TIFFClose.
TIFF* Open(MemFile& f, const char* mode) {
  return TIFFClientOpen("memory", mode, &f, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
}

void SetG4Fields(TIFF* t, std::uint32_t width, std::uint32_t height) {
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // One strip holds the whole image, which is why the functions below use strip 0 alone.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
}

}  // namespace

std::vector<std::uint8_t> TiffWriteG4(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height) {
  MemFile f;
  TIFF* t = Open(f, "w");
  if (!t) throw std::runtime_error("TIFFClientOpen failed");
  SetG4Fields(t, width, height);
  // Rows are padded to whole bytes: 10 pixels by 3 lines take 2 * 3 = 6 bytes.
  const tmsize_t size = static_cast<tmsize_t>((std::size_t{width} + 7) / 8 * height);
  const bool ok = TIFFWriteEncodedStrip(t, 0, const_cast<std::uint8_t*>(pixels), size) >= 0;
  // Closing writes out the directory, so the bytes are complete only afterwards; it also comes
  // before the throw, so that a failure does not leak the handle.
  TIFFClose(t);
  if (!ok) throw std::runtime_error("TIFFWriteEncodedStrip failed");
  return std::move(f.bytes);
}

std::vector<std::uint8_t> TiffWrapG4(const std::vector<std::uint8_t>& coded, std::uint32_t width,
                                     std::uint32_t height) {
  MemFile f;
  TIFF* t = Open(f, "w");
  if (!t) throw std::runtime_error("TIFFClientOpen failed");
  SetG4Fields(t, width, height);
  // The raw call stores `coded` as the strip's data without running the encoder.
  const bool ok = TIFFWriteRawStrip(t, 0, const_cast<std::uint8_t*>(coded.data()),
                                    static_cast<tmsize_t>(coded.size())) >= 0;
  TIFFClose(t);
  if (!ok) throw std::runtime_error("TIFFWriteRawStrip failed");
  return std::move(f.bytes);
}

std::vector<std::uint8_t> TiffRawStrip(const std::vector<std::uint8_t>& tiff) {
  MemFile f;
  f.view = tiff.data();
  f.viewSize = tiff.size();
  TIFF* t = Open(f, "r");
  if (!t) throw std::runtime_error("TIFFClientOpen failed");
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(TIFFRawStripSize(t, 0)));
  const tmsize_t got = TIFFReadRawStrip(t, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
  TIFFClose(t);
  if (got < 0) throw std::runtime_error("TIFFReadRawStrip failed");
  // Cut to the bytes actually read.
  raw.resize(static_cast<std::size_t>(got));
  return raw;
}

bool TiffReadG4(const std::vector<std::uint8_t>& tiff, std::vector<std::uint8_t>& pixels) {
  MemFile f;
  f.view = tiff.data();
  f.viewSize = tiff.size();
  TIFF* t = Open(f, "r");
  if (!t) return false;
  // Sized only when it must be: repeated calls (a benchmark) time the decoding.
  const std::size_t size = static_cast<std::size_t>(TIFFStripSize(t));
  if (pixels.size() != size) pixels.assign(size, 0);
  const tmsize_t got = TIFFReadEncodedStrip(t, 0, pixels.data(), static_cast<tmsize_t>(size));
  TIFFClose(t);
  // An error (-1) or a short strip gives false; `pixels` may then be partly written.
  return got == static_cast<tmsize_t>(size);
}

}  // namespace g4::testing
