// An output file that only appears under its name once it is complete: a temporary beside it, renamed on success.
#pragma once

#include <string>

namespace cals_tool {

// Creates `<dir of target>/.<name>.XXXXXX` with mkstemp. The temporary is
// removed again unless Commit() is reached, so a failed conversion leaves
// no partial file and never touches an existing file of the target's name.
class PendingOutput {
 public:
  explicit PendingOutput(std::string target);
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  const std::string& TempPath() const { return temp_; }
  // The open descriptor of the temporary (-1 after CloseDescriptor()).
  int Descriptor() const { return fd_; }
  // Closes the descriptor, for writers that reopen the file by name.
  void CloseDescriptor();
  // fsync and close the descriptor if still open, give the file the usual
  // permissions (0666 less the umask) and rename it over the target.
  void Commit();

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};

// Throws when `output` names the same file as `input` (same device and
// inode, whatever the path), so a conversion cannot overwrite its source.
void RefuseSameFile(const std::string& input, const std::string& output);

// The process umask, read once at start-up (umask() itself is not thread-safe).
void CaptureUmask();

}  // namespace cals_tool
