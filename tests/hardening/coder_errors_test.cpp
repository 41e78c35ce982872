// A coder that throws or fails in a tiled load or save: the error reaches the host, one close, ViewPerspective back.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "fuzz/common/codec_requests.h"
#include "tests/doubles/fax_double_control.h"
#include "tests/doubles/module_dir.h"
#include "tests/hardening/samples.h"
#include "tests/support/counting_redirects.h"

namespace {
using namespace cals_hardening;

// Makes the coder throw or return an error in the middle of tiled saves and loads, and checks what
// the caller gets back. Each case places the coder double in a scoped module directory, scripts
// the fault into a control object and passes that object with the request. StatusOrThrown turns
// both outcomes into a status, and CountingRedirects shows whether the file was closed exactly
// once.
struct CoderFault {
  const char* what;
  std::int32_t result;
  const char* throwMessage;  // empty: return `result`
};
// Two different codes show that a status is passed through as it is, not folded into one general
// error.
const CoderFault kFaults[] = {{"throws", 1, "coder fault"}, {"returns -402", -402, ""}, {"returns -1", -1, ""}};

void Script(cals_test::FaxDoubleControl& c, const CoderFault& f) {
  c.result = f.result;
  c.throwMessage = f.throwMessage;
  c.tileSizes = {40, 41, 42, 43};
}

// Runs `request`; the status, or 0 when it threw what the coder threw.
template <typename Request>
std::int32_t StatusOrThrown(const CoderFault& f, Request request) {
  // Called outside the try block: an exception nobody scripted goes on to the test framework,
  // which fails the test.
  if (*f.throwMessage == '\0') return request();
  try {
    request();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), f.throwMessage);
    return 0;
  }
  // Reached when the request returned although a throw was scripted. The failure is not fatal, so
  // the caller still checks the closes.
  ADD_FAILURE() << "the coder's exception did not reach the host";
  return 1;
}

TEST(CoderFaults, TiledSavesCloseOnceAndRestoreTheBitmap) {
  for (const std::int32_t format : {cals_fuzz::kFormatBinaryG4, cals_fuzz::kFormatType2}) {
    for (const CoderFault& f : kFaults) {
      // Declared first and so destroyed last, after the codec, the redirects and the control.
      cals_test::ScopedModuleDirectory modules;
      modules.Place("fax-double");
      cals_test::FaxDoubleControl control;
      Script(control, f);
      // The 6 is the ViewPerspective that must still be there after the save, even when the coder
      // threw.
      cals_fuzz::BitmapHandle bitmap = cals_fuzz::PatternBitmap(600, 520, 5, 300, 6);
      cals_test::CountingRedirects io;
      cals_fuzz::Codec codec;
      const std::int32_t s =
          StatusOrThrown(f, [&] { return cals_fuzz::Save(codec, io.Table(), "out", bitmap, format, &control); });
      // Stops here because a format refused up front would never reach the coder, and the checks
      // below would say nothing about its fault.
      ASSERT_NE(s, -28) << "format " << format << " is refused as unknown";
      if (*f.throwMessage == '\0') {
        EXPECT_EQ(s, f.result) << "format " << format << ": the coder's status passes unchanged";
      }
      EXPECT_EQ(io.closes, 1) << "format " << format << ", coder " << f.what;
      EXPECT_EQ(io.badCloses, 0);
      EXPECT_EQ(bitmap.ViewPerspective, 6) << "format " << format << ", coder " << f.what;
    }
  }
}

TEST(CoderFaults, TiledLoadsCloseOnce) {
  for (const Form form : {Form::Type2Header, Form::Type2Bare, Form::Type2VariantB, Form::BinaryG4}) {
    const Sample sample = MakeSample(form, 600, 520, 2);  // by the real coder, before the double is placed
    if (sample.bytes.empty()) {
      // A form that cannot be produced is reported with its reason and skipped, not failed.
      std::printf("%s not covered: %s\n", FormName(form), sample.reason.c_str());
      continue;
    }
    for (const CoderFault& f : kFaults) {
      // Lives for one fault only, so the double's directory is gone again before the next form's
      // sample is made.
      cals_test::ScopedModuleDirectory modules;
      modules.Place("fax-double");
      cals_test::FaxDoubleControl control;
      Script(control, f);
      cals_test::CountingRedirects io;
      io.Files().Put("in", sample.bytes);
      cals_fuzz::Codec codec;
      const std::int32_t s =
          StatusOrThrown(f, [&] { return cals_fuzz::Load(codec, io.Table(), "in", &control).status; });
      if (*f.throwMessage == '\0') {
        EXPECT_EQ(s, f.result) << FormName(form);
      }
      // The first fault must end the load, with no second attempt at the coder.
      EXPECT_EQ(control.calls.size(), 1u) << FormName(form) << ": one coder call a load";
      EXPECT_EQ(io.closes, 1) << FormName(form) << ", coder " << f.what;
      EXPECT_EQ(io.badCloses, 0);
    }
  }
}

}  // namespace
