// The K_ operations of the module's class: argument checks, then the fax coder operations on all cores.
// SPDX-License-Identifier: MIT
#include "faxcoder/fax_coder.h"

#include <new>

#include "faxcoder/fax_ops.h"
#include "faxcoder/worker_pool.h"
#include "host/calling_thread_flag.h"
#include "host/last_fax_work_flag.h"

namespace Orbimatix::Kernel::FaxCoder {

namespace {
// Every tiled operation of the module uses all cores.
constexpr unsigned kAllCores = 0;

// Both saves call this once the operation has returned, whatever its status. A call refused by the
// argument checks, or one that ends in an exception, leaves *pSize as the caller set it; the
// bridge passes in a uint32 holding 0, so it then reports 0.
void ReportSize(std::uint32_t* pSize, std::uint32_t bytes) {
  if (pSize != nullptr) *pSize = bytes;
}

// On every way out of a save whose host said no more work follows.
class WorkersEndAfter {
 public:
  // The flag is read once, here, so the choice is fixed before the save starts.
  explicit WorkersEndAfter(std::uint32_t uFlags) : end_((uFlags & Codecs::kSaveFlagLastFaxWork) != 0) {}
  WorkersEndAfter(const WorkersEndAfter&) = delete;
  WorkersEndAfter& operator=(const WorkersEndAfter&) = delete;
  ~WorkersEndAfter() {
    // Without the flag the pooled workers stay parked for a later operation. A destructor is
    // implicitly noexcept, so an exception leaving this call would end the process.
    if (end_) EndParkedWorkers();
  }

 private:
  const bool end_;
};
}  // namespace

FaxCoderClass::~FaxCoderClass() = default;

// Each operation turns a working buffer that cannot be had into -1, as
// every codec answers it; any other exception passes to the caller.
std::int32_t FaxCoderClass::K_LoadRawFax(LOADDISPATCH* pDispatch, Stream* fd, LOADINFO* pLoadInfo, FILEINFO*,
                                         BitmapHandle* pBitmap, FILEREADCALLBACK* pFunction, std::int32_t,
                                         Object* lpUserData) {
  // The order matters: pDispatch is tested before pRedirects is read through it, and all of these
  // before the references below are formed.
  if (pDispatch == nullptr || pDispatch->pRedirects == nullptr || fd == nullptr || pLoadInfo == nullptr ||
      pBitmap == nullptr)
    return status::kWrongDispatch;
  try {
    return LoadRawFax(*pDispatch->pRedirects, fd, *pLoadInfo, *pBitmap, {pFunction, lpUserData});
  } catch (const std::bad_alloc&) {
    return status::kNoMemory;
  }
}

std::int32_t FaxCoderClass::K_LoadTiledFax(LOADDISPATCH* pDispatch, Stream* fd, LOADINFO* pLoadInfo,
                                           FAXTILEINFO* pTileInfo, FILEINFO*, BitmapHandle* pBitmap,
                                           FILEREADCALLBACK* pFunction, std::int32_t, Object* lpUserData,
                                           ByteArray* pNegCompression) {
  if (pDispatch == nullptr || pDispatch->pRedirects == nullptr || fd == nullptr || pLoadInfo == nullptr ||
      pBitmap == nullptr)
    return status::kWrongDispatch;
  // Tested after the records above, so a call lacking both the dispatch and the tile info gets
  // -20, not -407.
  if (pTileInfo == nullptr) return status::kFaxBadTileInfo;
  try {
    // pNegCompression stays a pointer because null is a valid value: then no tile is inverted.
    return LoadTiledFax(*pDispatch->pRedirects, fd, *pLoadInfo, *pTileInfo, pNegCompression, *pBitmap,
                        {pFunction, lpUserData}, kAllCores);
  } catch (const std::bad_alloc&) {
    return status::kNoMemory;
  }
}

std::int32_t FaxCoderClass::K_SaveRawFax(SAVEDISPATCH* pDispatch, Stream* fd, BitmapHandle* pBitmap, std::int32_t,
                                         std::int32_t, std::uint32_t uFlags, FILESAVECALLBACK* pFunction,
                                         Object* lpUserData, std::uint32_t* pSize, std::uint32_t, CREATEICONCALLBACK*,
                                         Object*) {
  if (pDispatch == nullptr || pDispatch->pRedirects == nullptr || fd == nullptr || pBitmap == nullptr)
    return status::kWrongDispatch;
  // Declared outside the try block, so its destructor also runs after the catch handler has chosen
  // -1. It comes after the argument check, so a call refused with -20 leaves the workers alone
  // even with the flag set.
  const WorkersEndAfter workers(uFlags);
  // User data of any other type, with the flag or without, is only the
  // progress hook's.
  const auto* stored = (uFlags & Codecs::kSaveFlagStoredG4) != 0
                           ? dynamic_cast<const Codecs::StoredG4Coding*>(lpUserData)
                           : nullptr;
  try {
    std::uint32_t written = 0;
    // A null `stored` means the bitmap is coded here. lpUserData goes to the hook in either case.
    // The thread count is 1 with the calling-thread flag, else 0, which SaveRawFax takes as one
    // per core, at most four.
    const Status result = SaveRawFax(*pDispatch->pRedirects, fd, *pBitmap, stored, {pFunction, lpUserData},
                                     (uFlags & Codecs::kSaveFlagCallingThread) != 0 ? 1 : kAllCores, &written);
    // Runs for failed saves too; `written` starts at 0, so a save that fails before setting it
    // reports 0.
    ReportSize(pSize, written);
    return result;
  } catch (const std::bad_alloc&) {
    return status::kNoMemory;
  }
}

std::int32_t FaxCoderClass::K_SaveTiledFax(SAVEDISPATCH* pDispatch, Stream* fd, BitmapHandle* pBitmap,
                                           FAXTILEINFO* pTileInfo, ByteArray* pNegCompression,
                                           std::uint32_t uDummyBytes, std::int32_t, std::int32_t, std::uint32_t uFlags,
                                           FILESAVECALLBACK* pFunction, Object* lpUserData, std::uint32_t* pSize,
                                           std::uint32_t) {
  if (pDispatch == nullptr || pDispatch->pRedirects == nullptr || fd == nullptr || pBitmap == nullptr)
    return status::kWrongDispatch;
  if (pTileInfo == nullptr) return status::kFaxBadTileInfo;
  // uFlags serves only this guard here: the calling-thread flag does not limit a tiled save.
  const WorkersEndAfter workers(uFlags);
  try {
    std::uint32_t written = 0;
    // The tile info is passed as a mutable reference because the save fills its sizes and, when
    // given, its offsets.
    const Status result = SaveTiledFax(*pDispatch->pRedirects, fd, *pBitmap, *pTileInfo, pNegCompression,
                                       uDummyBytes, {pFunction, lpUserData}, kAllCores, &written);
    ReportSize(pSize, written);
    return result;
  } catch (const std::bad_alloc&) {
    return status::kNoMemory;
  }
}

}  // namespace Orbimatix::Kernel::FaxCoder
