// Module services: loading with the version handshake, instances, invocation by name and its argument checks.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "host/codec_locator.h"
#include "host/kernel_codecs.h"
#include "host/module.h"
#include "host/records.h"
#include "tests/doubles/fax_double_control.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Runtime;

// FAX_DOUBLE_DIR is set by the build and has to be an absolute path, since LoadModuleFrom refuses
// relative locations (see LoadRefusals).
const std::string kDouble = std::string(FAX_DOUBLE_DIR) + "/libfax-double.so";
using Orbimatix::Kernel::Codecs::kCodecClassName;

TEST(ModuleServices, LoadDescribeAndInvoke) {
  auto module = LoadModuleFrom(kDouble);
  EXPECT_EQ(module->Description(), "Fax coder test double");
  EXPECT_EQ(module->RecordsVersion(), kRecordsVersion);
  // An unknown class name is answered with null, not with an exception, so callers have to check
  // the result.
  EXPECT_EQ(CreateInstance(module, "No.Such.Class"), nullptr);
  auto instance = CreateInstance(module, kCodecClassName);
  ASSERT_NE(instance, nullptr);

  // The control object travels as the last argument: the double takes its return value from it and
  // records the call in it, so the test needs no other way into the loaded library.
  cals_test::FaxDoubleControl control;
  control.result = 7;
  LOADDISPATCH load;
  LOADINFO info;
  // Arguments are matched by position, count and type. A null reference still has to name its
  // type, as in Arg::Ref<Stream>(nullptr), because nothing could be deduced from the null itself.
  ArgList args{Arg::Ref(&load),    Arg::Ref<Stream>(nullptr), Arg::Ref(&info),   Arg::Ref<FILEINFO>(nullptr),
               Arg::Ref<BitmapHandle>(nullptr), Arg::Ref<FILEREADCALLBACK>(nullptr), Arg::Int32(1),
               Arg::Ref(&control)};
  EXPECT_EQ(Invoke(*instance, "K_LoadRawFax", args), 7) << "a FaxDoubleControl passes as an Object";
  EXPECT_EQ(control.calls.size(), 1u);
}

// A location loads once: later loads, on any thread, give that module; a
// location that failed is tried again, and loads once a module is there.
TEST(ModuleServices, ALocationLoadedBeforeGivesThatModule) {
  const auto first = LoadModuleFrom(kDouble);
  EXPECT_EQ(LoadModuleFrom(kDouble).get(), first.get());
  std::shared_ptr<Module> fromAnotherThread;
  // The join comes before the pointer is read, so the other thread's write is complete and
  // visible.
  std::thread([&] { fromAnotherThread = LoadModuleFrom(kDouble); }).join();
  EXPECT_EQ(fromAnotherThread.get(), first.get());

  // mkdtemp replaces the six X characters in place, so the string must be writable, and afterwards
  // it holds the real folder name.
  std::string folder = (std::filesystem::temp_directory_path() / "cals-module-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::string placed = folder + "/libfax-double-placed.so";
  // This has to fail before the copy is made: it shows that a failed location is not remembered as
  // failed.
  EXPECT_THROW(LoadModuleFrom(placed), ModuleLoadError);
  std::filesystem::copy_file(kDouble, placed);
  const auto later = LoadModuleFrom(placed);
  // Modules are told apart by location, not by content: the copy has the same bytes as kDouble and
  // still is a module of its own.
  EXPECT_NE(later.get(), first.get());
  EXPECT_EQ(later->Description(), "Fax coder test double");
  // The copied library is still loaded here. Unlinking the file does not disturb its mapping, so
  // the folder can go first.
  std::filesystem::remove_all(folder);
}

TEST(ModuleServices, InvocationErrors) {
  auto instance = CreateInstance(LoadModuleFrom(kDouble), kCodecClassName);
  ArgList none;
  EXPECT_THROW(Invoke(*instance, "fltInfo", none), MissingMethodError);
  EXPECT_THROW(Invoke(*instance, "K_LoadRawFax", none), ArgumentError) << "wrong count";
  LOADINFO info;
  // Just the first argument has the wrong type; count and kinds are right, so the error has to
  // come from the comparison of reference types.
  ArgList wrongType{Arg::Ref(&info), Arg::Ref<Stream>(nullptr), Arg::Ref(&info), Arg::Ref<FILEINFO>(nullptr),
                    Arg::Ref<BitmapHandle>(nullptr), Arg::Ref<FILEREADCALLBACK>(nullptr), Arg::Int32(1),
                    Arg::Ref<Object>(nullptr)};
  EXPECT_THROW(Invoke(*instance, "K_LoadRawFax", wrongType), ArgumentError) << "LOADINFO where a LOADDISPATCH belongs";
  LOADDISPATCH load;
  // Now the references are right and only the seventh argument differs. The value 1 would fit both
  // integer kinds, yet no conversion is made.
  ArgList wrongKind{Arg::Ref(&load), Arg::Ref<Stream>(nullptr), Arg::Ref(&info), Arg::Ref<FILEINFO>(nullptr),
                    Arg::Ref<BitmapHandle>(nullptr), Arg::Ref<FILEREADCALLBACK>(nullptr), Arg::UInt32(1),
                    Arg::Ref<Object>(nullptr)};
  EXPECT_THROW(Invoke(*instance, "K_LoadRawFax", wrongKind), ArgumentError) << "uint32 where an int32 belongs";
}

TEST(ModuleServices, ExceptionsInsideTheCalleePassThrough) {
  auto instance = CreateInstance(LoadModuleFrom(kDouble), kCodecClassName);
  cals_test::FaxDoubleControl control;
  // A message set here makes the double throw instead of returning. The exception has to cross the
  // library boundary and Invoke without being turned into one of the invocation errors.
  control.throwMessage = "callee failed";
  LOADDISPATCH load;
  LOADINFO info;
  ArgList args{Arg::Ref(&load),    Arg::Ref<Stream>(nullptr), Arg::Ref(&info),   Arg::Ref<FILEINFO>(nullptr),
               Arg::Ref<BitmapHandle>(nullptr), Arg::Ref<FILEREADCALLBACK>(nullptr), Arg::Int32(1),
               Arg::Ref(&control)};
  EXPECT_THROW(Invoke(*instance, "K_LoadRawFax", args), std::runtime_error);
}

TEST(ModuleServices, LoadRefusals) {
  EXPECT_THROW(LoadModuleFrom(std::string(FAX_DOUBLE_DIR) + "/missing.so"), ModuleLoadError);
  EXPECT_THROW(LoadModuleFrom("libfax-double.so"), ModuleLoadError) << "relative location";
  // The records version is checked while loading, so a module with other record layouts is turned
  // away before any record is passed to it.
  EXPECT_THROW(LoadModuleFrom(std::string(FAX_DOUBLE_DIR) + "/libfax-double-oldrecords.so"), ModuleLoadError)
      << "built against another records version";
  EXPECT_THROW(BindModule("liborbimatix-no-such-module.so"), ModuleLoadError);
  EXPECT_THROW(BindModule("/abs/path.so"), ModuleLoadError);
}

// The test program reaches the kernel library as bin/../lib/NAME.so.1, a
// link to NAME.so.1.0.0: the modules are looked for in the directory of the
// file itself, every link and dot-dot resolved.
TEST(ModuleServices, ModuleDirectoryIsTheKernelLibrarysOwnResolved) {
  // dladdr finds the loaded file that contains the function's address; it returns 0 when no file
  // does. The name it gives is the one used for loading, which may lead through links, hence
  // canonical below.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&Codecs::KernelCodecs::ModuleDirectory), &info), 0);
  const std::filesystem::path file = std::filesystem::canonical(info.dli_fname);
  ASSERT_FALSE(Codecs::KernelCodecs::ModuleDirectory().empty());
  EXPECT_EQ(Codecs::KernelCodecs::ModuleDirectory(), file.parent_path().string());
  // The codec name appears in lower case in the file name: "Fax" becomes
  // liborbimatix-codec-fax.so, with the module directory in front.
  EXPECT_EQ(Codecs::KernelCodecs::BuildCodecAssemblyName("Fax", true, false),
            (file.parent_path() / "liborbimatix-codec-fax.so").string());
}

}  // namespace
