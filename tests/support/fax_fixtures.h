// Fixtures of the fax coder tests: in-memory streams behind a redirect table, test pages, pixel comparison.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "faxcoder/g4/testing/pbm.h"
#include "host/records.h"

namespace fax_test {

using namespace Orbimatix::Kernel;

// One in-memory stream behind a redirect table, with the dispatch records
// that carry the table.
struct MemoryIo {
  MemoryStream stream;
  Codecs::KernelCodecsRedirects io = Codecs::KernelCodecsRedirects::ForStreams();
  LOADDISPATCH load;
  SAVEDISPATCH save;

  MemoryIo() {
    load.pRedirects = &io;
    save.pRedirects = &io;
  }
  explicit MemoryIo(std::vector<std::uint8_t> bytes) : stream(std::move(bytes)) {
    load.pRedirects = &io;
    save.pRedirects = &io;
  }
};

// A 1-bit bitmap of `width` x `height` with a pattern that differs from
// tile to tile: diagonal bands whose slope and phase follow `seed` and the
// 512-pixel tile, a frame one pixel wide, and sparse specks.
BitmapHandle MakePage(std::int32_t width, std::int32_t height, std::uint32_t seed = 1);

// A bitmap all of whose pixels inside the image are black.
BitmapHandle MakeBlack(std::int32_t width, std::int32_t height);

// A page and a T.6 coding of it that is not our coder's: line y is white
// 10, black 1 + y % 6, white to the end (`width` at least 17), each coded in
// horizontal mode and V0 where the coder would take vertical modes from the
// second line on; then EOFB and zero bits to a byte boundary.
struct HandCodedPage {
  BitmapHandle page;
  std::vector<std::uint8_t> coded;
};
HandCodedPage HorizontalModeCoding(std::int32_t width, std::int32_t height);

// A sample page from the repository's samples, as a bitmap.
BitmapHandle ReadSample(const std::string& name);

// The first row in which the two bitmaps' pixels differ (all bytes that
// hold pixels, so garbage past the right edge counts too), -1 when they
// agree; -2 when their sizes differ.
std::int64_t FirstDifferentRow(const BitmapHandle& a, const BitmapHandle& b);

// LOADINFO for a decode of `width` x `height` at `offset`.
LOADINFO LoadInfo(std::int32_t width, std::int32_t height, std::uint32_t offset = 0);

// Records each progress report a coder operation makes through its
// callback, and checks them: user data, lines done in order, the total.
class ProgressRecorder {
 public:
  ProgressRecorder() = default;
  ProgressRecorder(const ProgressRecorder&) = delete;
  ProgressRecorder& operator=(const ProgressRecorder&) = delete;

  FILEREADCALLBACK* Callback() { return &callback_; }
  void Clear() { reports_.clear(); }
  // Expects exactly these reports, each with `user` and `total`.
  void Expect(const Object* user, const std::vector<std::int32_t>& linesDone, std::int32_t total) const;

 private:
  struct Report {
    Object* user;
    std::int32_t done, total;
  };
  std::vector<Report> reports_;
  FILEREADCALLBACK callback_ = [this](Object* user, std::int32_t done, std::int32_t total) {
    reports_.push_back({user, done, total});
  };
};

}  // namespace fax_test
