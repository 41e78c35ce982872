// CALS Type 1 load and save through the bridge, against the fax coder test double.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <stdexcept>

#include "codec/codec.h"
#include "host/codec_requests.h"
#include "tests/doubles/fax_double_control.h"
#include "tests/doubles/module_dir.h"
#include "tests/support/cals_headers.h"
#include "tests/support/counting_redirects.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;
using cals_test::FaxDoubleControl;

class CodecType1 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The double has to be in place before the first request, because the coder is looked up in
    // this directory.
    modules.Place("fax-double");
    bitmap.Width = 1728;
    bitmap.Height = 2200;
    bitmap.XResolution = 300;
    // Deliberately not 1, the value the coder sees during a save, so a missing restore would be
    // noticed.
    bitmap.ViewPerspective = 3;
  }
  Status Save(const char* name) {
    SAVEDISPATCH d = SaveRequest(name, io.Table(), bitmap, 50, &control);
    // An arbitrary pattern to show that a Type 1 save hands the caller's flags to the coder
    // unchanged.
    d.uFlags = 0x55;
    return codec.fltSave(&d);
  }
  Status Load(const char* name) {
    LOADDISPATCH d = LoadRequest(name, io.Table(), bitmap, &fileInfo, &control);
    return codec.fltLoad(&d);
  }

  // Declared first and therefore destroyed last, so the module directory outlives the codec and
  // the streams.
  cals_test::ScopedModuleDirectory modules;
  cals_test::CountingRedirects io;
  BitmapHandle bitmap;
  FILEINFO fileInfo;
  FaxDoubleControl control;
  Codec codec;
};

TEST_F(CodecType1, SaveWritesHeaderThenCoderData) {
  control.tileSizes = {100};
  ASSERT_EQ(Save("out.cal"), 1);
  ASSERT_EQ(control.calls, std::vector<std::string>{"K_SaveRawFax"});
  EXPECT_EQ(control.streamPositionAtCall, 2048) << "the coder writes right behind the header";
  EXPECT_EQ(control.viewPerspectiveDuringCall, 1) << "rows go out in stored order";
  EXPECT_EQ(bitmap.ViewPerspective, 3) << "and the bitmap gets its own back";
  EXPECT_EQ(control.nFormat, 50);
  EXPECT_EQ(control.uFlags, 0x55u);
  EXPECT_EQ(control.uEngFlags, 0u);
  EXPECT_EQ(control.nBitsPerPixel, 1);
  const auto file = io.Files().Get("out.cal");
  // 2048 header bytes and the 100 bytes the double was told to write; Type 1 adds no framing
  // around the coder's data.
  ASSERT_EQ(file.size(), 2148u);
  EXPECT_EQ(std::string(file.begin() + 896, file.begin() + 912), "rorient: 180,270") << "orientation of the bitmap";
  EXPECT_EQ(io.lastMode, 2);
  EXPECT_EQ(io.lastAccess, 3);
  EXPECT_EQ(io.lastShare, 2);
  EXPECT_EQ(io.closes, 1);
}

// Three ways out after the bitmap was switched to upright: a coder error, a coder success and an
// exception. The close count adds up over them, one for each save, which makes 3 at the end.
TEST_F(CodecType1, SaveRestoresViewPerspectiveOnEveryWayOut) {
  control.result = -401;
  EXPECT_EQ(Save("a.cal"), -401);
  EXPECT_EQ(bitmap.ViewPerspective, 3);

  control.result = 2;
  EXPECT_EQ(Save("b.cal"), 2) << "a save passes the coder's value on unchanged";

  control.throwMessage = "coder blew up";
  EXPECT_THROW(Save("c.cal"), std::runtime_error);
  EXPECT_EQ(bitmap.ViewPerspective, 3);
  EXPECT_EQ(io.closes, 3) << "closed also when the coder throws";
  EXPECT_EQ(io.StillOpen(), 0u);
  EXPECT_EQ(io.badCloses, 0);
}

TEST_F(CodecType1, SaveWithoutCoder) {
  // Takes the place of the fixture's directory until the end of the test, so the lookup finds no
  // coder. The header is written before that lookup and is not taken back.
  cals_test::ScopedModuleDirectory empty;  // nothing to find there
  EXPECT_EQ(Save("d.cal"), -357);
  EXPECT_EQ(bitmap.ViewPerspective, 3);
  EXPECT_EQ(io.Files().Get("d.cal").size(), 2048u) << "the header stays as written";
}

TEST_F(CodecType1, HeaderFailureNeverTouchesTheBitmap) {
  // No orientation record exists for 9, so the header fails before the view perspective is
  // switched and before the coder is called. The stream is open by then and still has to be
  // closed.
  bitmap.ViewPerspective = 9;
  EXPECT_EQ(Save("e.cal"), -13);
  EXPECT_EQ(bitmap.ViewPerspective, 9);
  EXPECT_TRUE(control.calls.empty());
  EXPECT_EQ(io.closes, 1);
}

// The header's values reach the coder in its load info: the pel counts as width and height, the
// density as resolution, and an offset of 2048 where the coded data begins. Format becomes 70
// here, while a save passes 50.
TEST_F(CodecType1, LoadHandsTheCoderTheHeader) {
  io.Files().Put("in.cal", cals_test::CalsHeader(cals_test::CanonicalRecords(
                               "rtype: 1", "rorient: 270,090", "rpelcnt: 000640,000480", "rdensty: 0400")));
  bitmap.ViewPerspective = 5;
  control.result = 2;
  EXPECT_EQ(Load("in.cal"), 1) << "any coder result of 1 or more is success";
  ASSERT_EQ(control.calls, std::vector<std::string>{"K_LoadRawFax"});
  EXPECT_EQ(control.loadInfo.Format, 70);
  EXPECT_EQ(control.loadInfo.Offset, 2048u);
  EXPECT_EQ(control.loadInfo.Width, 640);
  EXPECT_EQ(control.loadInfo.Height, 480);
  EXPECT_EQ(control.loadInfo.XResolution, 400);
  EXPECT_EQ(control.loadInfo.Flags, 0x400u);
  EXPECT_EQ(control.loadInfo.BitsPerPixel, 1);
  // The 5 is the value the bitmap had before the load. The header's own flag 0x400 would map to 7
  // in ViewPerspectiveFromFlags.
  EXPECT_EQ(fileInfo.ViewPerspective, 5) << "file and bitmap agree on the orientation";
  EXPECT_EQ(io.closes, 1);

  control.result = -402;
  EXPECT_EQ(Load("in.cal"), -402);
  control.throwMessage = "decoder fault";
  EXPECT_THROW(Load("in.cal"), std::runtime_error);
  // One close for each of the three loads: the success, the coder error and the exception.
  EXPECT_EQ(io.closes, 3);
  EXPECT_EQ(io.StillOpen(), 0u);
}

}  // namespace
