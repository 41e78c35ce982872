// The bridge: the locator's three attempts, -357, results and errors passed through, a new coder per call.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "faxbridge/fax_bridge.h"
#include "host/kernel_codecs.h"
#include "tests/doubles/fax_double_control.h"
#include "tests/doubles/module_dir.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;
using cals_test::FaxDoubleControl;
using cals_test::ScopedModuleDirectory;

// Calls each of the four operations once with the control as user data and
// returns their results in order.
std::vector<std::int32_t> CallAll(FaxDoubleControl& control, std::uint32_t* loadSize = nullptr,
                                  std::uint32_t* tiledSize = nullptr) {
  auto io = KernelCodecsRedirects::ForStreams();
  // One stream serves all four calls, so the tiled save starts where the raw save left the
  // position.
  MemoryStream stream;
  BitmapHandle bitmap;
  LOADINFO info;
  FILEINFO fileInfo;
  FAXTILEINFO tiles;
  LOADDISPATCH load;
  load.pRedirects = &io;
  load.pUserData = &control;
  SAVEDISPATCH save;
  save.pRedirects = &io;
  save.pUserData = &control;
  // A braced list is evaluated from left to right, so the calls run in the order written and
  // control.calls can be compared with a fixed sequence. loadSize receives the size from the raw
  // save, tiledSize the one from the tiled save.
  return {
      BridgeLoadRawFax({.pDispatch = &load,
                        .fd = &stream,
                        .pLoadInfo = &info,
                        .pFileInfo = &fileInfo,
                        .pBitmap = &bitmap,
                        .lpUserData = &control}),
      BridgeLoadTiledFax({.pDispatch = &load,
                          .fd = &stream,
                          .pLoadInfo = &info,
                          .pFileInfo = &fileInfo,
                          .pBitmap = &bitmap,
                          .lpUserData = &control,
                          .pTileInfo = &tiles}),
      BridgeSaveRawFax({.pDispatch = &save,
                        .fd = &stream,
                        .pBitmap = &bitmap,
                        .nFormat = 50,
                        .lpUserData = &control,
                        .pSize = loadSize}),
      BridgeSaveTiledFax({.pDispatch = &save,
                          .fd = &stream,
                          .pBitmap = &bitmap,
                          .nFormat = 130,
                          .lpUserData = &control,
                          .pSize = tiledSize,
                          .pTileInfo = &tiles,
                          .uDummyBytes = 6}),
  };
}

// Returns how many instances the module had made before this probe: if it had made 7, the probe is
// the eighth and 8 - 1 gives 7. Readings can be compared only while the module stays loaded, since
// its counter starts again at 0 with a fresh load.
int DoubleInstances(const std::string& path) {
  auto module = Runtime::LoadModuleFrom(path);
  // Created directly and not through the bridge, so a probe adds exactly one instance.
  auto instance = Runtime::CreateInstance(module, kCodecClassName);
  Runtime::ArgList none;
  // The probe itself makes one instance.
  return Runtime::Invoke(*instance, "Instances", none) - 1;
}

// The empty directory defeats the two attempts that use a path. The third asks the system loader,
// so this test also needs a loader path without a module of the bare name.
TEST(FaxBridge, NoCoderGivesMinus357AndZeroSize) {
  ScopedModuleDirectory empty;
  FaxDoubleControl control;
  // Start away from 0, so that the zeros below prove that the bridge wrote both sizes.
  std::uint32_t a = 77, b = 77;
  EXPECT_EQ(CallAll(control, &a, &b), (std::vector<std::int32_t>{-357, -357, -357, -357}));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
  EXPECT_TRUE(control.calls.empty());
}

TEST(FaxBridge, FirstAttemptFindsCoderBesideTheKernel) {
  ScopedModuleDirectory dir;
  dir.Place("fax-double");
  FaxDoubleControl control;
  // Differs from the control's default of 1, so the results must come from this script.
  control.result = 2;
  control.reportSize = 4321;
  std::uint32_t a = 0, b = 0;
  EXPECT_EQ(CallAll(control, &a, &b), (std::vector<std::int32_t>{2, 2, 2, 2})) << "coder results pass unchanged";
  EXPECT_EQ(control.calls,
            (std::vector<std::string>{"K_LoadRawFax", "K_LoadTiledFax", "K_SaveRawFax", "K_SaveTiledFax"}));
  EXPECT_TRUE(control.pSizeGiven) << "pSize travels as a one-element array";
  EXPECT_EQ(a, 4321u);
  EXPECT_EQ(b, 4321u);
}

// With N instances made before, the first probe returns N and leaves N + 1, the four calls bring
// it to N + 5, and the second probe makes one more and returns N + 5. The difference is 5; a coder
// shared between calls would give less.
TEST(FaxBridge, EachCallCreatesANewCoderInstance) {
  ScopedModuleDirectory dir;
  dir.Place("fax-double");
  const std::string path = KernelCodecs::BuildCodecAssemblyName("Fax", true, false);
  const int before = DoubleInstances(path);
  FaxDoubleControl control;
  CallAll(control);
  EXPECT_EQ(DoubleInstances(path) - before, 4 + 1) << "four calls, plus the earlier probe";
}

// Only the subdirectory holds a module, so each operation has to get past a failed first attempt.
// Four recorded calls show that none ran twice on the way.
TEST(FaxBridge, SecondAttemptAfterFirstFails) {
  ScopedModuleDirectory dir;
  dir.Place("fax-double", /*inSubdirectory=*/true);
  FaxDoubleControl control;
  EXPECT_EQ(CallAll(control), (std::vector<std::int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(control.calls.size(), 4u);
}

// A module refused while loading counts as a failed attempt, so the search goes on to the good
// module in the subdirectory.
TEST(FaxBridge, ModuleOfAnotherRecordsVersionIsRefusedAndTheNextAttemptMade) {
  ScopedModuleDirectory dir;
  dir.Place("fax-double-oldrecords");
  dir.Place("fax-double", /*inSubdirectory=*/true);
  EXPECT_THROW(Runtime::LoadModuleFrom(KernelCodecs::BuildCodecAssemblyName("Fax", true, false)),
               Runtime::ModuleLoadError);
  FaxDoubleControl control;
  // CallAll runs all four operations whichever result is looked at, hence the count of 4 on the
  // next line.
  EXPECT_EQ(CallAll(control)[0], 1);
  EXPECT_EQ(control.calls.size(), 4u);
}

// Unlike a module that fails to load, one that loads but lacks the class is final. The working
// module at the second path is there to show that it is left alone.
TEST(FaxBridge, ModuleWithoutTheClassEndsTheSearch) {
  ScopedModuleDirectory dir;
  dir.Place("fax-double-noclass");
  dir.Place("fax-double", /*inSubdirectory=*/true);
  FaxDoubleControl control;
  EXPECT_EQ(CallAll(control), (std::vector<std::int32_t>{-357, -357, -357, -357}));
  EXPECT_TRUE(control.calls.empty()) << "the second attempt is not made";
}

TEST(FaxBridge, ErrorsInsideTheCoderPassThrough) {
  ScopedModuleDirectory dir;
  dir.Place("fax-double");
  FaxDoubleControl control;
  control.throwMessage = "inside the coder";
  auto io = KernelCodecsRedirects::ForStreams();
  // pUserData stays unset and neither stream nor bitmap is passed: the double takes the control
  // from the argument and does not touch the other two in a raw load.
  LOADDISPATCH load;
  load.pRedirects = &io;
  LOADINFO info;
  try {
    BridgeLoadRawFax({.pDispatch = &load, .pLoadInfo = &info, .lpUserData = &control});
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    // The text is compared because the bridge or the locator could throw a runtime_error of its
    // own; only the scripted message proves that the coder's exception arrived.
    EXPECT_STREQ(e.what(), "inside the coder");
  }
}

// No scoped directory is set here, so the names come from the kernel's own module directory.
TEST(FaxBridge, ModuleNamesAreAbsoluteOrBare) {
  const std::string first = KernelCodecs::BuildCodecAssemblyName("Fax", true, false);
  const std::string second = KernelCodecs::BuildCodecAssemblyName("Fax", false, false);
  const std::string third = KernelCodecs::BuildCodecAssemblyName("Fax", false, true);
  // Guards the index below. The second name needs no such guard, as indexing an empty std::string
  // at 0 yields a null character, which fails the comparison.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0], '/');
  EXPECT_EQ(second[0], '/');
  EXPECT_NE(first, second);
  EXPECT_EQ(third, "liborbimatix-codec-fax.so");
  // A codec name with path parts gives an empty name, so it cannot lead out of the module
  // directory.
  EXPECT_TRUE(KernelCodecs::BuildCodecAssemblyName("../evil", true, false).empty());
  EXPECT_FALSE(KernelCodecs::SetModuleDirectory("relative/dir")) << "never a path relative to the current directory";
  // The two loading functions take different names: this one refuses a bare name, and BindModule
  // refuses a path relative to the current directory.
  EXPECT_THROW(Runtime::LoadModuleFrom("liborbimatix-codec-fax.so"), Runtime::ModuleLoadError);
  EXPECT_THROW(Runtime::BindModule("./liborbimatix-codec-fax.so"), Runtime::ModuleLoadError);
}

// Run by ctest with LD_LIBRARY_PATH at a directory holding the double under
// the coder's bare file name.
TEST(FaxBridgeBareName, ThirdAttemptBindsThroughTheSystemLoader) {
  // Stops early with a clear message where the variable is not set. The separate suite name lets
  // this test be run apart from the others, since a coder on the loader path would break the one
  // that expects -357.
  ASSERT_NE(std::getenv("LD_LIBRARY_PATH"), nullptr) << "needs LD_LIBRARY_PATH (run through ctest)";
  // Empty, so that the first two attempts fail and only the bare name is left.
  ScopedModuleDirectory empty;
  FaxDoubleControl control;
  EXPECT_EQ(CallAll(control), (std::vector<std::int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(control.calls.size(), 4u);
}

}  // namespace
