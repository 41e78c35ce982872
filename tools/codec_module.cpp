// Locating the CALS codec module, creating its class, and filling the dispatch records of the three requests.
#include "tools/codec_module.h"

#include "host/codec_locator.h"
#include "host/fax_coder_contract.h"
#include "host/redirects.h"
#include "host/stream.h"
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
                               K::BitmapHandle& bitmap, K::FILEINFO& info, K::FILEREADCALLBACK* progress) const {
  K::LOADDISPATCH d;
  d.pszFile = path.c_str();
  d.pRedirects = &redirects;
  d.pBitmap = &bitmap;
  d.pFileInfo = &info;
  d.pfnCallback = progress;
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

std::vector<std::uint8_t> CodecModule::EncodeG4(const K::BitmapHandle& bitmap) const {
  namespace C = K::Codecs;
  K::MemoryStream stream;
  C::KernelCodecsRedirects redirects = C::KernelCodecsRedirects::ForStreams();
  K::SAVEDISPATCH d;
  d.pRedirects = &redirects;
  d.pBitmap = const_cast<K::BitmapHandle*>(&bitmap);  // the coder only reads it
  d.nBits = 1;
  K::Runtime::ArgList args = C::FaxArguments<C::K_SaveRawFaxSignature>::Of(
      &d, &stream, d.pBitmap, 1, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
  const std::int32_t status =
      K::Runtime::Invoke(*instance_, C::FaxOperation<C::K_SaveRawFaxSignature>::kName, args);
  if (!K::Succeeded(status)) throw StatusError(status);
  return stream.Bytes();
}

K::BitmapHandle CodecModule::DecodeG4(std::vector<std::uint8_t> coded, std::int32_t width,
                                      std::int32_t height) const {
  namespace C = K::Codecs;
  K::MemoryStream stream(std::move(coded));
  C::KernelCodecsRedirects redirects = C::KernelCodecsRedirects::ForStreams();
  K::BitmapHandle bitmap;
  K::LOADDISPATCH d;
  d.pRedirects = &redirects;
  d.pBitmap = &bitmap;
  K::LOADINFO info;
  info.Width = width;
  info.Height = height;
  info.BitsPerPixel = 1;
  K::Runtime::ArgList args =
      C::FaxArguments<C::K_LoadRawFaxSignature>::Of(&d, &stream, &info, nullptr, &bitmap, nullptr, 1, nullptr);
  const std::int32_t status =
      K::Runtime::Invoke(*instance_, C::FaxOperation<C::K_LoadRawFaxSignature>::kName, args);
  if (status != K::status::kSuccess) throw StatusError(status);
  return bitmap;
}

}  // namespace cals_tool
