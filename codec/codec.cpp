// Codec construction and its four fax coder operations, forwarded through the bridge.
#include "codec/codec.h"

#include "faxbridge/fax_bridge.h"

namespace Orbimatix::Kernel::Codecs {

Codec::Codec() = default;
Codec::~Codec() = default;

std::int32_t Codec::K_LoadRawFax(LOADDISPATCH* pDispatch, Stream* fd, LOADINFO* pLoadInfo, FILEINFO* pFileInfo,
                                 BitmapHandle* pBitmap, FILEREADCALLBACK* pFunction, std::int32_t nBitsPerPixel,
                                 Object* lpUserData) {
  return BridgeLoadRawFax({.pDispatch = pDispatch,
                           .fd = fd,
                           .pLoadInfo = pLoadInfo,
                           .pFileInfo = pFileInfo,
                           .pBitmap = pBitmap,
                           .pFunction = pFunction,
                           .nBitsPerPixel = nBitsPerPixel,
                           .lpUserData = lpUserData});
}

std::int32_t Codec::K_LoadTiledFax(LOADDISPATCH* pDispatch, Stream* fd, LOADINFO* pLoadInfo, FAXTILEINFO* pTileInfo,
                                   FILEINFO* pFileInfo, BitmapHandle* pBitmap, FILEREADCALLBACK* pFunction,
                                   std::int32_t nBitsPerPixel, Object* lpUserData, ByteArray* pNegCompression) {
  return BridgeLoadTiledFax({.pDispatch = pDispatch,
                             .fd = fd,
                             .pLoadInfo = pLoadInfo,
                             .pFileInfo = pFileInfo,
                             .pBitmap = pBitmap,
                             .pFunction = pFunction,
                             .nBitsPerPixel = nBitsPerPixel,
                             .lpUserData = lpUserData,
                             .pTileInfo = pTileInfo,
                             .pNegCompression = pNegCompression});
}

std::int32_t Codec::K_SaveRawFax(SAVEDISPATCH* pDispatch, Stream* fd, BitmapHandle* pBitmap,
                                 std::int32_t nBitsPerPixel, std::int32_t nFormat, std::uint32_t uFlags,
                                 FILESAVECALLBACK* pFunction, Object* lpUserData, std::uint32_t* pSize,
                                 std::uint32_t uEngFlags, CREATEICONCALLBACK* pfnIconCB, Object* pIconData) {
  return BridgeSaveRawFax({.pDispatch = pDispatch,
                           .fd = fd,
                           .pBitmap = pBitmap,
                           .nBitsPerPixel = nBitsPerPixel,
                           .nFormat = nFormat,
                           .uFlags = uFlags,
                           .pFunction = pFunction,
                           .lpUserData = lpUserData,
                           .pSize = pSize,
                           .uEngFlags = uEngFlags,
                           .pfnIconCB = pfnIconCB,
                           .pIconData = pIconData});
}

std::int32_t Codec::K_SaveTiledFax(SAVEDISPATCH* pDispatch, Stream* fd, BitmapHandle* pBitmap,
                                   FAXTILEINFO* pTileInfo, ByteArray* pNegCompression, std::uint32_t uDummyBytes,
                                   std::int32_t nBitsPerPixel, std::int32_t nFormat, std::uint32_t uFlags,
                                   FILESAVECALLBACK* pFunction, Object* lpUserData, std::uint32_t* pSize,
                                   std::uint32_t uEngFlags) {
  return BridgeSaveTiledFax({.pDispatch = pDispatch,
                             .fd = fd,
                             .pBitmap = pBitmap,
                             .nBitsPerPixel = nBitsPerPixel,
                             .nFormat = nFormat,
                             .uFlags = uFlags,
                             .pFunction = pFunction,
                             .lpUserData = lpUserData,
                             .pSize = pSize,
                             .uEngFlags = uEngFlags,
                             .pTileInfo = pTileInfo,
                             .pNegCompression = pNegCompression,
                             .uDummyBytes = uDummyBytes});
}

}  // namespace Orbimatix::Kernel::Codecs
