// Temporary output files: mkstemp in the target's directory, fsync, chmod, rename; same-file refusal by inode.
#include "tools/pending_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "tools/tool_error.h"

namespace cals_tool {
namespace {
mode_t g_umask = 022;

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string BaseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

void CaptureUmask() {
  g_umask = ::umask(022);
  ::umask(g_umask);
}

PendingOutput::PendingOutput(std::string target) : target_(std::move(target)) {
  const std::string dir = DirectoryOf(target_);
  std::string pattern = (dir == "/" ? std::string() : dir) + "/." + BaseOf(target_) + ".XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  fd_ = ::mkstemp(buf.data());
  if (fd_ < 0) throw SystemError("cannot create a temporary file in " + dir);
  temp_.assign(buf.data());
}

PendingOutput::~PendingOutput() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temp_.c_str());
}

void PendingOutput::CloseDescriptor() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void PendingOutput::Commit() {
  if (fd_ >= 0) {
    if (::fsync(fd_) != 0) throw SystemError("cannot write " + target_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw SystemError("cannot write " + target_);
  }
  if (::chmod(temp_.c_str(), 0666 & ~g_umask) != 0) throw SystemError("cannot set the mode of " + target_);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) throw SystemError("cannot create " + target_);
  committed_ = true;
}

void RefuseSameFile(const std::string& input, const std::string& output) {
  struct stat in {}, out {};
  if (::stat(output.c_str(), &out) != 0) return;  // no such file yet
  if (::stat(input.c_str(), &in) != 0) return;    // reported when the input is read
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    throw ToolError("output " + output + " is the input file itself; refusing to overwrite it");
}

}  // namespace cals_tool
