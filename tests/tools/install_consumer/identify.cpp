// Loads the installed CALS codec module through the installed kernel and identifies one file.
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <exception>

#include "host/codec_locator.h"
#include "host/kernel_codecs.h"
#include "host/module.h"
#include "host/records.h"
#include "host/redirects.h"
#include "host/stream.h"

// Builds the Cals module's path, loads it, creates its codec object and calls fltInfo by name on
// the file given as the argument. The result travels back through the INFODISPATCH record and is
// printed with the module's path and description. Exit codes separate the stages: 2 for usage, 3
// for no codec, 4 for no stream, 5 for an exception, 1 for any status but 1.
int main(int argc, char** argv) {
  using namespace Orbimatix::Kernel;
  if (argc != 2) return 2;
  try {
    const std::string path = Codecs::KernelCodecs::BuildCodecAssemblyName("Cals", true, false);
    auto module = Runtime::LoadModuleFrom(path);
    auto codec = Runtime::CreateInstance(module, Codecs::kCodecClassName);
    if (!codec) return 3;
    auto stream = FileStream::Open(argv[1], file_mode::kOpen, file_access::kRead, file_share::kRead);
    if (!stream) return 4;
    auto redirects = Codecs::KernelCodecsRedirects::ForFiles();
    FILEINFO info;
    INFODISPATCH dispatch;
    // The record holds plain pointers to these locals, so they must outlive the Invoke call.
    dispatch.fd = stream.get();
    dispatch.pRedirects = &redirects;
    dispatch.pInfo = &info;
    Runtime::ArgList args{Runtime::Arg::Ref(&dispatch)};
    const int status = Runtime::Invoke(*codec, "fltInfo", args);
    std::printf("module %s (%s)\nstatus %d format %d %dx%d\n", module->Path().c_str(), module->Description().c_str(),
                status, info.Format, info.Width, info.Height);
    return status == 1 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 5;
  }
}
