// A host stream over a GDAL virtual file, so that the codec reads and writes /vsimem/, /vsizip/ and plain paths.
// SPDX-License-Identifier: MIT
#pragma once

#include <cpl_vsi.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/stream.h"

namespace cals_gdal {

namespace K = Orbimatix::Kernel;

// Either owns its VSILFILE (closed by Close() or the destructor) or borrows
// one (GDAL's open-info handle during identify), which it never closes.
class VsiStream final : public K::Stream {
 public:
  // Opens `path` with a VSIFOpenL mode string ("rb", "w+b" ...); null when
  // the virtual file layer refuses it.
  static std::unique_ptr<VsiStream> Open(const std::string& path, const char* vsiMode);
  // A stream over a handle that stays the caller's.
  static std::unique_ptr<VsiStream> Borrow(VSILFILE* file);
  ~VsiStream() override;

  std::uint32_t Read(void* buffer, std::int32_t count) override;
  std::uint32_t Write(const void* buffer, std::int32_t count) override;
  // A target before the start is refused (-1) and the position kept.
  std::int64_t Seek(std::int64_t offset, std::int32_t origin) override;
  bool Flush() override;
  bool Failed() const override { return failed_; }
  // Closes an owned handle; false when a write, the flush or the close
  // failed (a /vsimem/ or /vsizip/ file may fail only here). A borrowed
  // stream just reports Failed().
  bool Close();

 private:
  VsiStream(VSILFILE* file, bool owned) : file_(file), owned_(owned) {}
  VSILFILE* file_;
  bool owned_;
  bool failed_ = false;
};

}  // namespace cals_gdal
