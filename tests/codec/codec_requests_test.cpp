// The front end's refusals, the open modes, and closing exactly once.
// SPDX-License-Identifier: MIT
#include "host/codec_requests.h"

#include <gtest/gtest.h>

#include "codec/codec.h"
#include "tests/support/cals_headers.h"
#include "tests/support/counting_redirects.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;
using cals_test::CountingRedirects;

// Drives fltLoad and fltSave through redirects that count opens and closes, so each test can check
// the stream handling beside the status.
class CodecRequests : public ::testing::Test {
 protected:
  Status Load(const char* name) {
    LOADDISPATCH d = LoadRequest(name, io.Table(), bitmap, &fileInfo);
    return codec.fltLoad(&d);
  }
  Status Save(const char* name, int bits, int format) {
    SAVEDISPATCH d = SaveRequest(name, io.Table(), bitmap, format);
    // SaveRequest takes no bit count, so it is set on the finished record.
    d.nBits = bits;
    return codec.fltSave(&d);
  }
  CountingRedirects io;
  BitmapHandle bitmap;
  FILEINFO fileInfo;
  Codec codec;
};

TEST_F(CodecRequests, LoadWithoutFileNameOpensNothing) {
  EXPECT_EQ(Load(nullptr), -8);
  EXPECT_EQ(io.opens, 0);
}

// The open is tried once and yields no stream, so there is nothing to close.
TEST_F(CodecRequests, LoadOfMissingFileClosesNothing) {
  EXPECT_EQ(Load("missing.cal"), -10);
  EXPECT_EQ(io.opens, 1);
  EXPECT_EQ(io.closes, 0);
}

TEST_F(CodecRequests, LoadFailuresCloseTheStreamOnce) {
  auto badKey = cals_test::CanonicalRecords();
  badKey[2] = "bogus: 1";
  // Three stages of refusal: 40 bytes fall short of the 41-byte probe, a full header holds an
  // unknown key, and 1000 blanks pass the probe's length but are less than a 2048-byte header.
  const std::pair<std::vector<std::uint8_t>, Status> cases[] = {
      {std::vector<std::uint8_t>(40, 'x'), -7},
      {cals_test::CalsHeader(badKey), -9},
      {std::vector<std::uint8_t>(1000, ' '), -7},
  };
  for (const auto& [bytes, expected] : cases) {
    io.Files().Put("f.cal", bytes);
    // The counter runs on through the loop, so only the difference belongs to this load.
    const int closesBefore = io.closes;
    EXPECT_EQ(Load("f.cal"), expected);
    EXPECT_EQ(io.closes - closesBefore, 1);
  }
  EXPECT_EQ(io.lastMode, 3) << "open an existing file";
  EXPECT_EQ(io.lastAccess, 1) << "for reading";
  EXPECT_EQ(io.lastShare, 1) << "others may read";
  EXPECT_EQ(io.badCloses, 0);
  EXPECT_EQ(io.StillOpen(), 0u);
}

TEST_F(CodecRequests, SaveRefusalsOpenNothing) {
  bitmap.Width = bitmap.Height = 8;
  io.Files().Put("keep.cal", {1, 2, 3});
  // Each call has one fault only: 8 bits with the valid format 50, then 1 bit with format 51. Both
  // must be found before the open, since opening for a save could already destroy the existing
  // file.
  EXPECT_EQ(Save("keep.cal", 8, 50), -27);
  EXPECT_EQ(Save("keep.cal", 1, 51), -16);
  EXPECT_EQ(io.opens, 0);
  EXPECT_EQ(io.Files().Get("keep.cal"), (std::vector<std::uint8_t>{1, 2, 3})) << "a refused save leaves the file";
}

TEST_F(CodecRequests, SaveThatCannotOpen) {
  io.Table().Open = [](const char*, std::int32_t, std::int32_t, std::int32_t) -> Stream* { return nullptr; };
  bitmap.Width = bitmap.Height = 8;
  // A failed open has its own status for saving, -14, where a load reports -10.
  EXPECT_EQ(Save("x.cal", 1, 50), -14);
}

TEST_F(CodecRequests, WrongOrMissingRecords) {
  INFODISPATCH info;
  LOADDISPATCH load;
  // The records fail in two ways below: a wrong kind passed to an entry point, or the right kind
  // with required fields unset. A file name alone does not make a load record complete.
  load.pszFile = "x";  // but no redirect table
  EXPECT_EQ(codec.fltInfo(nullptr), status::kWrongDispatch);
  EXPECT_EQ(codec.fltLoad(nullptr), status::kWrongDispatch);
  EXPECT_EQ(codec.fltSave(nullptr), status::kWrongDispatch);
  EXPECT_EQ(codec.fltLoad(&info), status::kWrongDispatch);
  EXPECT_EQ(codec.fltSave(&load), status::kWrongDispatch);
  EXPECT_EQ(codec.fltInfo(&load), status::kWrongDispatch);
  EXPECT_EQ(codec.fltInfo(&info), status::kWrongDispatch) << "INFODISPATCH without table and FILEINFO";
  EXPECT_EQ(codec.fltLoad(&load), status::kWrongDispatch);
  EXPECT_EQ(io.opens, 0);
}

}  // namespace
