// The CALS codec module as the Python package reaches it: found once by the host's search, its entry points called by name.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "host/module.h"
#include "host/records.h"
#include "host/status.h"

namespace calscodec_py {

namespace K = Orbimatix::Kernel;

// A request the codec (or the host below it) answered with a failure status.
class StatusFailure : public std::runtime_error {
 public:
  explicit StatusFailure(K::Status status) : std::runtime_error(K::StatusMessage(status)), status_(status) {}
  K::Status Status() const { return status_; }

 private:
  K::Status status_;
};

// The codec module could not be found; the text lists every attempt.
class CodecMissing : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One codec instance for the whole process, shared by all threads: the codec
// keeps no state between requests, so concurrent calls need no lock.
class CodecHost {
 public:
  // Locates the "Cals" module on first use; throws CodecMissing.
  static const CodecHost& Get();

  const std::string& Path() const { return path_; }
  // Each returns the codec's status unchanged.
  K::Status Info(K::Stream& stream, K::KernelCodecsRedirects& redirects, K::FILEINFO& info) const;
  K::Status Load(const std::string& name, K::KernelCodecsRedirects& redirects, K::BitmapHandle& bitmap,
                 K::FILEINFO& info) const;
  K::Status Save(const std::string& name, K::KernelCodecsRedirects& redirects, K::BitmapHandle& bitmap,
                 K::Status format) const;

 private:
  CodecHost(std::shared_ptr<K::Runtime::Instance> instance, std::string path);
  K::Status Call(const char* method, K::Object& dispatch) const;

  std::shared_ptr<K::Runtime::Instance> instance_;
  std::string path_;
};

// Throws StatusFailure unless the status is a success.
void Check(K::Status status);

}  // namespace calscodec_py
