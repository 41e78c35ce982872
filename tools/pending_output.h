// An output file that only appears under its name once it is complete: a temporary beside it, renamed on success.
// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <string>

#include "tools/output_target.h"

namespace cals_tool {

// Creates the temporary in the directory of the resolved target
// (ResolveOutput), opened once; everything after goes through that
// directory descriptor and the temporary's own descriptor, never through a
// name another process could swap. For a new target on a local file system
// the temporary has no name (O_TMPFILE) and is linked under the target's
// when it lands: nothing of it ever shows in the folder, a process killed
// outright leaves nothing, and the conversions of a batch never take the
// folder's lock, which the landing's links need (each create of a named one
// held it against them). A target that exists, or a file system without
// unnamed files, gets `.<name>.XXXXXX`, made with O_EXCL and renamed over
// the target. A named temporary is removed again unless Commit() is
// reached, and by a terminating signal (temporary_files.h), so a failed
// conversion leaves no partial file and never touches an existing file of
// the target's name.
class PendingOutput {
 public:
  explicit PendingOutput(const std::string& output);
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // The temporary's name inside the target's directory; for one without a
  // name, the name it would have had (the codec's save is served it).
  const std::string& TempName() const { return tempName_; }
  // Whether the temporary has a name in the directory.
  bool Named() const { return !unnamed_; }
  // The open, read-write descriptor of the temporary; stays the object's.
  int Descriptor() const { return fd_; }
  // The target's path and directory, as ResolveOutput found them.
  const std::string& Path() const { return target_.path; }
  const std::string& Directory() const { return target_.directory; }
  // The open descriptor of that directory; stays the object's.
  int DirectoryDescriptor() const { return directoryFd_; }

  // Commit in three steps, for outputs made durable together (output_band.h):
  // give the file the replaced file's permission bits (or 0666 less the umask
  // for a new one) through the descriptor and start writing it back;
  // wait until it is on disk (fsync); close it and rename the temporary over
  // the target in the same directory (link one without a name under the
  // target's). Each throws ToolError, and the temporary is then removed by
  // the destructor.
  void StartSync();
  void FinishSync();
  void Publish();
  // The three in a row, then the directory synced so that the new name
  // lasts too.
  void Commit();

 private:
  // O_TMPFILE in the target's directory, for a new target on a local file
  // system; false when the temporary must be named.
  bool CreateUnnamed();
  void CreateNamed();
  // Links the unnamed temporary under `name`; false (errno set) when that fails.
  bool LinkAs(const std::string& name) const;
  // A file of the target's name appeared since it was resolved: the unnamed
  // temporary is given a name of its own, to be renamed over it.
  void NameForReplacing();

  OutputTarget target_;
  std::string tempName_;
  bool unnamed_ = false;
  int directoryFd_ = -1;
  int fd_ = -1;
  int slot_ = -1;  // in the table of temporaries a signal removes
  bool committed_ = false;
};

// fsync of a directory that outputs were renamed into, so that their names
// last; throws ToolError naming the folder (the outputs are in place by then).
void SyncDirectory(int directoryFd, const std::string& directory);

// Throws when `output` names the same file as `input` (same device and
// inode, whatever the path), so a conversion cannot overwrite its source.
void RefuseSameFile(const std::string& input, const std::string& output);

// The process umask, read once at start-up (umask() itself is not thread-safe).
void CaptureUmask();

}  // namespace cals_tool
