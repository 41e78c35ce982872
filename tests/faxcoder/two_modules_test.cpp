// The CALS codec module and the fax coder module in one process: one class name for both, each answers as itself.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "faxcoder/g4/g4.h"
#include "host/codec_locator.h"
#include "host/kernel_codecs.h"
#include "host/module.h"
#include "tests/support/fax_fixtures.h"

namespace {
using namespace fax_test;
using namespace Orbimatix::Kernel::Runtime;
using Orbimatix::Kernel::Codecs::KernelCodecs;

// Builds the module's name from the codec name, loads it and checks its description before
// creating the instance. The class name is the same for both modules, so only the module handed to
// CreateInstance decides which class answers.
std::shared_ptr<Instance> Load(const char* codec, const char* description) {
  auto module = LoadModuleFrom(KernelCodecs::BuildCodecAssemblyName(codec, true, false));
  EXPECT_EQ(module->Description(), description);
  return CreateInstance(module, Codecs::kCodecClassName);
}

TEST(TwoModules, EachAnswersAsItself) {
  auto cals = Load("Cals", "CALS Codec");
  auto fax = Load("Fax", "Fax Coder");
  ASSERT_NE(cals, nullptr);
  ASSERT_NE(fax, nullptr);

  ArgList none;
  // The same entry point succeeds on the CALS instance below, so this also shows that the shared
  // class name does not mix up the two method sets.
  EXPECT_THROW(Invoke(*fax, "fltInfo", none), MissingMethodError) << "the coder has no entry points";

  // The codec's K_SaveRawFax forwards to the real coder: its bytes are G4.
  BitmapHandle page = MakePage(700, 300);
  MemoryIo out;
  // Arguments go by position. A bare nullptr gives Ref no type to deduce, so each null names its
  // own.
  ArgList save{Arg::Ref(&out.save),  Arg::Ref<Stream>(&out.stream), Arg::Ref(&page), Arg::Int32(1), Arg::Int32(50),
               Arg::UInt32(0),       Arg::Ref<FILESAVECALLBACK>(nullptr), Arg::Ref<Object>(nullptr),
               Arg::Ref<std::uint32_t>(nullptr), Arg::UInt32(0), Arg::Ref<CREATEICONCALLBACK>(nullptr),
               Arg::Ref<Object>(nullptr)};
  ASSERT_EQ(Invoke(*cals, "K_SaveRawFax", save), 1);
  BitmapHandle decoded;
  // Decode writes into existing rows, so the bitmap needs its pixels first: 700 pixels take 88
  // bytes, the last 4 bits being padding.
  ASSERT_EQ(decoded.Allocate(700, 300, 1), 1);
  const auto& bytes = out.stream.Bytes();
  EXPECT_EQ(g4::Decode(bytes.data(), bytes.size(), 700, 300, decoded.Pixels(), decoded.Stride(), 700).error,
            g4::Error::None);
  EXPECT_EQ(FirstDifferentRow(decoded, page), -1);

  // The codec's fltInfo identifies a file that its fltSave wrote.
  Codecs::MemoryFiles files;
  Codecs::KernelCodecsRedirects io = files.Redirects();
  SAVEDISPATCH request;
  request.pszFile = "page.cal";
  request.pRedirects = &io;
  request.pBitmap = &page;
  request.nBits = 1;
  request.nFormat = 50;
  // The request holds a pointer to the page, so a value set here still reaches fltSave.
  page.XResolution = 200;
  ArgList saveFile{Arg::Ref<Object>(&request)};
  ASSERT_EQ(Invoke(*cals, "fltSave", saveFile), 1);
  MemoryStream saved(files.Get("page.cal"));
  FILEINFO fileInfo;
  INFODISPATCH identify;
  identify.fd = &saved;
  // The same redirects serve saving and identifying, so both calls work on the files held in
  // memory.
  identify.pRedirects = &io;
  identify.pInfo = &fileInfo;
  ArgList info{Arg::Ref<Object>(&identify)};
  ASSERT_EQ(Invoke(*cals, "fltInfo", info), 1);
  EXPECT_EQ(fileInfo.Format, 50);
  EXPECT_EQ(fileInfo.Width, 700);
}

}  // namespace
