// The steps of a band's landing, each over every output still standing, and one fsync per folder at the end.
// SPDX-License-Identifier: MIT
#include "tools/output_band.h"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <string>

namespace cals_tool {
namespace {

template <typename Step>
void IfStanding(BandOutput& entry, Step step) {
  if (entry.failure) return;
  try {
    step(*entry.output);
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

// True when the band's standing outputs are two or more on one file system.
bool OnOneFileSystem(const std::vector<BandOutput>& band) {
  std::size_t standing = 0;
  dev_t device = 0;
  for (const BandOutput& entry : band) {
    if (entry.failure) continue;
    struct stat st {};
    if (::fstat(entry.output->Descriptor(), &st) != 0) return false;
    if (standing++ != 0 && st.st_dev != device) return false;
    device = st.st_dev;
  }
  return standing > 1;
}

}  // namespace

void StartLanding(BandOutput& entry) {
  IfStanding(entry, [](PendingOutput& out) { out.StartSync(); });
}

void LandTogether(std::vector<BandOutput>& band) {
  // A band on one file system is synced by one syncfs: one journal commit
  // and one flush of the disk's cache, where an fsync each flushes it once
  // per file (measured: 0.1 ms a file here, most of the landing). It also
  // writes back what others left dirty on that file system. Should it fail
  // (a writeback error anywhere there), each output is synced on its own,
  // so that a failure goes to the files it concerns.
  const bool syncedTogether = OnOneFileSystem(band) && [&band] {
    for (const BandOutput& entry : band)
      if (!entry.failure) return ::syncfs(entry.output->Descriptor()) == 0;
    return false;
  }();
  if (!syncedTogether) ForEachStanding(band, [](PendingOutput& out) { out.FinishSync(); });
  ForEachStanding(band, [](PendingOutput& out) { out.Publish(); });
  // A band mostly goes to one or a few folders: each is synced at its first
  // output, and a failure is given to every output renamed into it.
  std::vector<std::pair<std::string, std::optional<ToolError>>> folders;
  for (BandOutput& entry : band) {
    if (entry.failure) continue;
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

}  // namespace cals_tool
