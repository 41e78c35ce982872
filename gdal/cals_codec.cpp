// CalsCodec: one located codec instance per process and the three dispatch records it is called with.
#include "gdal/cals_codec.h"

#include <mutex>

#include "host/codec_locator.h"

namespace cals_gdal {

const CalsCodec* CalsCodec::Get(std::string& why) {
  // The codec instance holds no data (one serves any number of requests on
  // any thread), so one search per process is enough; a failed search is
  // remembered too, with its reasons.
  static std::once_flag once;
  static std::unique_ptr<CalsCodec> codec;
  static std::string failure;
  std::call_once(once, [] {
    K::Codecs::LocatedCodec found = K::Codecs::LocateCodecModule("Cals");
    if (found.instance) {
      codec.reset(new CalsCodec(std::move(found.instance)));
    } else {
      failure = "the CALS codec module was not found; looked for:" + found.tried;
    }
  });
  if (!codec) why = failure;
  return codec.get();
}

K::Status CalsCodec::Invoke(const char* entryPoint, K::Object& dispatch) const {
  K::Runtime::ArgList args{K::Runtime::Arg::Ref(&dispatch)};
  return K::Runtime::Invoke(*instance_, entryPoint, args);
}

K::Status CalsCodec::Info(K::Stream* stream, K::KernelCodecsRedirects& redirects, K::FILEINFO& info) const {
  K::INFODISPATCH request;
  request.fd = stream;
  request.pRedirects = &redirects;
  request.pInfo = &info;
  return Invoke("fltInfo", request);
}

K::Status CalsCodec::Load(const std::string& path, K::KernelCodecsRedirects& redirects, K::BitmapHandle& bitmap,
                          K::FILEINFO& info) const {
  K::LOADDISPATCH request;
  request.pszFile = path.c_str();
  request.pRedirects = &redirects;
  request.pBitmap = &bitmap;
  request.pFileInfo = &info;
  return Invoke("fltLoad", request);
}

K::Status CalsCodec::Save(const std::string& path, K::KernelCodecsRedirects& redirects, K::BitmapHandle& bitmap,
                          std::int32_t format, K::FILESAVECALLBACK* progress) const {
  K::SAVEDISPATCH request;
  request.pszFile = path.c_str();
  request.pRedirects = &redirects;
  request.pBitmap = &bitmap;
  request.nBits = 1;
  request.nFormat = format;
  request.pfnCallback = progress;
  return Invoke("fltSave", request);
}

}  // namespace cals_gdal
