// Codec construction and its four fax coder operations, forwarded through the bridge.
// SPDX-License-Identifier: MIT
#include "codec/codec.h"

#include "faxbridge/fax_bridge.h"

namespace Orbimatix::Kernel::Codecs {

// Passes the four static fax coder operations on to the bridge. Each packs its arguments by
// position into a temporary FaxLoad or FaxSave, hands it to the matching Bridge function and
// returns that result unchanged. No object state is involved, so the calls need no order among
// themselves.
Codec::Codec() = default;
Codec::~Codec() = default;

// Each request lists every parameter, in the order of the request's fields.
std::int32_t Codec::K_LoadRawFax(LOADDISPATCH* pDispatch, Stream* fd, LOADINFO* pLoadInfo, FILEINFO* pFileInfo,
                                 BitmapHandle* pBitmap, FILEREADCALLBACK* pFunction, std::int32_t nBitsPerPixel,
                                 Object* lpUserData) {
  // The request's last two fields, pTileInfo and pNegCompression, are left at their defaults;
  // BridgeLoadRawFax does not read them.
  return BridgeLoadRawFax({pDispatch, fd, pLoadInfo, pFileInfo, pBitmap, pFunction, nBitsPerPixel, lpUserData});
}

std::int32_t Codec::K_LoadTiledFax(LOADDISPATCH* pDispatch, Stream* fd, LOADINFO* pLoadInfo, FAXTILEINFO* pTileInfo,
                                   FILEINFO* pFileInfo, BitmapHandle* pBitmap, FILEREADCALLBACK* pFunction,
                                   std::int32_t nBitsPerPixel, Object* lpUserData, ByteArray* pNegCompression) {
  // pTileInfo is the fourth parameter but the ninth field, so it moves behind lpUserData here.
  return BridgeLoadTiledFax(
      {pDispatch, fd, pLoadInfo, pFileInfo, pBitmap, pFunction, nBitsPerPixel, lpUserData, pTileInfo, pNegCompression});
}

std::int32_t Codec::K_SaveRawFax(SAVEDISPATCH* pDispatch, Stream* fd, BitmapHandle* pBitmap,
                                 std::int32_t nBitsPerPixel, std::int32_t nFormat, std::uint32_t uFlags,
                                 FILESAVECALLBACK* pFunction, Object* lpUserData, std::uint32_t* pSize,
                                 std::uint32_t uEngFlags, CREATEICONCALLBACK* pfnIconCB, Object* pIconData) {
  // The two nulls and the zero fill pTileInfo, pNegCompression and uDummyBytes, so that the icon
  // callback and its data land in the two fields after them.
  return BridgeSaveRawFax({pDispatch, fd, pBitmap, nBitsPerPixel, nFormat, uFlags, pFunction, lpUserData, pSize,
                           uEngFlags, nullptr, nullptr, 0, pfnIconCB, pIconData});
}

std::int32_t Codec::K_SaveTiledFax(SAVEDISPATCH* pDispatch, Stream* fd, BitmapHandle* pBitmap,
                                   FAXTILEINFO* pTileInfo, ByteArray* pNegCompression, std::uint32_t uDummyBytes,
                                   std::int32_t nBitsPerPixel, std::int32_t nFormat, std::uint32_t uFlags,
                                   FILESAVECALLBACK* pFunction, Object* lpUserData, std::uint32_t* pSize,
                                   std::uint32_t uEngFlags) {
  // The list stops at uDummyBytes; the icon fields behind it have no counterpart in the tiled
  // operation.
  return BridgeSaveTiledFax({pDispatch, fd, pBitmap, nBitsPerPixel, nFormat, uFlags, pFunction, lpUserData, pSize,
                             uEngFlags, pTileInfo, pNegCompression, uDummyBytes});
}

}  // namespace Orbimatix::Kernel::Codecs
