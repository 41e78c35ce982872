// The CALS codec module's one exported entry: the class "Orbimatix.Kernel.Codecs.Codec" and its methods.
#include "codec/codec.h"
#include "faxbridge/fax_bridge.h"
#include "host/module_api.h"

namespace Orbimatix::Kernel::Codecs {
namespace {
using namespace Runtime;

constexpr MethodDescriptor kMethods[] = {
    {"fltInfo", &Thunk<&Codec::fltInfo>::Call},
    {"fltLoad", &Thunk<&Codec::fltLoad>::Call},
    {"fltSave", &Thunk<&Codec::fltSave>::Call},
    {"K_LoadRawFax", &Thunk<&Codec::K_LoadRawFax>::Call},
    {"K_LoadTiledFax", &Thunk<&Codec::K_LoadTiledFax>::Call},
    {"K_SaveRawFax", &Thunk<&Codec::K_SaveRawFax>::Call},
    {"K_SaveTiledFax", &Thunk<&Codec::K_SaveTiledFax>::Call},
};

constexpr ClassDescriptor kClasses[] = {
    {kCodecClassName, &CreateObject<Codec>, &DestroyObject<Codec>, kMethods, std::size(kMethods)},
};

constexpr ModuleDescriptor kModule = {kRecordsVersion, "CALS Codec", kClasses, std::size(kClasses)};
}  // namespace
}  // namespace Orbimatix::Kernel::Codecs

ORB_DEFINE_MODULE(::Orbimatix::Kernel::Codecs::kModule)
