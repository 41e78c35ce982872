// The steps of a band's landing over every output still standing: one syncfs or an fsync each, renames, folders.
// SPDX-License-Identifier: MIT
#include "tools/output_band.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <string>

#include "tools/local_file_system.h"

namespace cals_tool {
namespace {

template <typename Step>
void IfStanding(BandOutput& entry, Step step) {
  if (entry.failure) return;
  try {
    step(entry);
  } catch (const ToolError& e) {
    entry.failure = e;
  } catch (const std::exception& e) {
    entry.failure = ToolError(e.what());
  }
}

template <typename Step>
void ForEachStanding(std::vector<BandOutput>& band, Step step) {
  for (BandOutput& entry : band) IfStanding(entry, step);
}

// The one file system of two or more standing outputs, if they share one
// that syncfs makes durable.
std::optional<dev_t> SharedFileSystem(const std::vector<BandOutput>& band) {
  std::size_t standing = 0;
  dev_t device = 0;
  for (const BandOutput& entry : band) {
    if (entry.failure) continue;
    if (!entry.syncedWhole || (standing++ != 0 && entry.device != device)) return std::nullopt;
    device = entry.device;
  }
  return standing > 1 ? std::optional<dev_t>(device) : std::nullopt;
}

// After a syncfs that succeeded: syncfs gives a descriptor only the file
// system's writeback errors since it was opened (or not yet seen by anyone),
// so a failed page of one output, seen by an earlier band's sync or another
// program's, passes unreported through a later-opened one. Each output's own
// descriptor still holds any error of its pages; waiting for their
// writeback, of which none is left, reports it, at no disk flush.
void CheckOwnWriteback(BandOutput& entry) {
  if (::sync_file_range(entry.output->Descriptor(), 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE) != 0)
    throw SystemError("cannot write " + entry.output->Path());
}

}  // namespace

void StartLanding(BandOutput& entry) {
  IfStanding(entry, [](BandOutput& e) {
    e.output->StartSync();
    struct stat st {};
    if (::fstat(e.output->Descriptor(), &st) != 0) throw SystemError("cannot inspect " + e.output->Path());
    e.device = st.st_dev;
    e.syncedWhole = OnLocalFileSystem(e.output->Descriptor());
  });
}

std::optional<dev_t> SyncData(std::vector<BandOutput>& band) {
  // A band on one file system is synced by one syncfs: one flush of the
  // disk's cache (and one journal commit where there is a journal), where
  // an fsync each flushes it once per file (measured: 0.1 ms a file on this
  // ext4, most of the landing). It also
  // writes back what others left dirty on that file system. Should it fail
  // (a writeback error anywhere there), each output is synced on its own,
  // so that a failure goes to the files it concerns.
  if (const std::optional<dev_t> shared = SharedFileSystem(band)) {
    const auto standing = std::find_if(band.begin(), band.end(), [](const BandOutput& e) { return !e.failure; });
    if (::syncfs(standing->output->Descriptor()) == 0) {
      ForEachStanding(band, CheckOwnWriteback);
      return shared;
    }
  }
  ForEachStanding(band, [](BandOutput& e) { e.output->FinishSync(); });
  return std::nullopt;
}

void PublishAll(std::vector<BandOutput>& band) {
  ForEachStanding(band, [](BandOutput& e) { e.output->Publish(); });
}

void SyncFolders(std::vector<BandOutput>& band, std::optional<dev_t> syncedSince) {
  // A band mostly goes to one or a few folders: each is synced at its first
  // output, and a failure is given to every output renamed into it.
  std::vector<std::pair<std::string, std::optional<ToolError>>> folders;
  for (BandOutput& entry : band) {
    if (entry.failure || entry.device == syncedSince) continue;
    const std::string& folder = entry.output->Directory();
    auto synced = folders.begin();
    while (synced != folders.end() && synced->first != folder) ++synced;
    if (synced == folders.end()) {
      std::optional<ToolError> failure;
      try {
        SyncDirectory(entry.output->DirectoryDescriptor(), folder);
      } catch (const ToolError& e) {
        failure = e;
      }
      synced = folders.insert(folders.end(), {folder, failure});
    }
    entry.failure = synced->second;
  }
}

void LandTogether(std::vector<BandOutput>& band) {
  SyncData(band);
  PublishAll(band);
  SyncFolders(band);
}

}  // namespace cals_tool
