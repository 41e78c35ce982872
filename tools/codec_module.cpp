// Locating the CALS codec module, creating its class, and filling the dispatch records of the three requests.
#include "tools/codec_module.h"

#include "host/codec_locator.h"
#include "tools/tool_error.h"

namespace cals_tool {

std::shared_ptr<CodecModule> CodecModule::Load() {
  K::Codecs::LocatedCodec found = K::Codecs::LocateCodecModule("Cals");
  if (!found.instance) throw ToolError("the CALS codec module was not found; looked for:" + found.tried);
  auto codec = std::make_shared<CodecModule>();
  codec->instance_ = std::move(found.instance);
  codec->path_ = std::move(found.path);
  return codec;
}

std::int32_t CodecModule::Call(const char* method, K::Object* dispatch) const {
  K::Runtime::ArgList args{K::Runtime::Arg::Ref(dispatch)};
  return K::Runtime::Invoke(*instance_, method, args);
}

std::int32_t CodecModule::Info(K::Stream* stream, K::KernelCodecsRedirects& redirects, K::FILEINFO& info) const {
  K::INFODISPATCH d;
  d.fd = stream;
  d.pRedirects = &redirects;
  d.pInfo = &info;
  return Call("fltInfo", &d);
}

std::int32_t CodecModule::Load(const std::string& path, K::KernelCodecsRedirects& redirects,
                               K::BitmapHandle& bitmap, K::FILEINFO& info) const {
  K::LOADDISPATCH d;
  d.pszFile = path.c_str();
  d.pRedirects = &redirects;
  d.pBitmap = &bitmap;
  d.pFileInfo = &info;
  return Call("fltLoad", &d);
}

std::int32_t CodecModule::Save(const std::string& path, K::KernelCodecsRedirects& redirects, K::BitmapHandle& bitmap,
                               std::int32_t format) const {
  K::SAVEDISPATCH d;
  d.pszFile = path.c_str();
  d.pRedirects = &redirects;
  d.pBitmap = &bitmap;
  d.nBits = 1;
  d.nFormat = format;
  return Call("fltSave", &d);
}

}  // namespace cals_tool
