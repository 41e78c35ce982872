// Locating the codec module and filling the dispatch records of identify, load and save.
#include "python/native/codec_host.h"

#include <mutex>
#include <utility>

#include "host/codec_locator.h"

namespace calscodec_py {

CodecHost::CodecHost(std::shared_ptr<K::Runtime::Instance> instance, std::string path)
    : instance_(std::move(instance)), path_(std::move(path)) {}

const CodecHost& CodecHost::Get() {
  // A failed search is not cached: a later call searches again.
  static std::shared_ptr<const CodecHost> found;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (!found) {
    K::Codecs::LocatedCodec located = K::Codecs::LocateCodecModule("Cals");
    if (!located.instance) throw CodecMissing("the CALS codec module was not found; looked for:" + located.tried);
    found.reset(new CodecHost(std::move(located.instance), std::move(located.path)));
  }
  return *found;
}

K::Status CodecHost::Call(const char* method, K::Object& dispatch) const {
  K::Runtime::ArgList args{K::Runtime::Arg::Ref(&dispatch)};
  return K::Runtime::Invoke(*instance_, method, args);
}

K::Status CodecHost::Info(K::Stream& stream, K::KernelCodecsRedirects& redirects, K::FILEINFO& info) const {
  K::INFODISPATCH d;
  d.fd = &stream;
  d.pRedirects = &redirects;
  d.pInfo = &info;
  return Call("fltInfo", d);
}

K::Status CodecHost::Load(const std::string& name, K::KernelCodecsRedirects& redirects, K::BitmapHandle& bitmap,
                          K::FILEINFO& info) const {
  K::LOADDISPATCH d;
  d.pszFile = name.c_str();
  d.pRedirects = &redirects;
  d.pBitmap = &bitmap;
  d.pFileInfo = &info;
  return Call("fltLoad", d);
}

K::Status CodecHost::Save(const std::string& name, K::KernelCodecsRedirects& redirects, K::BitmapHandle& bitmap,
                          K::Status format) const {
  K::SAVEDISPATCH d;
  d.pszFile = name.c_str();
  d.pRedirects = &redirects;
  d.pBitmap = &bitmap;
  d.nBits = 1;
  d.nFormat = format;
  return Call("fltSave", d);
}

void Check(K::Status status) {
  if (!K::Succeeded(status)) throw StatusFailure(status);
}

}  // namespace calscodec_py
