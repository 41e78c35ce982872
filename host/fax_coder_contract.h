// The four fax coder operations as modules carry them: their names and signatures, written once for every side.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <type_traits>

#include "host/module_api.h"
#include "host/records.h"

namespace Orbimatix::Kernel::Codecs {

// The parameters of each operation in argument-list order. The CALS codec's
// forwarding operations, the fax coder module, its test doubles and stand-ins
// all have exactly these types; the bridge builds its argument lists from
// them. pSize is the address of one uint32 that a save sets to the bytes it
// wrote, or null.
using K_LoadRawFaxSignature = std::int32_t(LOADDISPATCH* pDispatch, Stream* fd, LOADINFO* pLoadInfo,
                                           FILEINFO* pFileInfo, BitmapHandle* pBitmap, FILEREADCALLBACK* pFunction,
                                           std::int32_t nBitsPerPixel, Object* lpUserData);
using K_LoadTiledFaxSignature = std::int32_t(LOADDISPATCH* pDispatch, Stream* fd, LOADINFO* pLoadInfo,
                                             FAXTILEINFO* pTileInfo, FILEINFO* pFileInfo, BitmapHandle* pBitmap,
                                             FILEREADCALLBACK* pFunction, std::int32_t nBitsPerPixel,
                                             Object* lpUserData, ByteArray* pNegCompression);
using K_SaveRawFaxSignature = std::int32_t(SAVEDISPATCH* pDispatch, Stream* fd, BitmapHandle* pBitmap,
                                           std::int32_t nBitsPerPixel, std::int32_t nFormat, std::uint32_t uFlags,
                                           FILESAVECALLBACK* pFunction, Object* lpUserData, std::uint32_t* pSize,
                                           std::uint32_t uEngFlags, CREATEICONCALLBACK* pfnIconCB, Object* pIconData);
using K_SaveTiledFaxSignature = std::int32_t(SAVEDISPATCH* pDispatch, Stream* fd, BitmapHandle* pBitmap,
                                             FAXTILEINFO* pTileInfo, ByteArray* pNegCompression,
                                             std::uint32_t uDummyBytes, std::int32_t nBitsPerPixel,
                                             std::int32_t nFormat, std::uint32_t uFlags, FILESAVECALLBACK* pFunction,
                                             Object* lpUserData, std::uint32_t* pSize, std::uint32_t uEngFlags);

// Each operation's method name beside its signature.
template <class Signature>
struct FaxOperation;
template <>
struct FaxOperation<K_LoadRawFaxSignature> {
  static constexpr const char* kName = "K_LoadRawFax";
};
template <>
struct FaxOperation<K_LoadTiledFaxSignature> {
  static constexpr const char* kName = "K_LoadTiledFax";
};
template <>
struct FaxOperation<K_SaveRawFaxSignature> {
  static constexpr const char* kName = "K_SaveRawFax";
};
template <>
struct FaxOperation<K_SaveTiledFaxSignature> {
  static constexpr const char* kName = "K_SaveTiledFax";
};

// The method table entry of a module's implementation `Fn` of the operation
// `Signature`; a function of any other type does not compile.
template <class Signature, auto Fn>
constexpr Runtime::MethodDescriptor FaxMethod() {
  static_assert(std::is_same_v<decltype(Fn), Signature*>, "a fax coder operation must have the contract's signature");
  return {FaxOperation<Signature>::kName, &Runtime::Thunk<Fn>::Call};
}

// The argument list of one call of `Signature`: each entry of exactly the
// type the implementation's thunk unpacks.
template <class Signature>
struct FaxArguments;
template <class... P>
struct FaxArguments<std::int32_t(P...)> {
  static Runtime::ArgList Of(P... values) { return {Runtime::ArgOf(values)...}; }
};

}  // namespace Orbimatix::Kernel::Codecs
