// The CALS codec module's one exported entry: the codec class, its entry points and the four fax coder operations.
// SPDX-License-Identifier: MIT
#include "codec/codec.h"
#include "host/codec_locator.h"
#include "host/fax_coder_contract.h"
#include "host/module_api.h"

namespace Orbimatix::Kernel::Codecs {
namespace {
using namespace Runtime;

constexpr MethodDescriptor kMethods[] = {
    {"fltInfo", &Thunk<&Codec::fltInfo>::Call},
    {"fltLoad", &Thunk<&Codec::fltLoad>::Call},
    {"fltSave", &Thunk<&Codec::fltSave>::Call},
    FaxMethod<K_LoadRawFaxSignature, &Codec::K_LoadRawFax>(),
    FaxMethod<K_LoadTiledFaxSignature, &Codec::K_LoadTiledFax>(),
    FaxMethod<K_SaveRawFaxSignature, &Codec::K_SaveRawFax>(),
    FaxMethod<K_SaveTiledFaxSignature, &Codec::K_SaveTiledFax>(),
};

constexpr ClassDescriptor kClasses[] = {
    {kCodecClassName, &CreateObject<Codec>, &DestroyObject<Codec>, kMethods, std::size(kMethods)},
};

constexpr ModuleDescriptor kModule = {kRecordsVersion, "CALS Codec", kClasses, std::size(kClasses)};
}  // namespace
}  // namespace Orbimatix::Kernel::Codecs

ORB_DEFINE_MODULE(::Orbimatix::Kernel::Codecs::kModule)
