// The four K_ operations: one argument list per call, a fresh coder instance, the result unchanged.
#include "faxbridge/fax_bridge.h"

#include "host/fax_coder_contract.h"

namespace Orbimatix::Kernel::Codecs {

namespace {
template <class Signature>
std::int32_t Forward(Runtime::ArgList& args) {
  std::shared_ptr<Runtime::Instance> coder = FaxCoderLocator();
  if (!coder) return status::kFaxCoderMissing;
  return Runtime::Invoke(*coder, FaxOperation<Signature>::kName, args);
}
}  // namespace

FaxLoad FaxLoadFor(LOADDISPATCH& dispatch, Stream* fd, LOADINFO& loadInfo, FAXTILEINFO* tileInfo, ByteArray* negative) {
  return {.pDispatch = &dispatch,
          .fd = fd,
          .pLoadInfo = &loadInfo,
          .pFileInfo = dispatch.pFileInfo,
          .pBitmap = dispatch.pBitmap,
          .pFunction = dispatch.pfnCallback,
          .nBitsPerPixel = dispatch.pBitmap->BitsPerPixel,
          .lpUserData = dispatch.pUserData,
          .pTileInfo = tileInfo,
          .pNegCompression = negative};
}

FaxSave FaxSaveFor(SAVEDISPATCH& dispatch, Stream* fd, BitmapHandle& bitmap, FAXTILEINFO* tileInfo, ByteArray* negative,
                   std::uint32_t dummyBytes) {
  return {.pDispatch = &dispatch,
          .fd = fd,
          .pBitmap = &bitmap,
          .nBitsPerPixel = dispatch.nBits,
          .nFormat = dispatch.nFormat,
          .uFlags = dispatch.uFlags,
          .pFunction = dispatch.pfnCallback,
          .lpUserData = dispatch.pUserData,
          .pTileInfo = tileInfo,
          .pNegCompression = negative,
          .uDummyBytes = dummyBytes};
}

std::int32_t BridgeLoadRawFax(const FaxLoad& r) {
  Runtime::ArgList args = FaxArguments<K_LoadRawFaxSignature>::Of(
      r.pDispatch, r.fd, r.pLoadInfo, r.pFileInfo, r.pBitmap, r.pFunction, r.nBitsPerPixel, r.lpUserData);
  return Forward<K_LoadRawFaxSignature>(args);
}

std::int32_t BridgeLoadTiledFax(const FaxLoad& r) {
  Runtime::ArgList args =
      FaxArguments<K_LoadTiledFaxSignature>::Of(r.pDispatch, r.fd, r.pLoadInfo, r.pTileInfo, r.pFileInfo, r.pBitmap,
                                                r.pFunction, r.nBitsPerPixel, r.lpUserData, r.pNegCompression);
  return Forward<K_LoadTiledFaxSignature>(args);
}

std::int32_t BridgeSaveRawFax(const FaxSave& r) {
  std::uint32_t size = 0;
  Runtime::ArgList args =
      FaxArguments<K_SaveRawFaxSignature>::Of(r.pDispatch, r.fd, r.pBitmap, r.nBitsPerPixel, r.nFormat, r.uFlags,
                                              r.pFunction, r.lpUserData, &size, r.uEngFlags, r.pfnIconCB, r.pIconData);
  const std::int32_t result = Forward<K_SaveRawFaxSignature>(args);
  if (r.pSize != nullptr) *r.pSize = size;
  return result;
}

std::int32_t BridgeSaveTiledFax(const FaxSave& r) {
  std::uint32_t size = 0;
  Runtime::ArgList args = FaxArguments<K_SaveTiledFaxSignature>::Of(
      r.pDispatch, r.fd, r.pBitmap, r.pTileInfo, r.pNegCompression, r.uDummyBytes, r.nBitsPerPixel, r.nFormat, r.uFlags,
      r.pFunction, r.lpUserData, &size, r.uEngFlags);
  const std::int32_t result = Forward<K_SaveTiledFaxSignature>(args);
  if (r.pSize != nullptr) *r.pSize = size;
  return result;
}

}  // namespace Orbimatix::Kernel::Codecs
