// A stand-in fax coder module for the tool's tests: rows stored uncompressed, so the whole path runs without G4.
// SPDX-License-Identifier: MIT
//
// Layout after the CALS header: "RAWFAX1\n", width and height as uint32
// (host order), then the rows of (width + 7) / 8 bytes. Only the untiled
// operations exist; the tiled formats are not this stand-in's business.
#include <cstring>
#include <vector>

#include "host/codec_locator.h"
#include "host/fax_coder_contract.h"
#include "host/module_api.h"
#include "host/orientation.h"
#include "host/records.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Runtime;
using namespace Orbimatix::Kernel::Codecs;

constexpr char kMagic[8] = {'R', 'A', 'W', 'F', 'A', 'X', '1', '\n'};
#ifdef RAW_FAX_LOSES_LAST_ROW
constexpr bool kLosesLastRow = true;
#else
constexpr bool kLosesLastRow = false;
#endif

class RawFax : public Object {};

std::int32_t LoadRawFax(LOADDISPATCH* d, Stream* fd, LOADINFO* info, FILEINFO*, BitmapHandle* bitmap,
                        FILEREADCALLBACK*, std::int32_t, Object*) {
  auto& r = *d->pRedirects;
  if (r.Seek(fd, info->Offset, kSeekBegin) != info->Offset) return status::kReadFailed;
  char magic[8];
  std::uint32_t size[2];
  if (r.Read(fd, magic, 8) != 8 || std::memcmp(magic, kMagic, 8) != 0) return status::kG4InvalidCode;
  if (r.Read(fd, size, 8) != 8) return status::kReadFailed;
  if (size[0] != static_cast<std::uint32_t>(info->Width) || size[1] != static_cast<std::uint32_t>(info->Height))
    return status::kFaxBadTileInfo;
  const Status st = bitmap->Allocate(info->Width, info->Height, 1);
  if (st != status::kSuccess) return st;
  const auto rowBytes = static_cast<std::int32_t>((info->Width + 7) / 8);
  for (std::int32_t y = 0; y < info->Height; ++y)
    if (r.Read(fd, bitmap->Row(y), rowBytes) != static_cast<std::uint32_t>(rowBytes)) return status::kG4Truncated;
  bitmap->XResolution = info->XResolution;
  bitmap->YResolution = info->YResolution > 0 ? info->YResolution : info->XResolution;
  bitmap->ViewPerspective = ViewPerspectiveFromFlags(info->Flags);
  return 1;
}

std::int32_t SaveRawFax(SAVEDISPATCH* d, Stream* fd, BitmapHandle* bitmap, std::int32_t, std::int32_t, std::uint32_t,
                        FILESAVECALLBACK*, Object*, std::uint32_t*, std::uint32_t, CREATEICONCALLBACK*, Object*) {
  auto& r = *d->pRedirects;
  const std::uint32_t size[2] = {static_cast<std::uint32_t>(bitmap->Width), static_cast<std::uint32_t>(bitmap->Height)};
  if (r.Write(fd, kMagic, 8) != 8 || r.Write(fd, size, 8) != 8) return status::kWriteFailed;
  const auto rowBytes = static_cast<std::int32_t>((bitmap->Width + 7) / 8);
  const std::vector<std::uint8_t> white(static_cast<std::size_t>(rowBytes), 0);
  for (std::int32_t y = 0; y < bitmap->Height; ++y) {
    // The lossy build writes its last row white and still reports success,
    // as a faulty coder would: what --verify is there to catch.
    const bool lose = kLosesLastRow && y == bitmap->Height - 1;
    if (r.Write(fd, lose ? white.data() : bitmap->Row(y), rowBytes) != static_cast<std::uint32_t>(rowBytes))
      return status::kWriteFailed;
  }
  return 1;
}

constexpr MethodDescriptor kMethods[] = {
    FaxMethod<K_LoadRawFaxSignature, &LoadRawFax>(),
    FaxMethod<K_SaveRawFaxSignature, &SaveRawFax>(),
};
constexpr ClassDescriptor kClasses[] = {
    {kCodecClassName, &CreateObject<RawFax>, &DestroyObject<RawFax>, kMethods, std::size(kMethods)},
};
constexpr ModuleDescriptor kModule = {kRecordsVersion, "Raw fax stand-in for tool tests", kClasses,
                                      std::size(kClasses)};
}  // namespace

ORB_DEFINE_MODULE(kModule)
