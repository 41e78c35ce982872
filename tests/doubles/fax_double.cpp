// A fax coder test double built as a real module: scripted by FaxDoubleControl, it records what it is given.
// SPDX-License-Identifier: MIT
#include <cstring>
#include <stdexcept>

#include "host/codec_locator.h"
#include "host/fax_coder_contract.h"
#include "host/module_api.h"
#include "host/tile_geometry.h"
#include "tests/doubles/fax_double_control.h"

#ifndef FAX_DOUBLE_RECORDS_VERSION
// Set only when the build has not already defined it, so the same source can also give a module
// whose records version differs from the host's.
#define FAX_DOUBLE_RECORDS_VERSION ::Orbimatix::Kernel::kRecordsVersion
#endif
#ifndef FAX_DOUBLE_CLASS_NAME
// Open to the build in the same way: another name here gives a module that loads but does not
// offer the class the host asks for.
#define FAX_DOUBLE_CLASS_NAME ::Orbimatix::Kernel::Codecs::kCodecClassName
#endif

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Runtime;
using namespace Orbimatix::Kernel::Codecs;
using cals_test::FaxDoubleControl;

// Counts constructions since the module was loaded. Destruction does not lower it, so a test must
// compare two readings instead of expecting a fixed value.
std::int32_t g_instances = 0;

// Holds no state of its own: the operations are free functions that keep their records in the
// test's control object, and an instance exists to be created and counted.
class FaxDouble : public Object {
 public:
  FaxDouble() { ++g_instances; }
};

FaxDoubleControl& ControlOf(Object* userData) {
  // The cast gives null both for a null pointer and for an object of another type, so one test
  // covers both and the call ends before anything is recorded.
  auto* control = dynamic_cast<FaxDoubleControl*>(userData);
  if (control == nullptr) throw std::runtime_error("fax double: no FaxDoubleControl as user data");
  return *control;
}

// Ends the operations, after they have recorded their arguments, so a test can still inspect a
// call that was scripted to throw.
std::int32_t Finish(FaxDoubleControl& c) {
  if (!c.throwMessage.empty()) throw std::runtime_error(c.throwMessage);
  return c.result;
}

// Copies the values because the record and its arrays belong to the caller. A null record leaves
// the control's tile fields from an earlier call unchanged.
void CopyTiles(FaxDoubleControl& c, const FAXTILEINFO* t) {
  if (t == nullptr) return;
  c.uTiles = t->uTiles;
  c.uWidth = t->uWidth;
  c.uHeight = t->uHeight;
  // A null array becomes the empty range from null to null, which clears the copy; otherwise the
  // array must hold at least uTiles entries.
  c.offsets.assign(t->pOffsets, t->pOffsets == nullptr ? t->pOffsets : t->pOffsets + t->uTiles);
  c.sizes.assign(t->pSizes, t->pSizes == nullptr ? t->pSizes : t->pSizes + t->uTiles);
}

std::int32_t LoadRawFax(LOADDISPATCH* d, Stream*, LOADINFO* info, FILEINFO*, BitmapHandle*, FILEREADCALLBACK*,
                        std::int32_t bits, Object* user) {
  // The argument wins over the dispatch record. Only the loads fall back to pUserData; the saves
  // need the control as their argument.
  FaxDoubleControl& c = ControlOf(user != nullptr ? user : d->pUserData);
  c.calls.push_back("K_LoadRawFax");
  // Written by hand to match this function's parameter list, as in the other three operations;
  // change both together.
  c.argCount = 8;
  if (info != nullptr) c.loadInfo = *info;
  c.nBitsPerPixel = bits;
  return Finish(c);
}

std::int32_t LoadTiledFax(LOADDISPATCH* d, Stream*, LOADINFO* info, FAXTILEINFO* tiles, FILEINFO*, BitmapHandle*,
                          FILEREADCALLBACK*, std::int32_t bits, Object* user, ByteArray* neg) {
  FaxDoubleControl& c = ControlOf(user != nullptr ? user : d->pUserData);
  c.calls.push_back("K_LoadTiledFax");
  c.argCount = 10;
  if (info != nullptr) c.loadInfo = *info;
  CopyTiles(c, tiles);
  c.negCompressionGiven = neg != nullptr;
  // Without an array the previous copy stays, so negCompressionGiven has to be read first.
  if (neg != nullptr) c.negCompression = *neg;
  c.nBitsPerPixel = bits;
  return Finish(c);
}

std::int32_t SaveRawFax(SAVEDISPATCH* d, Stream* fd, BitmapHandle* bitmap, std::int32_t bits, std::int32_t format,
                        std::uint32_t flags, FILESAVECALLBACK*, Object* user, std::uint32_t* pSize,
                        std::uint32_t engFlags, CREATEICONCALLBACK*, Object*) {
  FaxDoubleControl& c = ControlOf(user);
  c.calls.push_back("K_SaveRawFax");
  c.argCount = 12;
  c.nBitsPerPixel = bits;
  c.nFormat = format;
  c.uFlags = flags;
  c.uEngFlags = engFlags;
  c.viewPerspectiveDuringCall = bitmap != nullptr ? bitmap->ViewPerspective : 0;
  // A seek by 0 from the current position only asks where the stream stands; it has to come before
  // the write below moves it.
  c.streamPositionAtCall = d->pRedirects->Seek(fd, 0, kSeekCurrent);
  c.pSizeGiven = pSize != nullptr;
  if (pSize != nullptr) *pSize = c.reportSize;
  // The image bytes go out even when the script then throws or returns an error; the tiled save
  // stops before writing in that case.
  if (!c.tileSizes.empty()) {
    std::vector<std::uint8_t> data(c.tileSizes[0], c.fill);
    d->pRedirects->Write(fd, data.data(), static_cast<std::int32_t>(data.size()));
  }
  return Finish(c);
}

std::int32_t SaveTiledFax(SAVEDISPATCH* d, Stream* fd, BitmapHandle* bitmap, FAXTILEINFO* tiles, ByteArray* neg,
                          std::uint32_t dummy, std::int32_t bits, std::int32_t format, std::uint32_t flags,
                          FILESAVECALLBACK*, Object* user, std::uint32_t* pSize, std::uint32_t engFlags) {
  FaxDoubleControl& c = ControlOf(user);
  c.calls.push_back("K_SaveTiledFax");
  c.argCount = 13;
  c.nBitsPerPixel = bits;
  c.nFormat = format;
  c.uFlags = flags;
  c.uEngFlags = engFlags;
  c.uDummyBytes = dummy;
  c.viewPerspectiveDuringCall = bitmap != nullptr ? bitmap->ViewPerspective : 0;
  c.streamPositionAtCall = d->pRedirects->Seek(fd, 0, kSeekCurrent);
  c.pSizeGiven = pSize != nullptr;
  c.negCompressionGiven = neg != nullptr;
  // The scripted value is reported, not a sum of the bytes written, and it is stored even if the
  // call then fails.
  if (pSize != nullptr) *pSize = c.reportSize;
  // A scripted failure leaves the stream and the caller's tile arrays untouched, and the control
  // keeps its earlier tile copies.
  if (!c.throwMessage.empty() || c.result < 1) return Finish(c);
  // The tile count the caller set, or the one the bitmap's size gives.
  std::uint32_t count = tiles->uTiles;
  if (count == 0 && bitmap != nullptr)
    count = static_cast<std::uint32_t>(TileGeometryFor(bitmap->Width, bitmap->Height).Tiles());
  // Example: with the stream at 100, dummy 6 and tileSizes {10, 20}, the first gap fills 100 to
  // 105 and its data 106 to 115, the second gap 116 to 121; the offsets become 106 and 122, the
  // sizes 10 and 20.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t size = i < c.tileSizes.size() ? c.tileSizes[i] : 0;
    std::vector<std::uint8_t> gap(dummy, 0xEE);
    if (dummy != 0) d->pRedirects->Write(fd, gap.data(), static_cast<std::int32_t>(gap.size()));
    // Read after the gap is written, so the offset points at the tile's data and not at the dummy
    // bytes. A tile of size 0 still gets its gap and an offset.
    const std::int64_t at = d->pRedirects->Seek(fd, 0, kSeekCurrent);
    std::vector<std::uint8_t> data(size, c.fill);
    if (size != 0) d->pRedirects->Write(fd, data.data(), static_cast<std::int32_t>(size));
    if (tiles->pOffsets != nullptr) tiles->pOffsets[i] = static_cast<std::uint32_t>(at);
    if (tiles->pSizes != nullptr) tiles->pSizes[i] = size;
  }
  // Indexes beyond the array are ignored, and entries not listed keep the value the caller gave
  // them.
  if (neg != nullptr)
    for (std::uint32_t t : c.negativeTiles)
      if (t < neg->size()) (*neg)[t] = 1;
  // Copied only now, so that the control shows the arrays as this save filled them.
  CopyTiles(c, tiles);
  if (neg != nullptr) c.negCompression = *neg;
  return Finish(c);
}

// Invoked through an instance like the other methods, so asking for the count adds one to it
// first.
std::int32_t Instances() { return g_instances; }

constexpr MethodDescriptor kMethods[] = {
    FaxMethod<K_LoadRawFaxSignature, &LoadRawFax>(),
    FaxMethod<K_LoadTiledFaxSignature, &LoadTiledFax>(),
    FaxMethod<K_SaveRawFaxSignature, &SaveRawFax>(),
    FaxMethod<K_SaveTiledFaxSignature, &SaveTiledFax>(),
    {"Instances", &Thunk<&Instances>::Call},
};
// The descriptors point into one another's arrays, so these stay at namespace scope, where they
// live as long as the module is loaded.
constexpr ClassDescriptor kClasses[] = {
    {FAX_DOUBLE_CLASS_NAME, &CreateObject<FaxDouble>, &DestroyObject<FaxDouble>, kMethods, std::size(kMethods)},
};
constexpr ModuleDescriptor kModule = {FAX_DOUBLE_RECORDS_VERSION, "Fax coder test double", kClasses,
                                      std::size(kClasses)};
}  // namespace

ORB_DEFINE_MODULE(kModule)
