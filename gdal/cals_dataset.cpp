// CalsDataset and CalsRasterBand: identify and describe through the codec's fltInfo, pixels through one fltLoad.
// SPDX-License-Identifier: MIT
#include "gdal/cals_dataset.h"

#include <cpl_string.h>

#include <exception>
#include <mutex>

#include "gdal/bit_unpack.h"
#include "gdal/driver_formats.h"
#include "gdal/header_metadata.h"
#include "gdal/vsi_redirects.h"
#include "gdal/vsi_stream.h"
#include "host/codec_client.h"
#include "host/orientation.h"
#include "host/status.h"

namespace cals_gdal {

namespace {

// The codec's identify on GDAL's open-info handle; false for a file the
// codec does not take (or when the codec is missing, said once per process).
bool IdentifyWithCodec(GDALOpenInfo* openInfo, K::FILEINFO& info) {
  if (openInfo->fpL == nullptr) return false;
  std::string why;
  const K::Codecs::CodecClient* codec = K::Codecs::CodecClient::Shared(why);
  if (codec == nullptr) {
    static std::once_flag warned;
    std::call_once(warned, [&] { CPLError(CE_Warning, CPLE_AppDefined, "%s: %s", kDriverName, why.c_str()); });
    return false;
  }
  VsiRedirects redirects;
  auto stream = VsiStream::Borrow(openInfo->fpL);
  K::Status status = K::status::kNotThisFormat;
  try {
    status = codec->Info(*stream, redirects.Table(), info);
  } catch (const std::exception& e) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: identifying %s failed: %s", kDriverName, openInfo->pszFilename,
             e.what());
    status = K::status::kNotThisFormat;
  }
  VSIFSeekL(openInfo->fpL, 0, SEEK_SET);
  return K::Succeeded(status) && FormatByHostId(info.Format).has_value();
}

// GDAL's own CALS driver reads Type 1 files and stays their first choice:
// this driver takes a Type 1 file only where that one is absent, not allowed
// for this open (gdalinfo -if CALSG4), or does not identify the file (it
// refuses some headers the codec reads, such as "dtype" for "rtype").
bool LeftToGdalsOwnDriver(GDALOpenInfo* openInfo, const K::FILEINFO& info) {
  constexpr char kGdalsOwn[] = "CALS";
  if (info.Format != K::formats::kCalsType1) return false;
  auto* theirs = static_cast<GDALDriver*>(GDALGetDriverByName(kGdalsOwn));
  if (theirs == nullptr) return false;
  if (openInfo->papszAllowedDrivers != nullptr &&
      CSLFindString(const_cast<char**>(openInfo->papszAllowedDrivers), kGdalsOwn) < 0)
    return false;
  if (theirs->pfnIdentify == nullptr) return true;
  const int identified = theirs->pfnIdentify(openInfo);
  if (openInfo->fpL != nullptr) VSIFSeekL(openInfo->fpL, 0, SEEK_SET);
  return identified != FALSE;  // TRUE, or "cannot tell" (-1)
}

}  // namespace

int CalsDataset::Identify(GDALOpenInfo* openInfo) {
  K::FILEINFO info;
  return IdentifyWithCodec(openInfo, info) && !LeftToGdalsOwnDriver(openInfo, info) ? TRUE : FALSE;
}

GDALDataset* CalsDataset::Open(GDALOpenInfo* openInfo) {
  K::FILEINFO info;
  if (!IdentifyWithCodec(openInfo, info) || LeftToGdalsOwnDriver(openInfo, info)) return nullptr;
  if (openInfo->eAccess == GA_Update) {
    CPLError(CE_Failure, CPLE_NotSupported, "%s: files are read only; write a new one with CreateCopy",
             kDriverName);
    return nullptr;
  }
  if (info.Width < 1 || info.Height < 1) {
    CPLError(CE_Failure, CPLE_OpenFailed, "%s: %s states an image of %d x %d pixels", kDriverName,
             openInfo->pszFilename, info.Width, info.Height);
    return nullptr;
  }
  auto dataset = std::unique_ptr<CalsDataset>(new CalsDataset(openInfo->pszFilename, info));
  dataset->DescribeFile(openInfo);
  return dataset.release();
}

CalsDataset::CalsDataset(std::string path, const K::FILEINFO& info) : path_(std::move(path)), info_(info) {
  nRasterXSize = info.Width;
  nRasterYSize = info.Height;
  // The tiled formats are coded in 512 x 512 tiles; Type 1 is one stream
  // of lines, given a line at a time.
  const bool tiled = info.Format != K::formats::kCalsType1;
  SetBand(1, new CalsRasterBand(this, tiled ? 512 : nRasterXSize, tiled ? 512 : 1));
}

void CalsDataset::DescribeFile(GDALOpenInfo* openInfo) {
  SetMetadataItem("CALS_FORMAT", std::string(FormatByHostId(info_.Format)->option).c_str());
  SetMetadataItem("COMPRESSION", "CCITTFAX4", "IMAGE_STRUCTURE");
  if (info_.XResolution > 0 && info_.YResolution > 0) {
    SetMetadataItem("TIFFTAG_XRESOLUTION", CPLSPrintf("%d", info_.XResolution));
    SetMetadataItem("TIFFTAG_YRESOLUTION", CPLSPrintf("%d", info_.YResolution));
    SetMetadataItem("TIFFTAG_RESOLUTIONUNIT", "2 (pixels/inch)");
  }
  // Lines stay as stored; the orientation is said as GDAL's CALS driver
  // says it, and only when the lines are not upright already.
  if (info_.ViewPerspective >= 2 && info_.ViewPerspective <= 8) {
    const K::RorientAngles& angles = K::kRorientAngles[info_.ViewPerspective - 1];
    SetMetadataItem("PIXEL_PATH", CPLSPrintf("%d", angles.pelPath));
    SetMetadataItem("LINE_PROGRESSION", CPLSPrintf("%d", angles.lineProgression));
  }
  if (info_.Format == K::formats::kCalsType1 || info_.Format == K::formats::kCalsType2) {
    VsiRedirects redirects;
    auto stream = VsiStream::Borrow(openInfo->fpL);
    DescribeHeaderRecords(*this, redirects.Table(), stream.get());
    VSIFSeekL(openInfo->fpL, 0, SEEK_SET);
  }
  SetDescription(openInfo->pszFilename);
  TryLoadXML(openInfo->GetSiblingFiles());
  oOvManager.Initialize(this, openInfo->pszFilename, openInfo->GetSiblingFiles());
}

const K::BitmapHandle* CalsDataset::Pixels() {
  if (!loadTried_) {
    loadTried_ = true;
    loadFailure_ = Load();
  }
  // A failed load is not retried, but every read that needs it says why.
  if (!loadFailure_.empty()) CPLError(CE_Failure, CPLE_FileIO, "%s: %s", kDriverName, loadFailure_.c_str());
  return bitmap_.get();
}

std::string CalsDataset::Load() {
  std::string why;
  const K::Codecs::CodecClient* codec = K::Codecs::CodecClient::Shared(why);
  if (codec == nullptr) return why;
  auto bitmap = std::make_unique<K::BitmapHandle>();
  K::FILEINFO loaded;
  VsiRedirects redirects;
  K::Status status = K::status::kReadFailed;
  try {
    status = codec->Load(path_, redirects.Table(), *bitmap, loaded);
  } catch (const std::exception& e) {
    return CPLSPrintf("loading %s failed: %s", path_.c_str(), e.what());
  }
  if (!K::Succeeded(status))
    return CPLSPrintf("%s could not be decoded: %s (status %d)", path_.c_str(), K::StatusMessage(status), status);
  if (!bitmap->HasPixels() || bitmap->BitsPerPixel != 1 || bitmap->Width != nRasterXSize ||
      bitmap->Height != nRasterYSize)
    return CPLSPrintf("%s decoded as %d x %d pixels, but its header states %d x %d", path_.c_str(), bitmap->Width,
                      bitmap->Height, nRasterXSize, nRasterYSize);
  bitmap_ = std::move(bitmap);
  return {};
}

CalsRasterBand::CalsRasterBand(CalsDataset* dataset, int blockWidth, int blockHeight) {
  poDS = dataset;
  nBand = 1;
  eDataType = GDT_Byte;
  nBlockXSize = blockWidth;
  nBlockYSize = blockHeight;
  SetMetadataItem("NBITS", "1", "IMAGE_STRUCTURE");
  const GDALColorEntry white = {255, 255, 255, 255};
  const GDALColorEntry black = {0, 0, 0, 255};
  colors_.SetColorEntry(0, &white);
  colors_.SetColorEntry(1, &black);
}

CPLErr CalsRasterBand::IReadBlock(int blockX, int blockY, void* image) {
  const K::BitmapHandle* bitmap = static_cast<CalsDataset*>(poDS)->Pixels();
  if (bitmap == nullptr) return CE_Failure;
  auto* out = static_cast<GByte*>(image);
  const int x0 = blockX * nBlockXSize;
  const int y0 = blockY * nBlockYSize;
  const int columns = std::min(nBlockXSize, nRasterXSize - x0);
  const int rows = std::min(nBlockYSize, nRasterYSize - y0);
  // Edge blocks are whole blocks to GDAL: the part outside the image is white.
  if (columns < nBlockXSize || rows < nBlockYSize)
    memset(out, 0, static_cast<size_t>(nBlockXSize) * static_cast<size_t>(nBlockYSize));
  for (int row = 0; row < rows; ++row)
    UnpackBits(bitmap->Row(y0 + row), x0, columns, out + static_cast<size_t>(row) * static_cast<size_t>(nBlockXSize),
               1);
  return CE_None;
}

CPLErr CalsRasterBand::IRasterIO(GDALRWFlag direction, int x, int y, int width, int height, void* data,
                                 int bufferWidth, int bufferHeight, GDALDataType type, GSpacing pixelSpacing,
                                 GSpacing lineSpacing, GDALRasterIOExtraArg* extra) {
  // Full-resolution Byte reads come straight from the decoded bits, past
  // GDAL's block cache; everything else (resampling, other types, overviews)
  // goes the usual way through IReadBlock.
  if (direction != GF_Read || type != GDT_Byte || bufferWidth != width || bufferHeight != height)
    return GDALPamRasterBand::IRasterIO(direction, x, y, width, height, data, bufferWidth, bufferHeight, type,
                                        pixelSpacing, lineSpacing, extra);
  const K::BitmapHandle* bitmap = static_cast<CalsDataset*>(poDS)->Pixels();
  if (bitmap == nullptr) return CE_Failure;
  auto* out = static_cast<GByte*>(data);
  for (int row = 0; row < height; ++row)
    UnpackBits(bitmap->Row(y + row), x, width, out + row * lineSpacing, pixelSpacing);
  return CE_None;
}

}  // namespace cals_gdal
