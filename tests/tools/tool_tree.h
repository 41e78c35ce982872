// A relocated install-like tree of the cals program for tests: bin/cals, lib/ with the kernel, codec and a fax coder.
// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

#include "host/kernel_codecs.h"

namespace cals_test {

// Copies (not links: the kernel finds modules beside its own real path)
// the built program and libraries (the program's format modules among
// them) into a fresh temporary tree, with the real
// fax coder when the build has one and the raw stand-in otherwise. The
// tests' own process is pointed at the same lib/ for the codec module.
class ToolTree {
 public:
  // `coder`: a fax coder module to use instead.
  explicit ToolTree(const std::string& coder = {}) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "cals-tree-XXXXXX").string();
    root_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    fs::create_directories(root_ + "/bin");
    fs::create_directories(root_ + "/lib");
    fs::copy_file(CALS_PROGRAM, Program());
    const fs::path lib(CALS_LIB_DIR);
    fs::copy_file(lib / "liborbimatix-kernel.so.1", Lib() + "/liborbimatix-kernel.so.1");
    fs::copy_file(lib / "liborbimatix-codec-cals.so", Lib() + "/liborbimatix-codec-cals.so");
    for (const char* module :
         {CALS_FORMAT_MODULE_PNG, CALS_FORMAT_MODULE_PNG_OUTPUT, CALS_FORMAT_MODULE_TIFF, CALS_FORMAT_MODULE_PDF,
          CALS_FORMAT_MODULE_GZIP})
      fs::copy_file(lib / module, Lib() + "/" + module);
    const fs::path realCoder = lib / "liborbimatix-codec-fax.so";
    realCoder_ = fs::exists(realCoder);
    const fs::path chosen = !coder.empty() ? fs::path(coder) : realCoder_ ? realCoder : fs::path(RAW_FAX_STANDIN);
    realCoder_ = realCoder_ && coder.empty();
    fs::copy_file(chosen, Lib() + "/liborbimatix-codec-fax.so");
    Orbimatix::Kernel::Codecs::KernelCodecs::SetModuleDirectory(Lib());
  }
  ~ToolTree() {
    Orbimatix::Kernel::Codecs::KernelCodecs::SetModuleDirectory("");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ToolTree(const ToolTree&) = delete;
  ToolTree& operator=(const ToolTree&) = delete;

  std::string Program() const { return root_ + "/bin/cals"; }
  std::string Lib() const { return root_ + "/lib"; }
  // A scratch directory inside the tree.
  std::string Work() const {
    std::filesystem::create_directories(root_ + "/work");
    return root_ + "/work";
  }
  bool RealCoder() const { return realCoder_; }

 private:
  std::string root_;
  bool realCoder_ = false;
};

}  // namespace cals_test
