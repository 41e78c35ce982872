// The host's bitmap: 1-bit (or deeper) pixels owned by the host, allocated within a host-wide memory limit.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/object.h"
#include "host/status.h"

namespace Orbimatix::Kernel {

// Pixel layout: rows top to bottom in stored order, each row padded to whole
// 32-bit words; at 1 bit per pixel the most significant bit of a byte is the
// leftmost pixel and 1 is black. Freshly allocated pixels are 0 (white).
//
// Width, Height, BitsPerPixel and the resolutions are plain fields, as the
// host's records are: a caller may describe a bitmap without pixels (a
// header writer needs nothing more). Pixel access requires storage made by
// Allocate for exactly the stated Width, Height and BitsPerPixel.
class ORB_HOST_API BitmapHandle : public Object {
 public:
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BitsPerPixel = 1;
  std::int32_t XResolution = 0;
  std::int32_t YResolution = 0;
  std::int32_t ViewPerspective = 1;  // the host's orientation code, 1 to 8

  BitmapHandle();
  ~BitmapHandle() override;
  BitmapHandle(const BitmapHandle&) = delete;
  BitmapHandle& operator=(const BitmapHandle&) = delete;
  BitmapHandle(BitmapHandle&&) noexcept;
  BitmapHandle& operator=(BitmapHandle&&) noexcept;

  // Allocates zeroed storage for width x height at bitsPerPixel (1, 8, 24 or
  // 32) and sets the three fields. Storage from 64 KiB below 2 MiB (a letter
  // page up to 400 dpi) comes present; larger storage fills as it is
  // written, so that data which ends early costs no memory for the lines it
  // lacks (but for a block up to 8 MiB that this thread released before,
  // which comes back present and cleared). Refused with kPixelMemoryLimit when the
  // host-wide limit would be passed, kBadBitmapGeometry for a size below 1,
  // and kNoMemory when the system has no memory; the bitmap is unchanged then.
  Status Allocate(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel = 1);
  // The same, with `workBytes` more storage after the last row for a loader
  // that fills the rows from data longer than they are (PNG scanlines, one
  // filter byte a row, inflated in place and then moved to their rows). The
  // room is zeroed with the pixels, counts against the host-wide limit with
  // them and lives as long as they do; what a loader leaves there is no pixel.
  Status Allocate(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel, std::size_t workBytes);
  void Release();

  // True when storage exists for the current Width, Height and BitsPerPixel.
  bool HasPixels() const;
  std::size_t Stride() const { return stride_; }
  std::size_t SizeBytes() const { return bytes_; }  // the rows alone
  std::size_t WorkBytes() const { return workBytes_; }
  // Whether the storage (rows and work room) is a mapping of its own rather
  // than heap memory: what fills as it is written.
  bool Mapped() const;
  std::uint8_t* Pixels() { return pixels_; }
  const std::uint8_t* Pixels() const { return pixels_; }
  std::uint8_t* Row(std::int32_t y) { return pixels_ + static_cast<std::size_t>(y) * stride_; }
  const std::uint8_t* Row(std::int32_t y) const { return pixels_ + static_cast<std::size_t>(y) * stride_; }

  // Makes the storage of rows [first, first + count) present and writable
  // on the calling thread before it writes them (rows outside the bitmap
  // are ignored). Pixels are unchanged: a thread about to fill a band of a
  // large bitmap calls it so that its writes take no page faults.
  void PrefaultRows(std::int32_t first, std::int32_t count);

  // Lets the pages of a large bitmap not yet written come as 2 MiB huge
  // pages: called by a loader before many threads fill it, whose small-page
  // faults would serialise. Small bitmaps and pixels are unchanged.
  void PreferHugePages();

  // Bytes per row for a width and depth: (bits x width + 31) / 8, rounded
  // down to a multiple of 4. 0 for widths below 1.
  static std::size_t RowBytes(std::int64_t width, std::int32_t bitsPerPixel);

 private:
  std::uint8_t* pixels_ = nullptr;
  std::size_t stride_ = 0;
  std::size_t bytes_ = 0;
  std::size_t workBytes_ = 0;  // storage after the rows: bytes_ + workBytes_ in all
  std::int32_t allocWidth_ = 0, allocHeight_ = 0, allocBits_ = 0;
};

// The host-wide budget for pixel storage of all live bitmaps together.
namespace pixel_memory {
inline constexpr std::uint64_t kDefaultLimit = 4ull << 30;  // 4 GiB
ORB_HOST_API void SetLimit(std::uint64_t bytes);
ORB_HOST_API std::uint64_t Limit();
ORB_HOST_API std::uint64_t InUse();
}  // namespace pixel_memory

}  // namespace Orbimatix::Kernel
