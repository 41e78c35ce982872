// Fixture of the Type 2 tests: save and load through the codec with the fax coder double, and the worked example.
// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "host/codec_requests.h"
#include "tests/doubles/fax_double_control.h"
#include "tests/doubles/module_dir.h"
#include "tests/support/counting_redirects.h"

namespace cals_test {

using Bytes = std::vector<std::uint8_t>;

// The tiles of the worked example: 1200 x 700 at 300 dpi, six tiles.
inline const std::vector<std::uint32_t> kExampleTileSizes = {100, 107, 114, 121, 128, 135};
inline constexpr std::size_t kExampleFileSize = 3174;
inline constexpr std::size_t kOdaStart = 2048;

// Big-endian bytes of a 32-bit value, for building and checking fields.
inline Bytes Be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

inline Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class TiledFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    modules.Place("fax-double");
    bitmap.Width = 1200;
    bitmap.Height = 700;
    bitmap.XResolution = 300;
    bitmap.ViewPerspective = 1;
    control.tileSizes = kExampleTileSizes;
  }

  Orbimatix::Kernel::Status Save(const char* name, std::int32_t format = 130) {
    Orbimatix::Kernel::SAVEDISPATCH d = SaveRequest(name, io.Table(), bitmap, format, &control);
    d.uFlags = 0x21;
    return codec.fltSave(&d);
  }

  Orbimatix::Kernel::Status Load(const char* name) {
    Orbimatix::Kernel::LOADDISPATCH d = LoadRequest(name, io.Table(), bitmap, &fileInfo, &control);
    return codec.fltLoad(&d);
  }

  Orbimatix::Kernel::Status LoadBytes(const Bytes& bytes) {
    io.Files().Put("in.cal", bytes);
    control.calls.clear();
    return Load("in.cal");
  }

  // fltInfo on a stream of the host's, which it leaves open.
  Orbimatix::Kernel::Status Identify(const Bytes& bytes, Orbimatix::Kernel::FILEINFO& info) {
    auto redirects = Orbimatix::Kernel::Codecs::KernelCodecsRedirects::ForStreams();
    Orbimatix::Kernel::MemoryStream stream(bytes);
    Orbimatix::Kernel::INFODISPATCH d = InfoRequest(stream, redirects, info);
    return codec.fltInfo(&d);
  }

  // The worked example as the codec saves it (header form).
  Bytes ExampleFile() {
    EXPECT_EQ(Save("example.cal"), 1);
    control.calls.clear();
    return io.Files().Get("example.cal");
  }
  // The same ODA stream without the text header.
  Bytes ExampleBareFile() {
    const Bytes file = ExampleFile();
    return Bytes(file.begin() + kOdaStart, file.end());
  }

  ScopedModuleDirectory modules;
  CountingRedirects io;
  Orbimatix::Kernel::BitmapHandle bitmap;
  Orbimatix::Kernel::FILEINFO fileInfo;
  FaxDoubleControl control;
  Orbimatix::Kernel::Codecs::Codec codec;
};

}  // namespace cals_test
