// BilevelMeaning and ReadBilevel: source rows read in bands, checked and packed eight pixels to a byte.
// SPDX-License-Identifier: MIT
#include "gdal/source_pixels.h"

#include <cpl_string.h>

#include <algorithm>
#include <vector>

namespace cals_gdal {

// Turns a GDAL band into packed one-bit rows. BilevelMeaning first classifies all 256 byte values,
// from the colour table or else from the gray range; ReadBilevel then needs only a table lookup
// per pixel and stops at the first value that is neither black nor white.
std::array<Pel, 256> BilevelMeaning(GDALRasterBand& band) {
  std::array<Pel, 256> meaning;
  meaning.fill(Pel::Neither);
  if (const GDALColorTable* table = band.GetColorTable(); table != nullptr) {
    // A Byte pixel cannot index past 255, so longer tables are cut. Values beyond the end of a
    // shorter table stay Neither and are refused when a pixel uses them.
    const int entries = std::min(table->GetColorEntryCount(), 256);
    for (int v = 0; v < entries; ++v) {
      const GDALColorEntry* e = table->GetColorEntry(v);
      if (e->c1 == 0 && e->c2 == 0 && e->c3 == 0) meaning[v] = Pel::Black;
      if (e->c1 == 255 && e->c2 == 255 && e->c3 == 255) meaning[v] = Pel::White;
    }
    return meaning;
  }
  int white = 255;
  if (const char* nbits = band.GetMetadataItem("NBITS", "IMAGE_STRUCTURE"); nbits != nullptr) {
    const int bits = atoi(nbits);
    // NBITS=1 makes 1 white and NBITS=4 makes 15 white. Text that atoi reads as a number outside 1
    // to 8, or as 0, leaves white at 255.
    if (bits >= 1 && bits <= 8) white = (1 << bits) - 1;
  }
  meaning[0] = Pel::Black;
  meaning[white] = Pel::White;
  return meaning;
}

std::string ReadBilevel(GDALRasterBand& band, const std::array<Pel, 256>& meaning,
                        Orbimatix::Kernel::BitmapHandle& bitmap, GDALProgressFunc progress, void* progressData) {
  const int width = band.GetXSize();
  const int height = band.GetYSize();
  // Rows in bands of about 4 MiB of bytes, so a large page never needs its
  // whole byte-per-pixel copy at once.
  const int bandRows = std::max(1, std::min(height, (4 << 20) / std::max(1, width)));
  std::vector<GByte> values(static_cast<size_t>(width) * static_cast<size_t>(bandRows));
  for (int y0 = 0; y0 < height; y0 += bandRows) {
    const int rows = std::min(bandRows, height - y0);
    if (band.RasterIO(GF_Read, 0, y0, width, rows, values.data(), width, rows, GDT_Byte, 0, 0, nullptr) != CE_None)
      return CPLSPrintf("reading source rows %d to %d failed", y0, y0 + rows - 1);
    for (int row = 0; row < rows; ++row) {
      const GByte* in = values.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
      std::uint8_t* out = bitmap.Row(y0 + row);
      for (int x = 0; x < width; ++x) {
        const Pel pel = meaning[in[x]];
        if (pel == Pel::Neither)
          return std::string(CPLSPrintf("pixel (%d, %d) has the value %d, which is neither black nor white: the "
                                        "source must be one band of bilevel pixels",
                                        x, y0 + row, in[x])) +
                 (band.GetColorTable() != nullptr
                      ? ""
                      : " (a band without a colour table is gray, 0 black and its maximum white; a colour table "
                        "(white, black) makes 1 black)");
        // The leftmost pixel is the top bit: x = 10 sets 0x80 >> 2 = 0x20 in out[1]. Bits are set
        // and not cleared, so the bitmap must arrive zeroed for white pixels to be 0.
        if (pel == Pel::Black) out[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
      }
    }
    // Reading fills only the first half of the progress range, reaching 0.5 after the last band.
    if (progress != nullptr && !progress(static_cast<double>(y0 + rows) / height * 0.5, nullptr, progressData))
      return "cancelled";
  }
  return {};
}

}  // namespace cals_gdal
