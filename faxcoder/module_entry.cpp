// The fax coder module's one exported entry: the class "Orbimatix.Kernel.Codecs.Codec" and its four methods.
#include "faxcoder/fax_coder.h"
#include "host/module_api.h"

namespace Orbimatix::Kernel::FaxCoder {
namespace {
using namespace Runtime;

constexpr MethodDescriptor kMethods[] = {
    {"K_LoadRawFax", &Thunk<&FaxCoderClass::K_LoadRawFax>::Call},
    {"K_LoadTiledFax", &Thunk<&FaxCoderClass::K_LoadTiledFax>::Call},
    {"K_SaveRawFax", &Thunk<&FaxCoderClass::K_SaveRawFax>::Call},
    {"K_SaveTiledFax", &Thunk<&FaxCoderClass::K_SaveTiledFax>::Call},
};

constexpr ClassDescriptor kClasses[] = {
    {"Orbimatix.Kernel.Codecs.Codec", &CreateObject<FaxCoderClass>, &DestroyObject<FaxCoderClass>, kMethods,
     std::size(kMethods)},
};

constexpr ModuleDescriptor kModule = {kRecordsVersion, "Fax Coder", kClasses, std::size(kClasses)};
}  // namespace
}  // namespace Orbimatix::Kernel::FaxCoder

ORB_DEFINE_MODULE(::Orbimatix::Kernel::FaxCoder::kModule)
