// Identify, load and save through one Codec over in-memory files, for the fuzz targets, seed maker and hardening tests.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "host/codec_requests.h"
#include "host/records.h"
#include "host/redirects.h"
#include "host/stream.h"

namespace cals_fuzz {

using Orbimatix::Kernel::BitmapHandle;
using Orbimatix::Kernel::FILEINFO;
using Orbimatix::Kernel::INFODISPATCH;
using Orbimatix::Kernel::LOADDISPATCH;
using Orbimatix::Kernel::MemoryStream;
using Orbimatix::Kernel::Object;
using Orbimatix::Kernel::SAVEDISPATCH;
using Orbimatix::Kernel::Codecs::Codec;
using Orbimatix::Kernel::Codecs::KernelCodecsRedirects;
using Orbimatix::Kernel::Codecs::MemoryFiles;

using Bytes = std::vector<std::uint8_t>;

struct Identified {
  std::int32_t status = 0;
  FILEINFO info;
};

// fltInfo on a host-owned stream over a copy of the bytes.
inline Identified Identify(Codec& codec, const Bytes& bytes) {
  auto io = KernelCodecsRedirects::ForStreams();
  MemoryStream stream(bytes);
  Identified out;
  INFODISPATCH d = InfoRequest(stream, io, out.info);
  out.status = codec.fltInfo(&d);
  return out;
}

struct Loaded {
  std::int32_t status = 0;
  BitmapHandle bitmap;
  FILEINFO info;
};

// fltLoad of a named file through the given table, into a fresh bitmap.
inline Loaded Load(Codec& codec, KernelCodecsRedirects& io, const std::string& name, Object* userData = nullptr) {
  Loaded out;
  LOADDISPATCH d = LoadRequest(name.c_str(), io, out.bitmap, &out.info, userData);
  out.status = codec.fltLoad(&d);
  return out;
}

// fltSave of a bitmap as a named file in the given format, one bit per pixel.
inline std::int32_t Save(Codec& codec, KernelCodecsRedirects& io, const std::string& name, BitmapHandle& bitmap,
                         std::int32_t format, Object* userData = nullptr) {
  SAVEDISPATCH d = SaveRequest(name.c_str(), io, bitmap, format, userData);
  return codec.fltSave(&d);
}

// True when the first `columns` pixels of every row agree (rows padded to
// whole words may differ beyond them).
inline bool SamePixels(const BitmapHandle& a, const BitmapHandle& b, std::int32_t columns) {
  if (a.Height != b.Height || !a.HasPixels() || !b.HasPixels()) return false;
  const std::size_t whole = static_cast<std::size_t>(columns) / 8;
  const unsigned rest = static_cast<unsigned>(columns) % 8;
  const std::uint8_t mask = static_cast<std::uint8_t>(0xFF00u >> rest);
  for (std::int32_t y = 0; y < a.Height; ++y) {
    const std::uint8_t* ra = a.Row(y);
    const std::uint8_t* rb = b.Row(y);
    if (std::memcmp(ra, rb, whole) != 0) return false;
    if (rest != 0 && ((ra[whole] ^ rb[whole]) & mask) != 0) return false;
  }
  return true;
}

// FNV-1a over the first `columns` pixels of every row, to compare loads
// without keeping the bitmaps.
inline std::uint64_t PixelDigest(const BitmapHandle& b) {
  std::uint64_t h = 1469598103934665603ull;
  if (!b.HasPixels()) return 0;
  const std::size_t whole = static_cast<std::size_t>(b.Width) / 8;
  const unsigned rest = static_cast<unsigned>(b.Width) % 8;
  for (std::int32_t y = 0; y < b.Height; ++y) {
    const std::uint8_t* r = b.Row(y);
    for (std::size_t i = 0; i < whole; ++i) h = (h ^ r[i]) * 1099511628211ull;
    if (rest != 0) h = (h ^ (r[whole] & static_cast<std::uint8_t>(0xFF00u >> rest))) * 1099511628211ull;
  }
  return h;
}

}  // namespace cals_fuzz
