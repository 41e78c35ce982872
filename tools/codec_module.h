// The CALS codec as a host sees it: the module found and loaded at run time, its entry points invoked by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/module.h"
#include "host/records.h"

namespace cals_tool {

namespace K = Orbimatix::Kernel;

class CodecModule {
 public:
  // The "Cals" module by the host's three-attempt search (LocateCodecModule).
  // Throws ToolError with what each attempt said when none gives the codec class.
  static std::shared_ptr<CodecModule> Load();

  const std::string& Path() const { return path_; }

  // fltInfo on an open stream; the stream stays open and is the caller's.
  std::int32_t Info(K::Stream* stream, K::KernelCodecsRedirects& redirects, K::FILEINFO& info) const;
  // fltLoad of `path`; the loaded pixels go into `bitmap`. `progress`, when
  // given, hears the fax coder's lines done.
  std::int32_t Load(const std::string& path, K::KernelCodecsRedirects& redirects, K::BitmapHandle& bitmap,
                    K::FILEINFO& info, K::FILEREADCALLBACK* progress = nullptr) const;
  // fltSave of `bitmap` to `path` as host format `format` (50, 129, 130).
  std::int32_t Save(const std::string& path, K::KernelCodecsRedirects& redirects, K::BitmapHandle& bitmap,
                    std::int32_t format) const;

  // The codec's forwarding fax coder operations on memory: the bitmap's
  // lines in stored order as one G4 image with EOFB (K_SaveRawFax), and
  // `coded` decoded into a bitmap of width x height allocated by the coder
  // (K_LoadRawFax). Throw StatusError with the coder's status on failure.
  std::vector<std::uint8_t> EncodeG4(const K::BitmapHandle& bitmap) const;
  K::BitmapHandle DecodeG4(std::vector<std::uint8_t> coded, std::int32_t width, std::int32_t height) const;

 private:
  std::int32_t Call(const char* method, K::Object* dispatch) const;
  std::shared_ptr<K::Runtime::Instance> instance_;
  std::string path_;
};

}  // namespace cals_tool
