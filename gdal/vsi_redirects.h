// The redirect table a GDAL host gives the codec: every open goes to GDAL's virtual file layer, every close is checked.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "host/redirects.h"

namespace cals_gdal {

// Open maps the platform's mode and access numbers onto VSIFOpenL modes
// (open for reading "rb", read and write "r+b", create or replace "w+b");
// share is advisory and ignored, as on POSIX. Close releases the stream
// and notes when any write, the flush or the close itself failed, so that a
// save the codec reports as done is trusted only when Failure() is empty.
class VsiRedirects {
 public:
  VsiRedirects();
  Orbimatix::Kernel::Codecs::KernelCodecsRedirects& Table() { return table_; }
  // Empty while every closed stream was complete.
  std::string Failure() const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::string failure;
  };
  std::shared_ptr<State> state_;
  Orbimatix::Kernel::Codecs::KernelCodecsRedirects table_;
};

}  // namespace cals_gdal
