// The fax coder module's one exported entry: the codec class and its four methods.
// SPDX-License-Identifier: MIT
#include "faxcoder/fax_coder.h"
#include "host/codec_locator.h"
#include "host/fax_coder_contract.h"
#include "host/module_api.h"

namespace Orbimatix::Kernel::FaxCoder {
namespace {
using namespace Runtime;
using namespace Codecs;

constexpr MethodDescriptor kMethods[] = {
    FaxMethod<K_LoadRawFaxSignature, &FaxCoderClass::K_LoadRawFax>(),
    FaxMethod<K_LoadTiledFaxSignature, &FaxCoderClass::K_LoadTiledFax>(),
    FaxMethod<K_SaveRawFaxSignature, &FaxCoderClass::K_SaveRawFax>(),
    FaxMethod<K_SaveTiledFaxSignature, &FaxCoderClass::K_SaveTiledFax>(),
};

constexpr ClassDescriptor kClasses[] = {
    {kCodecClassName, &CreateObject<FaxCoderClass>, &DestroyObject<FaxCoderClass>, kMethods, std::size(kMethods)},
};

constexpr ModuleDescriptor kModule = {kRecordsVersion, "Fax Coder", kClasses, std::size(kClasses)};
}  // namespace
}  // namespace Orbimatix::Kernel::FaxCoder

ORB_DEFINE_MODULE(::Orbimatix::Kernel::FaxCoder::kModule)
