// The four K_ operations: one argument list per call, a fresh coder instance, the result unchanged.
// SPDX-License-Identifier: MIT
#include "faxbridge/fax_bridge.h"

#include "host/fax_coder_contract.h"

namespace Orbimatix::Kernel::Codecs {

namespace {
// Turns a FaxLoad or FaxSave request into the argument list of one coder operation and calls it by
// name. The two request builders fill the requests from a host dispatch record, and the four
// Bridge functions put the fields into the order the operation's signature wants. All four end in
// Forward, which obtains a coder from the locator, holds it for that one call, and returns
// kFaxCoderMissing when there is none.
template <class Signature>
std::int32_t Forward(Runtime::ArgList& args) {
  std::shared_ptr<Runtime::Instance> coder = FaxCoderLocator();
  if (!coder) return status::kFaxCoderMissing;
  return Runtime::Invoke(*coder, FaxOperation<Signature>::kName, args);
}
}  // namespace

// Reads BitsPerPixel through dispatch.pBitmap, so the caller must have checked that pointer, as
// fltLoad does.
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

// pSize, uEngFlags and the icon fields are not set and keep their defaults. A tiled save passes
// dummyBytes as the room wanted before each tile, 6 in SaveTiledCals.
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

std::int32_t BridgeLoadRawFax(const FaxLoad& request) {
  Runtime::ArgList args = FaxArguments<K_LoadRawFaxSignature>::Of(request.pDispatch, request.fd, request.pLoadInfo,
                                                                  request.pFileInfo, request.pBitmap, request.pFunction,
                                                                  request.nBitsPerPixel, request.lpUserData);
  return Forward<K_LoadRawFaxSignature>(args);
}

std::int32_t BridgeLoadTiledFax(const FaxLoad& request) {
  // The tile info goes fourth, ahead of the file info, unlike its place in the request.
  Runtime::ArgList args = FaxArguments<K_LoadTiledFaxSignature>::Of(
      request.pDispatch, request.fd, request.pLoadInfo, request.pTileInfo, request.pFileInfo, request.pBitmap,
      request.pFunction, request.nBitsPerPixel, request.lpUserData, request.pNegCompression);
  return Forward<K_LoadTiledFaxSignature>(args);
}

std::int32_t BridgeSaveRawFax(const FaxSave& request) {
  // The coder is given this local, so it has somewhere to write even when the request's pSize is
  // null.
  std::uint32_t size = 0;
  Runtime::ArgList args = FaxArguments<K_SaveRawFaxSignature>::Of(
      request.pDispatch, request.fd, request.pBitmap, request.nBitsPerPixel, request.nFormat, request.uFlags,
      request.pFunction, request.lpUserData, &size, request.uEngFlags, request.pfnIconCB, request.pIconData);
  const std::int32_t result = Forward<K_SaveRawFaxSignature>(args);
  // Copied whatever the result: with no coder module the caller gets kFaxCoderMissing and a size
  // of 0.
  if (request.pSize != nullptr) *request.pSize = size;
  return result;
}

std::int32_t BridgeSaveTiledFax(const FaxSave& request) {
  std::uint32_t size = 0;
  Runtime::ArgList args = FaxArguments<K_SaveTiledFaxSignature>::Of(
      request.pDispatch, request.fd, request.pBitmap, request.pTileInfo, request.pNegCompression, request.uDummyBytes,
      request.nBitsPerPixel, request.nFormat, request.uFlags, request.pFunction, request.lpUserData, &size,
      request.uEngFlags);
  const std::int32_t result = Forward<K_SaveTiledFaxSignature>(args);
  // As in the raw save, a failed call also overwrites the caller's size.
  if (request.pSize != nullptr) *request.pSize = size;
  return result;
}

}  // namespace Orbimatix::Kernel::Codecs
