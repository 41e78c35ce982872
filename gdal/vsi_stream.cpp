// VsiStream: the host's stream operations mapped onto VSIFReadL, VSIFWriteL, VSIFSeekL and VSIFCloseL.
// SPDX-License-Identifier: MIT
#include "gdal/vsi_stream.h"

#include <cstdio>

namespace cals_gdal {

// Adapts a VSILFILE to the codec's stream interface. Streams come from Open or Borrow, which
// differ in whether Close releases the handle. A short write, a failed flush or a failed close
// sets failed_, which is not reset afterwards, so Close also reports earlier failures.
std::unique_ptr<VsiStream> VsiStream::Open(const std::string& path, const char* vsiMode) {
  VSILFILE* file = VSIFOpenL(path.c_str(), vsiMode);
  if (file == nullptr) return nullptr;
  return std::unique_ptr<VsiStream>(new VsiStream(file, true));
}

std::unique_ptr<VsiStream> VsiStream::Borrow(VSILFILE* file) {
  if (file == nullptr) return nullptr;
  return std::unique_ptr<VsiStream>(new VsiStream(file, false));
}

// The verdict of Close is lost here, so a caller that must know whether the data was written calls
// Close itself first.
VsiStream::~VsiStream() { Close(); }

std::uint32_t VsiStream::Read(void* buffer, std::int32_t count) {
  if (file_ == nullptr || count <= 0) return 0;
  // A short read is returned as a count and leaves failed_ alone, since reaching the end of the
  // file is normal.
  return static_cast<std::uint32_t>(VSIFReadL(buffer, 1, static_cast<size_t>(count), file_));
}

std::uint32_t VsiStream::Write(const void* buffer, std::int32_t count) {
  if (file_ == nullptr || count <= 0) return 0;
  const size_t written = VSIFWriteL(buffer, 1, static_cast<size_t>(count), file_);
  if (written != static_cast<size_t>(count)) failed_ = true;
  return static_cast<std::uint32_t>(written);
}

std::int64_t VsiStream::Seek(std::int64_t offset, std::int32_t origin) {
  if (file_ == nullptr) return -1;
  const vsi_l_offset current = VSIFTellL(file_);
  const std::int64_t target =
      K::SeekTarget(origin, offset, static_cast<std::int64_t>(current), [&]() -> std::int64_t {
        if (VSIFSeekL(file_, 0, SEEK_END) != 0) return -1;
        return static_cast<std::int64_t>(VSIFTellL(file_));
      });
  if (target < 0) {
    VSIFSeekL(file_, current, SEEK_SET);  // finding the end moved the handle
    return -1;
  }
  if (VSIFSeekL(file_, static_cast<vsi_l_offset>(target), SEEK_SET) != 0) return -1;
  return target;
}

bool VsiStream::Flush() {
  if (file_ == nullptr) return false;
  if (VSIFFlushL(file_) != 0) failed_ = true;
  return !failed_;
}

bool VsiStream::Close() {
  // A second Close also lands here and repeats the first verdict. A borrowed handle is only
  // forgotten, after which reads and writes return 0.
  if (file_ == nullptr || !owned_) {
    file_ = nullptr;
    return !failed_;
  }
  if (VSIFCloseL(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace cals_gdal
