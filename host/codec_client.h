// A codec module as a host calls it: found by the three-attempt search, its entry points invoked by name.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/abi.h"
#include "host/module.h"
#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// One instance of the CALS codec's class. The codec keeps no state between
// requests, so one client serves any number of requests on any thread. Each
// request returns the codec's status unchanged; an error the host or the
// codec raises passes through to the caller.
class ORB_HOST_API CodecClient {
 public:
  // A new instance from the "Cals" module (LocateCodecModule); none when no
  // attempt gives the codec class, with `why` saying what each attempt said.
  static std::optional<CodecClient> Locate(std::string& why);
  // One client for the whole process, located on first use. A failed search
  // is not remembered: the next call searches again.
  static const CodecClient* Shared(std::string& why);

  // The module's file.
  const std::string& Path() const { return path_; }

  // fltInfo on an open stream, which stays the caller's.
  Status Info(Stream& stream, KernelCodecsRedirects& redirects, FILEINFO& info) const;
  // fltLoad of `name` into `bitmap`; `progress`, when given, hears the fax
  // coder's lines done.
  Status Load(const std::string& name, KernelCodecsRedirects& redirects, BitmapHandle& bitmap, FILEINFO& info,
              FILEREADCALLBACK* progress = nullptr) const;
  // The same with the dispatch's pUserData, which the codec hands to the
  // fax coder as it is (host/g4_coding_extent.h).
  Status Load(const std::string& name, KernelCodecsRedirects& redirects, BitmapHandle& bitmap, FILEINFO& info,
              FILEREADCALLBACK* progress, Object* userData) const;
  // fltSave of the bitmap at one bit per pixel to `name` as host format
  // `format` (50, 129, 130); `progress` as for Load.
  Status Save(const std::string& name, KernelCodecsRedirects& redirects, BitmapHandle& bitmap, std::int32_t format,
              FILESAVECALLBACK* progress = nullptr) const;
  // The same with the dispatch's uFlags and pUserData, which the codec hands
  // to the fax coder as they are (host/stored_g4_coding.h).
  Status Save(const std::string& name, KernelCodecsRedirects& redirects, BitmapHandle& bitmap, std::int32_t format,
              FILESAVECALLBACK* progress, std::uint32_t flags, Object* userData) const;

 protected:
  // For hosts that call the codec's forwarding fax coder operations.
  Runtime::Instance& Instance() const { return *instance_; }

 private:
  CodecClient(std::shared_ptr<Runtime::Instance> instance, std::string path);
  Status Invoke(const char* entryPoint, Object& dispatch) const;

  std::shared_ptr<Runtime::Instance> instance_;
  std::string path_;
};

}  // namespace Orbimatix::Kernel::Codecs
