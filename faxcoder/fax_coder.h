// The fax coder module's class "Orbimatix.Kernel.Codecs.Codec": the four K_ operations the CALS codec's bridge invokes.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace Orbimatix::Kernel::FaxCoder {

// Holds no data; every operation is static and keeps nothing between calls.
// The argument lists are the bridge's. All file access goes through
// pDispatch->pRedirects on `fd`.
//
// What the coder makes of the arguments that carry no image data:
// - pFileInfo: not read or written (the codec fills it at identify).
// - nBitsPerPixel: not used; loads always make 1-bit bitmaps, saves take
//   the bitmap's own depth, which must be 1.
// - nFormat, uFlags: not used (the coding does not depend on the format).
// - pFunction with lpUserData: called on the calling thread as
//   (lpUserData, linesDone, linesTotal); by rows of tiles for the tiled
//   operations, once at the end for the raw ones.
// - pSize: when given with at least one entry, pSize[0] gets the bytes
//   written (coded data, plus the reserved bytes of a tiled save).
// - uEngFlags, pfnIconCB, pIconData: not used; no icon is made.
//
// Without the records an operation needs (dispatch, redirect table, stream,
// LOADINFO, bitmap) it returns -20, and -407 without a FAXTILEINFO.
class FaxCoderClass : public Object {
 public:
  ~FaxCoderClass() override;

  static std::int32_t K_LoadRawFax(LOADDISPATCH* pDispatch, Stream* fd, LOADINFO* pLoadInfo, FILEINFO* pFileInfo,
                                   BitmapHandle* pBitmap, FILEREADCALLBACK* pFunction, std::int32_t nBitsPerPixel,
                                   Object* lpUserData);
  static std::int32_t K_LoadTiledFax(LOADDISPATCH* pDispatch, Stream* fd, LOADINFO* pLoadInfo,
                                     FAXTILEINFO* pTileInfo, FILEINFO* pFileInfo, BitmapHandle* pBitmap,
                                     FILEREADCALLBACK* pFunction, std::int32_t nBitsPerPixel, Object* lpUserData,
                                     ByteArray* pNegCompression);
  static std::int32_t K_SaveRawFax(SAVEDISPATCH* pDispatch, Stream* fd, BitmapHandle* pBitmap,
                                   std::int32_t nBitsPerPixel, std::int32_t nFormat, std::uint32_t uFlags,
                                   FILESAVECALLBACK* pFunction, Object* lpUserData, UInt32Array* pSize,
                                   std::uint32_t uEngFlags, CREATEICONCALLBACK* pfnIconCB, Object* pIconData);
  static std::int32_t K_SaveTiledFax(SAVEDISPATCH* pDispatch, Stream* fd, BitmapHandle* pBitmap,
                                     FAXTILEINFO* pTileInfo, ByteArray* pNegCompression, std::uint32_t uDummyBytes,
                                     std::int32_t nBitsPerPixel, std::int32_t nFormat, std::uint32_t uFlags,
                                     FILESAVECALLBACK* pFunction, Object* lpUserData, UInt32Array* pSize,
                                     std::uint32_t uEngFlags);
};

}  // namespace Orbimatix::Kernel::FaxCoder
