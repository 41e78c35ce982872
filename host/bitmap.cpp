// BitmapHandle storage and the host-wide pixel-memory budget.
// SPDX-License-Identifier: MIT
#include "host/bitmap.h"

#include <atomic>
#include <utility>

#include "host/pixel_storage.h"

namespace Orbimatix::Kernel {

namespace {
// Owns the pixel storage of bitmaps and charges it to one process-wide budget. Allocate claims the
// bytes before it obtains memory, and Release gives back both; a move hands over storage and claim
// together, so the total stays unchanged. The counters are atomic because bitmaps on different
// threads share them, but a single handle has no lock of its own.
std::atomic<std::uint64_t> g_limit{pixel_memory::kDefaultLimit};
std::atomic<std::uint64_t> g_inUse{0};

// Claims `bytes` of the budget, or fails without claiming anything.
bool Claim(std::uint64_t bytes) {
  std::uint64_t used = g_inUse.load(std::memory_order_relaxed);
  do {
    // Compared by subtraction because used + bytes could wrap for a huge request. With a limit of
    // 100 and 70 in use, a claim of 30 passes and one of 31 fails.
    if (bytes > g_limit.load(std::memory_order_relaxed) || used > g_limit.load(std::memory_order_relaxed) - bytes)
      return false;
  } while (!g_inUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  return true;
}
void Unclaim(std::uint64_t bytes) { g_inUse.fetch_sub(bytes, std::memory_order_relaxed); }
}  // namespace

namespace pixel_memory {
// Lowering the limit below the amount in use frees nothing; it only makes later claims fail.
void SetLimit(std::uint64_t bytes) { g_limit.store(bytes, std::memory_order_relaxed); }
std::uint64_t Limit() { return g_limit.load(std::memory_order_relaxed); }
std::uint64_t InUse() { return g_inUse.load(std::memory_order_relaxed); }
}  // namespace pixel_memory

BitmapHandle::BitmapHandle() = default;
BitmapHandle::~BitmapHandle() { Release(); }

BitmapHandle::BitmapHandle(BitmapHandle&& other) noexcept { *this = std::move(other); }

BitmapHandle& BitmapHandle::operator=(BitmapHandle&& other) noexcept {
  if (this == &other) return *this;
  Release();
  Width = other.Width;
  Height = other.Height;
  BitsPerPixel = other.BitsPerPixel;
  XResolution = other.XResolution;
  YResolution = other.YResolution;
  ViewPerspective = other.ViewPerspective;
  // Taking the pointer and sizes leaves the source with nothing to release or unclaim. Its Width
  // and Height keep their old values, but HasPixels is false for it.
  pixels_ = std::exchange(other.pixels_, nullptr);
  stride_ = std::exchange(other.stride_, 0);
  bytes_ = std::exchange(other.bytes_, 0);
  workBytes_ = std::exchange(other.workBytes_, 0);
  allocWidth_ = std::exchange(other.allocWidth_, 0);
  allocHeight_ = std::exchange(other.allocHeight_, 0);
  allocBits_ = std::exchange(other.allocBits_, 0);
  return *this;
}

std::size_t BitmapHandle::RowBytes(std::int64_t width, std::int32_t bitsPerPixel) {
  if (width < 1 || bitsPerPixel < 1) return 0;
  const std::uint64_t bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel);
  // Rows are padded to whole 4-byte units. At 1 bit, 32 pixels give 63 / 8 = 7, masked to 4 bytes;
  // 33 pixels give 64 / 8 = 8 bytes.
  return static_cast<std::size_t>(((bits + 31) / 8) & ~std::uint64_t{3});
}

Status BitmapHandle::Allocate(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel) {
  return Allocate(width, height, bitsPerPixel, 0);
}

Status BitmapHandle::Allocate(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                              std::size_t workBytes) {
  if (width < 1 || height < 1) return status::kBadBitmapGeometry;
  if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
    return status::kBadBitmapGeometry;
  const std::size_t stride = RowBytes(width, bitsPerPixel);
  // width < 2^31 and bits <= 32 keep stride below 2^34; height < 2^31: the
  // product fits in 64 bits.
  const std::uint64_t bytes = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height);
  if (workBytes > UINT64_MAX - bytes) return status::kPixelMemoryLimit;  // beyond any limit
  const std::uint64_t storage = bytes + workBytes;
  // Any old pixels are still held and counted at this point, so allocating again needs budget for
  // both blocks at once.
  if (!Claim(storage)) return status::kPixelMemoryLimit;
  std::uint8_t* p = pixel_storage::Obtain(static_cast<std::size_t>(storage));  // zeroed, large blocks untouched
  if (p == nullptr) {
    Unclaim(storage);
    return status::kNoMemory;
  }
  // The old storage goes only once the new block is in hand, so a failure above leaves the bitmap
  // as it was. Release also clears the size fields, so it must come before they are set.
  Release();
  pixels_ = p;
  stride_ = stride;
  bytes_ = bytes;
  workBytes_ = workBytes;
  Width = allocWidth_ = width;
  Height = allocHeight_ = height;
  BitsPerPixel = allocBits_ = bitsPerPixel;
  return status::kSuccess;
}

void BitmapHandle::Release() {
  if (pixels_ != nullptr) {
    // The sum must match what Allocate claimed and obtained, which is why the sizes are zeroed
    // only afterwards.
    pixel_storage::Release(pixels_, bytes_ + workBytes_);
    Unclaim(bytes_ + workBytes_);
  }
  pixels_ = nullptr;
  stride_ = bytes_ = workBytes_ = 0;
  allocWidth_ = allocHeight_ = allocBits_ = 0;
}

void BitmapHandle::PrefaultRows(std::int32_t first, std::int32_t count) {
  if (pixels_ == nullptr || first < 0 || count < 1 || first >= allocHeight_) return;
  // Clamped without computing first + count, which could overflow: of 100 rows, first 90 and count
  // 50 give 10.
  const std::int32_t rows = count < allocHeight_ - first ? count : allocHeight_ - first;
  pixel_storage::Prefault(Row(first), static_cast<std::size_t>(rows) * stride_);
}

bool BitmapHandle::Mapped() const { return pixels_ != nullptr && bytes_ + workBytes_ >= pixel_storage::kMappedFrom; }

void BitmapHandle::PreferHugePages() { pixel_storage::PreferHugePages(pixels_, bytes_ + workBytes_); }

// If Width, Height or BitsPerPixel was changed after allocation, this is false even though the
// storage is still held and counted.
bool BitmapHandle::HasPixels() const {
  return pixels_ != nullptr && Width == allocWidth_ && Height == allocHeight_ && BitsPerPixel == allocBits_;
}

}  // namespace Orbimatix::Kernel
