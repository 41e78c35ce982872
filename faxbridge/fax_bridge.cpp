// The four K_ operations: one argument list per call, a fresh coder instance, the result unchanged.
#include "faxbridge/fax_bridge.h"

namespace Orbimatix::Kernel::Codecs {

namespace {
using Runtime::Arg;
using Runtime::ArgList;

std::int32_t Forward(const char* method, ArgList& args) {
  std::shared_ptr<Runtime::Instance> coder = FaxCoderLocator();
  if (!coder) return status::kFaxCoderMissing;
  return Runtime::Invoke(*coder, method, args);
}
}  // namespace

std::int32_t BridgeLoadRawFax(LOADDISPATCH* pDispatch, Stream* fd, LOADINFO* pLoadInfo, FILEINFO* pFileInfo,
                              BitmapHandle* pBitmap, FILEREADCALLBACK* pFunction, std::int32_t nBitsPerPixel,
                              Object* lpUserData) {
  ArgList args{Arg::Ref(pDispatch), Arg::Ref(fd),       Arg::Ref(pLoadInfo),        Arg::Ref(pFileInfo),
               Arg::Ref(pBitmap),   Arg::Ref(pFunction), Arg::Int32(nBitsPerPixel), Arg::Ref(lpUserData)};
  return Forward("K_LoadRawFax", args);
}

std::int32_t BridgeLoadTiledFax(LOADDISPATCH* pDispatch, Stream* fd, LOADINFO* pLoadInfo, FAXTILEINFO* pTileInfo,
                                FILEINFO* pFileInfo, BitmapHandle* pBitmap, FILEREADCALLBACK* pFunction,
                                std::int32_t nBitsPerPixel, Object* lpUserData, ByteArray* pNegCompression) {
  ArgList args{Arg::Ref(pDispatch), Arg::Ref(fd),        Arg::Ref(pLoadInfo),        Arg::Ref(pTileInfo),
               Arg::Ref(pFileInfo), Arg::Ref(pBitmap),   Arg::Ref(pFunction),        Arg::Int32(nBitsPerPixel),
               Arg::Ref(lpUserData), Arg::Ref(pNegCompression)};
  return Forward("K_LoadTiledFax", args);
}

std::int32_t BridgeSaveRawFax(SAVEDISPATCH* pDispatch, Stream* fd, BitmapHandle* pBitmap, std::int32_t nBitsPerPixel,
                              std::int32_t nFormat, std::uint32_t uFlags, FILESAVECALLBACK* pFunction,
                              Object* lpUserData, std::uint32_t* pSize, std::uint32_t uEngFlags,
                              CREATEICONCALLBACK* pfnIconCB, Object* pIconData) {
  UInt32Array size(1, 0);
  ArgList args{Arg::Ref(pDispatch),  Arg::Ref(fd),          Arg::Ref(pBitmap),    Arg::Int32(nBitsPerPixel),
               Arg::Int32(nFormat),  Arg::UInt32(uFlags),   Arg::Ref(pFunction),  Arg::Ref(lpUserData),
               Arg::Ref(&size),      Arg::UInt32(uEngFlags), Arg::Ref(pfnIconCB), Arg::Ref(pIconData)};
  const std::int32_t result = Forward("K_SaveRawFax", args);
  if (pSize != nullptr) *pSize = size.empty() ? 0 : size[0];
  return result;
}

std::int32_t BridgeSaveTiledFax(SAVEDISPATCH* pDispatch, Stream* fd, BitmapHandle* pBitmap, FAXTILEINFO* pTileInfo,
                                ByteArray* pNegCompression, std::uint32_t uDummyBytes, std::int32_t nBitsPerPixel,
                                std::int32_t nFormat, std::uint32_t uFlags, FILESAVECALLBACK* pFunction,
                                Object* lpUserData, std::uint32_t* pSize, std::uint32_t uEngFlags) {
  UInt32Array size(1, 0);
  ArgList args{Arg::Ref(pDispatch),       Arg::Ref(fd),         Arg::Ref(pBitmap),        Arg::Ref(pTileInfo),
               Arg::Ref(pNegCompression), Arg::UInt32(uDummyBytes), Arg::Int32(nBitsPerPixel), Arg::Int32(nFormat),
               Arg::UInt32(uFlags),       Arg::Ref(pFunction),  Arg::Ref(lpUserData),     Arg::Ref(&size),
               Arg::UInt32(uEngFlags)};
  const std::int32_t result = Forward("K_SaveTiledFax", args);
  if (pSize != nullptr) *pSize = size.empty() ? 0 : size[0];
  return result;
}

}  // namespace Orbimatix::Kernel::Codecs
