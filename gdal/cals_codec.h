// The CALS codec module as the GDAL driver reaches it: located once through the host layer, its entry points invoked by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/module.h"
#include "host/records.h"

namespace cals_gdal {

namespace K = Orbimatix::Kernel;

class CalsCodec {
 public:
  // The process-wide instance of the "Cals" module's codec class, found on
  // first use by the host's three-attempt search beside the kernel library.
  // Null when no attempt gave it; `why` then lists what each attempt said.
  static const CalsCodec* Get(std::string& why);

  // fltInfo on an open stream, which stays the caller's.
  K::Status Info(K::Stream* stream, K::KernelCodecsRedirects& redirects, K::FILEINFO& info) const;
  // fltLoad of `path` into `bitmap`, which the codec allocates.
  K::Status Load(const std::string& path, K::KernelCodecsRedirects& redirects, K::BitmapHandle& bitmap,
                 K::FILEINFO& info) const;
  // fltSave of the 1-bit `bitmap` to `path` as host format 50, 129 or 130;
  // the fax coder reports the lines done to `progress`, when given.
  K::Status Save(const std::string& path, K::KernelCodecsRedirects& redirects, K::BitmapHandle& bitmap,
                 std::int32_t format, K::FILESAVECALLBACK* progress) const;

 private:
  explicit CalsCodec(std::shared_ptr<K::Runtime::Instance> instance) : instance_(std::move(instance)) {}
  K::Status Invoke(const char* entryPoint, K::Object& dispatch) const;
  std::shared_ptr<K::Runtime::Instance> instance_;
};

}  // namespace cals_gdal
