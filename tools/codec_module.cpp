// Locating the CALS codec for the tool, and the two fax coder operations it runs on memory.
// SPDX-License-Identifier: MIT
#include "tools/codec_module.h"

#include <optional>
#include <string>
#include <utility>

#include "host/fax_coder_contract.h"
#include "host/formats.h"
#include "host/redirects.h"
#include "host/stream.h"
#include "host/tile_geometry.h"
#include "tools/tool_error.h"

namespace cals_tool {

std::shared_ptr<CodecModule> CodecModule::Load() {
  std::string why;
  std::optional<K::Codecs::CodecClient> client = K::Codecs::CodecClient::Locate(why);
  if (!client) throw ToolError(why);
  return std::make_shared<CodecModule>(std::move(*client));
}

std::vector<std::uint8_t> CodecModule::EncodeG4(const K::BitmapHandle& bitmap) const {
  namespace C = K::Codecs;
  K::MemoryStream stream;
  C::KernelCodecsRedirects redirects = C::KernelCodecsRedirects::ForStreams();
  K::SAVEDISPATCH d;
  d.pRedirects = &redirects;
  d.pBitmap = const_cast<K::BitmapHandle*>(&bitmap);  // the coder only reads it
  d.nBits = 1;
  K::Runtime::ArgList args = C::FaxArguments<C::K_SaveRawFaxSignature>::Of(&d, &stream, d.pBitmap, 1, 0, 0, nullptr,
                                                                           nullptr, nullptr, 0, nullptr, nullptr);
  const std::int32_t status = K::Runtime::Invoke(Instance(), C::FaxOperation<C::K_SaveRawFaxSignature>::kName, args);
  if (!K::Succeeded(status)) throw StatusError(status);
  return stream.Bytes();
}

namespace {

// A fax coder load from memory: the coded bytes as a stream, a table over
// streams, the dispatch record and the 1-bit LOADINFO of the image's size.
// The records point at each other, so it stays where it is made.
struct MemoryLoad {
  MemoryLoad(std::vector<std::uint8_t> coded, std::int32_t width, std::int32_t height) : stream(std::move(coded)) {
    dispatch.pRedirects = &redirects;
    dispatch.pBitmap = &bitmap;
    info.Width = width;
    info.Height = height;
    info.BitsPerPixel = 1;
  }
  MemoryLoad(const MemoryLoad&) = delete;
  MemoryLoad& operator=(const MemoryLoad&) = delete;

  K::MemoryStream stream;
  K::Codecs::KernelCodecsRedirects redirects = K::Codecs::KernelCodecsRedirects::ForStreams();
  K::BitmapHandle bitmap;
  K::LOADDISPATCH dispatch;
  K::LOADINFO info;
};

}  // namespace

K::BitmapHandle CodecModule::DecodeG4(std::vector<std::uint8_t> coded, std::int32_t width, std::int32_t height,
                                      K::Codecs::G4CodingExtent* extent) const {
  namespace C = K::Codecs;
  MemoryLoad load(std::move(coded), width, height);
  K::Runtime::ArgList args = C::FaxArguments<C::K_LoadRawFaxSignature>::Of(&load.dispatch, &load.stream, &load.info,
                                                                           nullptr, &load.bitmap, nullptr, 1, extent);
  const std::int32_t status = K::Runtime::Invoke(Instance(), C::FaxOperation<C::K_LoadRawFaxSignature>::kName, args);
  if (status != K::status::kSuccess) throw StatusError(status);
  return std::move(load.bitmap);
}

std::int32_t CodecModule::DecodeG4Tile(std::vector<std::uint8_t> coded, std::int32_t width, std::int32_t height,
                                       bool negative) const {
  namespace C = K::Codecs;
  std::uint32_t offset = 0;
  auto size = static_cast<std::uint32_t>(coded.size());
  MemoryLoad load(std::move(coded), width, height);
  load.info.Format = K::formats::kFaxDecode;
  K::FAXTILEINFO tile;
  tile.uTiles = 1;
  tile.uWidth = K::kFaxTileSide;
  tile.uHeight = K::kFaxTileSide;
  tile.pOffsets = &offset;
  tile.pSizes = &size;
  K::ByteArray negativeMark(1, negative ? 1 : 0);
  K::Runtime::ArgList args = C::FaxArguments<C::K_LoadTiledFaxSignature>::Of(
      &load.dispatch, &load.stream, &load.info, &tile, nullptr, &load.bitmap, nullptr, 1, nullptr, &negativeMark);
  return K::Runtime::Invoke(Instance(), C::FaxOperation<C::K_LoadTiledFaxSignature>::kName, args);
}

}  // namespace cals_tool
