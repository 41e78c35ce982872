// CodecClient: the search for the CALS module and the three requests it is called with.
// SPDX-License-Identifier: MIT
#include "host/codec_client.h"

#include <mutex>
#include <utility>

#include "host/codec_locator.h"
#include "host/codec_requests.h"

namespace Orbimatix::Kernel::Codecs {

// Finds the CALS codec module and turns each identify, load or save call into a dispatch record
// handed to the module's entry point by name. A client comes from Locate or Shared; its requests
// build their record on the stack and all pass through Invoke, which returns the codec's status.
// The client itself holds just the instance and its path, and no request changes either.
CodecClient::CodecClient(std::shared_ptr<Runtime::Instance> instance, std::string path)
    : instance_(std::move(instance)), path_(std::move(path)) {}

std::optional<CodecClient> CodecClient::Locate(std::string& why) {
  LocatedCodec found = LocateCodecModule("Cals");
  if (!found.instance) {
    why = "the CALS codec module was not found; looked for:" + found.tried;
    return std::nullopt;
  }
  return CodecClient(std::move(found.instance), std::move(found.path));
}

const CodecClient* CodecClient::Shared(std::string& why) {
  static std::optional<CodecClient> shared;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // The lock is held through the search, so threads that arrive together wait instead of searching
  // at once. After a success shared is not assigned again, so the returned pointer stays good once
  // the lock is released.
  if (!shared) shared = Locate(why);
  return shared ? &*shared : nullptr;
}

Status CodecClient::Invoke(const char* entryPoint, Object& dispatch) const {
  // The record goes by address with the static type Object, which fits the Object* parameter of
  // the entry points.
  Runtime::ArgList args{Runtime::Arg::Ref(&dispatch)};
  return Runtime::Invoke(*instance_, entryPoint, args);
}

Status CodecClient::Info(Stream& stream, KernelCodecsRedirects& redirects, FILEINFO& info) const {
  INFODISPATCH request = InfoRequest(stream, redirects, info);
  return Invoke("fltInfo", request);
}

Status CodecClient::Load(const std::string& name, KernelCodecsRedirects& redirects, BitmapHandle& bitmap,
                         FILEINFO& info, FILEREADCALLBACK* progress) const {
  return Load(name, redirects, bitmap, info, progress, nullptr);
}

Status CodecClient::Load(const std::string& name, KernelCodecsRedirects& redirects, BitmapHandle& bitmap,
                         FILEINFO& info, FILEREADCALLBACK* progress, Object* userData) const {
  LOADDISPATCH request = LoadRequest(name.c_str(), redirects, bitmap, &info);
  request.pfnCallback = progress;
  request.pUserData = userData;
  return Invoke("fltLoad", request);
}

Status CodecClient::Save(const std::string& name, KernelCodecsRedirects& redirects, BitmapHandle& bitmap,
                         std::int32_t format, FILESAVECALLBACK* progress) const {
  // Flags of 0 leave kSaveFlagCallingThread clear, so a large page may be coded on pooled workers
  // too.
  return Save(name, redirects, bitmap, format, progress, 0, nullptr);
}

Status CodecClient::Save(const std::string& name, KernelCodecsRedirects& redirects, BitmapHandle& bitmap,
                         std::int32_t format, FILESAVECALLBACK* progress, std::uint32_t flags,
                         Object* userData) const {
  SAVEDISPATCH request = SaveRequest(name.c_str(), redirects, bitmap, format);
  request.pfnCallback = progress;
  request.uFlags = flags;
  request.pUserData = userData;
  return Invoke("fltSave", request);
}

}  // namespace Orbimatix::Kernel::Codecs
