// Temporary output files: openat O_EXCL beside the target, fchmod, writeback, fsync, renameat; same-file check by inode.
// SPDX-License-Identifier: MIT
#include "tools/pending_output.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>

#include "tools/local_file_system.h"
#include "tools/temporary_files.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {
mode_t g_umask = 022;

// ".<name>.XXXXXX": the dot, the separator and six random characters take 8
// bytes, so a name of up to NAME_MAX - 8 bytes is kept whole and a longer
// one is cut; the temporary is found by its descriptor, never by its name.
constexpr std::size_t kSuffixBytes = 6;
constexpr std::size_t kNameRoom = NAME_MAX - kSuffixBytes - 2;
constexpr int kCreateAttempts = 100;

// A seed from the kernel's generator: one system call, where
// std::random_device first asks the processor what it offers (cpuid, which
// a hypervisor traps: 0.3 % of a whole 300 dpi conversion). Should the call
// fail, the clock, the thread and the process still make the names differ;
// O_EXCL keeps a clash harmless either way.
std::uint64_t NameSeed() {
  std::uint64_t seed = 0;
  if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) return seed;
  thread_local const int here = 0;
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         reinterpret_cast<std::uintptr_t>(&here) ^ (static_cast<std::uint64_t>(::getpid()) << 32);
}

std::string TemporaryName(const std::string& name) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{NameSeed()};
  std::string temp = "." + name.substr(0, kNameRoom) + ".";
  for (std::size_t i = 0; i < kSuffixBytes; ++i) temp += kAlphabet[random() % (sizeof kAlphabet - 1)];
  return temp;
}
}  // namespace

void CaptureUmask() {
  g_umask = ::umask(022);
  ::umask(g_umask);
}

PendingOutput::PendingOutput(const std::string& output) : target_(ResolveOutput(output)) {
  directoryFd_ = ::open(target_.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd_ < 0) throw SystemError("cannot open the directory " + target_.directory);
  if (!CreateUnnamed()) CreateNamed();
}

bool PendingOutput::CreateUnnamed() {
  // Linked by its /proc descriptor path, the way open(2) gives for it
  // (AT_EMPTY_PATH needs a capability); checked once.
  static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
  if (target_.exists || !linkable || !OnLocalFileSystem(directoryFd_)) return false;
  // Any refusal (no O_TMPFILE here, no room, no permission) is left to the
  // named create, which reports it.
  const int fd = ::openat(directoryFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  fd_ = fd;
  unnamed_ = true;
  tempName_ = TemporaryName(target_.name);
  return true;
}

void PendingOutput::CreateNamed() {
  for (int attempt = 0; attempt < kCreateAttempts && fd_ < 0; ++attempt) {
    const TemporaryCreation creation;
    if (!creation.Allowed()) {
      ::close(directoryFd_);
      throw ToolError("interrupted");
    }
    const std::string name = TemporaryName(target_.name);
    const int fd = ::openat(directoryFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      const ToolError e = SystemError("cannot create a temporary file in " + target_.directory);
      ::close(directoryFd_);
      throw e;
    }
    slot_ = RememberTemporary(directoryFd_, name.c_str());
    fd_ = fd;
    tempName_ = name;
    if (slot_ < 0) {
      ::unlinkat(directoryFd_, name.c_str(), 0);
      ::close(fd_);
      ::close(directoryFd_);
      throw ToolError("too many outputs open at once");
    }
  }
  if (fd_ < 0) {
    ::close(directoryFd_);
    throw ToolError("cannot create a temporary file in " + target_.directory + ": every name tried exists");
  }
}

PendingOutput::~PendingOutput() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !unnamed_) {
    const TerminationSignalsBlocked blocked;
    ::unlinkat(directoryFd_, tempName_.c_str(), 0);
    ForgetTemporary(slot_);
  }
  ::close(directoryFd_);
}

void PendingOutput::StartSync() {
  const mode_t mode = target_.exists ? target_.permissions : (0666 & ~g_umask);
  if (::fchmod(fd_, mode) != 0) throw SystemError("cannot set the mode of " + target_.path);
  // Only a head start for the fsync, which reports any failure: a file
  // system without it loses nothing.
  ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void PendingOutput::FinishSync() {
  if (::fsync(fd_) != 0) throw SystemError("cannot write " + target_.path);
}

bool PendingOutput::LinkAs(const std::string& name) const {
  // By the descriptor itself where the process may (CAP_DAC_READ_SEARCH,
  // refused with ENOENT otherwise, and then not tried again): the kernel
  // resolves no /proc path for it, some 40 % of a link's time.
  static std::atomic<bool> byDescriptor{true};
  if (byDescriptor.load(std::memory_order_relaxed)) {
    if (::linkat(fd_, "", directoryFd_, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT) return false;
    byDescriptor.store(false, std::memory_order_relaxed);
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  return ::linkat(AT_FDCWD, self.c_str(), directoryFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

void PendingOutput::NameForReplacing() {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const TemporaryCreation creation;
    if (!creation.Allowed()) throw ToolError("interrupted");
    const std::string name = TemporaryName(target_.name);
    if (!LinkAs(name)) {
      if (errno == EEXIST || errno == EINTR) continue;
      throw SystemError("cannot create a temporary file in " + target_.directory);
    }
    slot_ = RememberTemporary(directoryFd_, name.c_str());
    tempName_ = name;
    unnamed_ = false;
    if (slot_ < 0) throw ToolError("too many outputs open at once");  // the destructor removes the name
    return;
  }
  throw ToolError("cannot create a temporary file in " + target_.directory + ": every name tried exists");
}

void PendingOutput::Publish() {
  if (unnamed_) {
    if (LinkAs(target_.name)) {
      // Its data is on disk by now, and a local file system's close reports nothing of its own.
      ::close(fd_);
      fd_ = -1;
      committed_ = true;
      return;
    }
    if (errno != EEXIST) throw SystemError("cannot create " + target_.path);
    NameForReplacing();
  }
  // Rename only the file that was created: a name swapped for a link or
  // another file by someone who can write the directory is left alone.
  struct stat created {}, named {};
  if (::fstat(fd_, &created) != 0 ||
      ::fstatat(directoryFd_, tempName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      created.st_dev != named.st_dev || created.st_ino != named.st_ino)
    throw ToolError("the temporary file " + target_.directory + "/" + tempName_ +
                    " was replaced by another; " + target_.path + " is left as it was");
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw SystemError("cannot write " + target_.path);
  const TerminationSignalsBlocked blocked;
  if (::renameat(directoryFd_, tempName_.c_str(), directoryFd_, target_.name.c_str()) != 0)
    throw SystemError("cannot create " + target_.path);
  ForgetTemporary(slot_);
  committed_ = true;
}

void PendingOutput::Commit() {
  StartSync();
  FinishSync();
  Publish();
  SyncDirectory(directoryFd_, target_.directory);
}

void SyncDirectory(int directoryFd, const std::string& directory) {
  if (::fsync(directoryFd) != 0)
    throw SystemError("the output is in place, but its folder " + directory + " could not be synced");
}

void RefuseSameFile(const std::string& input, const std::string& output) {
  struct stat in {}, out {};
  if (::stat(output.c_str(), &out) != 0) return;  // no such file yet
  if (::stat(input.c_str(), &in) != 0) return;    // reported when the input is read
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    throw ToolError("output " + output + " is the input file itself; refusing to overwrite it");
}

}  // namespace cals_tool
