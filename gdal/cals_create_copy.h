// The write side of the driver: CreateCopy of one bilevel band to CALS Type 1, Type 2 or the binary-header G4 raster.
// SPDX-License-Identifier: MIT
#pragma once

#include <gdal_priv.h>

namespace cals_gdal {

// Creation options: FORMAT (TYPE1, TYPE2, G4TILED; by default from the
// extension: .ct2 TYPE2, .g4t G4TILED, anything else TYPE1), DPI (else
// the source's TIFFTAG_XRESOLUTION, else 200), and for the CALS formats the
// seven header records SRCDOCID ... NOTES (else the source's items of those
// names, as a CALS source gives them). The orientation comes from
// the source's PIXEL_PATH and LINE_PROGRESSION; the lines are written as
// given. The file is saved in memory and then written to `path` in one
// sequential pass (StagedOutput): a failed copy leaves no file behind, and
// an existing file is replaced only once the new one is complete in memory.
GDALDataset* CreateCalsCopy(const char* path, GDALDataset* source, int strict, char** options,
                            GDALProgressFunc progress, void* progressData);

// The XML of the creation options, for the driver's metadata.
const char* CreationOptionList();

}  // namespace cals_gdal
