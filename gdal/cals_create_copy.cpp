// CreateCalsCopy: source checks, the band as a bitmap, one fltSave into a staged memory file, then the copy out.
// SPDX-License-Identifier: MIT
#include "gdal/cals_create_copy.h"

#include <cpl_string.h>

#include <cmath>
#include <exception>
#include <mutex>
#include <optional>

#include "gdal/driver_formats.h"
#include "gdal/header_metadata.h"
#include "gdal/source_pixels.h"
#include "gdal/staged_output.h"
#include "gdal/vsi_redirects.h"
#include "cals/cals_record_redirects.h"
#include "host/codec_client.h"
#include "host/orientation.h"
#include "host/status.h"

namespace cals_gdal {

// Settles format, resolution and orientation from the creation options and the source's metadata,
// and turns an unusable setting into an error before any bitmap is allocated. Pixels, resolution
// and orientation then travel in one BitmapHandle to the codec, which saves through a redirect
// table to a staging path. The destination is written only after the save status, the redirects'
// own failure and the cancel flag have been checked, and is then reopened to give the returned
// dataset.
const char* CreationOptionList() {
  // Static, because callers get a bare pointer into this string.
  static const std::string list = std::string(
    "<CreationOptionList>"
    "  <Option name='FORMAT' type='string-select' description='File format (default from the extension: .ct2 "
    "TYPE2, .g4t G4TILED, else TYPE1)'>"
    "    <Value>TYPE1</Value><Value>TYPE2</Value><Value>G4TILED</Value>"
    "  </Option>"
    "  <Option name='DPI' type='int' description='Resolution in dots per inch (default: the source&apos;s "
    "TIFFTAG_XRESOLUTION, else 200); CALS headers store the nearest of 200, 240, 300, 400, 600, 1200'/>") +
    RecordCreationOptions() + "</CreationOptionList>";
  return list.c_str();
}

namespace {

namespace K = Orbimatix::Kernel;

constexpr std::int32_t kDefaultDpi = 200;

// An explicit FORMAT wins in any letter case, and an unknown one is an error for the caller to
// report. An unknown extension is no error and falls through to TYPE1; "SCAN.G4T" is compared as
// "g4t".
std::optional<DriverFormat> ChosenFormat(const char* path, char** options) {
  if (const char* option = CSLFetchNameValue(options, "FORMAT"); option != nullptr)
    return FormatByOption(CPLString(option).toupper());
  const CPLString extension = CPLString(CPLGetExtension(path)).tolower();
  for (const DriverFormat& f : kDriverFormats)
    if (f.extension == extension.c_str()) return f;
  return FormatByOption("TYPE1");
}

// DPI option, else the source's resolution in pixels per inch (or per
// centimetre, unit 3), else 200. Zero when the option is not a number.
std::int32_t ChosenDpi(GDALDataset& source, char** options) {
  if (const char* dpi = CSLFetchNameValue(options, "DPI"); dpi != nullptr) {
    char* end = nullptr;
    const long value = strtol(dpi, &end, 10);
    // The end checks refuse an empty value and trailing text such as "300dpi". Numbers outside 1
    // to 65535 also give 0, which is free to mean failure because the range starts at 1.
    return end != dpi && *end == '\0' && value >= 1 && value <= 65535 ? static_cast<std::int32_t>(value) : 0;
  }
  const char* x = source.GetMetadataItem("TIFFTAG_XRESOLUTION");
  double perInch = x == nullptr ? 0 : CPLAtof(x);
  // Negated so that NaN takes the default too, along with zero, negative and non-numeric text.
  if (!(perInch > 0)) return kDefaultDpi;
  // atoi reads only the leading digits, so a unit written as "3 (pixels/cm)" counts. 118.11 per
  // centimetre becomes 299.9994 and rounds to 300.
  if (const char* unit = source.GetMetadataItem("TIFFTAG_RESOLUTIONUNIT"); unit != nullptr && atoi(unit) == 3)
    perInch *= 2.54;
  // Clamping comes before rounding so that a huge value cannot overflow the integer.
  return static_cast<std::int32_t>(std::lround(std::clamp(perInch, 1.0, 65535.0)));
}

// The ViewPerspective named by the source's PIXEL_PATH and LINE_PROGRESSION;
// 1 (upright) without them, nothing for a pair that names none.
std::optional<std::int32_t> ChosenViewPerspective(GDALDataset& source) {
  const char* pel = source.GetMetadataItem("PIXEL_PATH");
  const char* line = source.GetMetadataItem("LINE_PROGRESSION");
  if (pel == nullptr && line == nullptr) return 1;
  // Half a pair is refused rather than completed by a guess, and the type check keeps atoi below
  // from accepting a number with text after it.
  if (pel == nullptr || line == nullptr || CPLGetValueType(pel) != CPL_VALUE_INTEGER ||
      CPLGetValueType(line) != CPL_VALUE_INTEGER)
    return std::nullopt;
  for (std::int32_t v = 1; v <= 8; ++v)
    if (K::kRorientAngles[v - 1].pelPath == atoi(pel) && K::kRorientAngles[v - 1].lineProgression == atoi(line))
      return v;
  return std::nullopt;
}

// Returns null so that a caller can report and leave in one statement. The reason goes in as an
// argument, not as the format, so percent signs in it print as they are.
GDALDataset* Fail(const char* path, const std::string& why) {
  CPLError(CE_Failure, CPLE_AppDefined, "%s: %s: %s", kDriverName, path, why.c_str());
  return nullptr;
}

}  // namespace

GDALDataset* CreateCalsCopy(const char* path, GDALDataset* source, int /*strict*/, char** options,
                            GDALProgressFunc progress, void* progressData) {
  // The count is tested first, so band 1 is not touched in a source without bands; the message
  // below guards its type lookup the same way.
  if (source->GetRasterCount() != 1 || source->GetRasterBand(1)->GetRasterDataType() != GDT_Byte)
    return Fail(path, CPLSPrintf("the source must be one band of bilevel pixels (Byte, black and white); it has %d "
                                 "band(s) of %s",
                                 source->GetRasterCount(),
                                 source->GetRasterCount() > 0
                                     ? GDALGetDataTypeName(source->GetRasterBand(1)->GetRasterDataType())
                                     : "nothing"));
  const std::optional<DriverFormat> format = ChosenFormat(path, options);
  if (!format) return Fail(path, "FORMAT must be TYPE1, TYPE2 or G4TILED");
  const std::int32_t dpi = ChosenDpi(*source, options);
  if (dpi == 0) return Fail(path, "DPI must be a whole number from 1 to 65535");
  std::optional<std::int32_t> viewPerspective = ChosenViewPerspective(*source);
  if (!viewPerspective)
    return Fail(path, "the source's PIXEL_PATH and LINE_PROGRESSION name no CALS orientation");

  // Stays at its defaults for G4TILED, but is still passed to WithCalsRecords below.
  K::Codecs::CalsRecordValues records;
  if (format->hostFormat == K::formats::kBinaryG4) {
    if (OptionsSetRecords(options))
      CPLError(CE_Warning, CPLE_AppDefined, "%s: %s: the format has no header records; they are not written",
               kDriverName, path);
  } else {
    std::string invalid;
    records = RecordValuesForSave(*source, options, invalid);
    if (!invalid.empty()) return Fail(path, invalid);
  }

  GDALRasterBand& band = *source->GetRasterBand(1);
  const int width = band.GetXSize();
  const int height = band.GetYSize();
  if (format->hostFormat == K::formats::kBinaryG4) {
    // That format stores the width in whole bytes, which the codec fills
    // with white columns, and no orientation.
    if (const int storedWidth = (width + 7) / 8 * 8; storedWidth != width)
      CPLError(CE_Warning, CPLE_AppDefined, "%s: %s: widened from %d to %d pixels with white columns", kDriverName,
               path, width, storedWidth);
    if (*viewPerspective != 1)
      CPLError(CE_Warning, CPLE_AppDefined,
               "%s: %s: the format records no orientation; the lines are stored as given and read as upright",
               kDriverName, path);
    // Reset only after the warning above, which needs the source's value.
    viewPerspective = 1;
  }

  std::string why;
  const K::Codecs::CodecClient* codec = K::Codecs::CodecClient::Shared(why);
  if (codec == nullptr) return Fail(path, why);

  K::BitmapHandle bitmap;
  if (const K::Status allocated = bitmap.Allocate(width, height, 1); !K::Succeeded(allocated))
    return Fail(path, CPLSPrintf("no bitmap of %d x %d pixels: %s (status %d)", width, height,
                                 K::StatusMessage(allocated), allocated));
  // One figure serves both axes, since ChosenDpi looks at the source's X resolution alone.
  bitmap.XResolution = dpi;
  bitmap.YResolution = dpi;
  bitmap.ViewPerspective = *viewPerspective;
  if (std::string unread = ReadBilevel(band, BilevelMeaning(band), bitmap, progress, progressData); !unread.empty())
    return Fail(path, unread);

  // Reading the source was the first half of the work, coding is the second.
  // GDAL's progress functions are not meant for several threads, and a
  // cancel cannot stop the coder: it fails the copy once the coder is done.
  std::mutex progressMutex;
  // Once set it stays set, so a later progress call that returns true does not undo a cancel.
  bool cancelled = false;
  K::FILESAVECALLBACK onLines = [&](K::Object*, std::int32_t done, std::int32_t total) {
    std::lock_guard lock(progressMutex);
    // The product is formed in floating point before the division, so no fraction is lost: 128 of
    // 256 lines gives 0.75. A total of zero is skipped, as it would divide by zero.
    if (progress != nullptr && total > 0 && !progress(0.5 + 0.5 * done / total, nullptr, progressData))
      cancelled = true;
  };
  // Each return between here and Commit leaves `path` as it was.
  StagedOutput output(path);
  VsiRedirects redirects;
  K::Status status = K::status::kWriteFailed;
  try {
    K::Codecs::KernelCodecsRedirects table = K::Codecs::WithCalsRecords(redirects.Table(), records);
    status = codec->Save(output.StagingPath(), table, bitmap, format->hostFormat, &onLines);
  } catch (const std::exception& e) {
    // Exceptions derived from std::exception end here as a GDAL error, because callers of
    // CreateCopy expect null and not a throw.
    return Fail(path, CPLSPrintf("saving failed: %s", e.what()));
  }
  if (!K::Succeeded(status))
    return Fail(path, CPLSPrintf("saving failed: %s (status %d)", K::StatusMessage(status), status));
  // Checked apart from the status, so a failure the redirects recorded stops the copy even when
  // the codec reports success.
  if (const std::string failure = redirects.Failure(); !failure.empty()) return Fail(path, failure);
  // Must stay ahead of Commit, or a cancelled copy would replace an existing file.
  if (cancelled) return Fail(path, "cancelled");
  if (const std::string failure = output.Commit(); !failure.empty()) return Fail(path, failure);
  // The answer is ignored, as the file is already in place and a cancel comes too late.
  if (progress != nullptr) progress(1.0, nullptr, progressData);

  // Naming only this driver keeps GDAL's own CALS driver from taking a Type 1 result:
  // LeftToGdalsOwnDriver gives way only when that driver is allowed for the open. If the reopen
  // fails, null is returned although the file has been written.
  const char* const onlyThisDriver[] = {kDriverName, nullptr};
  return GDALDataset::FromHandle(GDALOpenEx(path, GDAL_OF_RASTER | GDAL_OF_VERBOSE_ERROR, onlyThisDriver, nullptr,
                                            nullptr));
}

}  // namespace cals_gdal
