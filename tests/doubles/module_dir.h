// A temporary module directory for tests: puts a test double where the host looks for the fax coder.
// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

#include "host/kernel_codecs.h"

namespace cals_test {

// Creates an empty directory, points the host's module directory at it and
// restores the kernel's own on destruction. Place() links a module built
// into FAX_DOUBLE_DIR under the file name that a BuildCodecAssemblyName form
// gives, so the locator finds it there.
class ScopedModuleDirectory {
 public:
  ScopedModuleDirectory() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "cals-modules-XXXXXX").string();
    dir_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    Orbimatix::Kernel::Codecs::KernelCodecs::SetModuleDirectory(dir_);
  }
  ~ScopedModuleDirectory() {
    Orbimatix::Kernel::Codecs::KernelCodecs::SetModuleDirectory("");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ScopedModuleDirectory(const ScopedModuleDirectory&) = delete;
  ScopedModuleDirectory& operator=(const ScopedModuleDirectory&) = delete;

  const std::string& Path() const { return dir_; }

  // `double_name` is e.g. "fax-double"; `inSubdirectory` selects the second
  // form (<dir>/orbimatix-codecs/...) instead of the first.
  void Place(const std::string& double_name, bool inSubdirectory = false, const std::string& codec = "Fax") const {
    namespace fs = std::filesystem;
    const std::string target =
        Orbimatix::Kernel::Codecs::KernelCodecs::BuildCodecAssemblyName(codec, !inSubdirectory, false);
    fs::create_directories(fs::path(target).parent_path());
    fs::create_symlink(std::string(FAX_DOUBLE_DIR) + "/lib" + double_name + ".so", target);
  }

 private:
  std::string dir_;
};

}  // namespace cals_test
