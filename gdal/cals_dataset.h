// The driver's read side: one bilevel band over a CALS or G4 raster file, decoded by the codec on first access.
// SPDX-License-Identifier: MIT
#pragma once

#include <gdal_pam.h>

#include <memory>
#include <string>

#include "host/bitmap.h"
#include "host/records.h"

namespace cals_gdal {

namespace K = Orbimatix::Kernel;

class CalsDataset final : public GDALPamDataset {
 public:
  // TRUE when the codec's identify accepts the file behind the open-info handle.
  static int Identify(GDALOpenInfo* openInfo);
  // Null (with a CPLError for anything but "not this format") when the file
  // cannot be described; no pixel is decoded yet.
  static GDALDataset* Open(GDALOpenInfo* openInfo);

  // The decoded image in stored line order, 1 bit per pixel, 1 black; the
  // whole file is loaded by the codec on the first call. Null after a
  // failed load, which is not retried but reported by CPLError each time.
  const K::BitmapHandle* Pixels();

 private:
  CalsDataset(std::string path, const K::FILEINFO& info);
  void DescribeFile(GDALOpenInfo* openInfo);
  // fltLoad of the whole file into bitmap_; empty, or why it failed.
  std::string Load();

  std::string path_;
  K::FILEINFO info_;
  std::unique_ptr<K::BitmapHandle> bitmap_;
  bool loadTried_ = false;
  std::string loadFailure_;
};

class CalsRasterBand final : public GDALPamRasterBand {
 public:
  CalsRasterBand(CalsDataset* dataset, int blockWidth, int blockHeight);
  CPLErr IReadBlock(int blockX, int blockY, void* image) override;
  CPLErr IRasterIO(GDALRWFlag direction, int x, int y, int width, int height, void* data, int bufferWidth,
                   int bufferHeight, GDALDataType type, GSpacing pixelSpacing, GSpacing lineSpacing,
                   GDALRasterIOExtraArg* extra) override;
  GDALColorInterp GetColorInterpretation() override { return GCI_PaletteIndex; }
  GDALColorTable* GetColorTable() override { return &colors_; }

 private:
  GDALColorTable colors_;
};

}  // namespace cals_gdal
