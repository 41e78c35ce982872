// A band of finished temporaries made durable together: one sync and cache flush for many files, not one each.
// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <vector>

#include "tools/pending_output.h"
#include "tools/tool_error.h"

namespace cals_tool {

struct BandOutput {
  std::unique_ptr<PendingOutput> output;
  std::optional<ToolError> failure;  // set when it did not land; its temporary goes with the object
  dev_t device = 0;                  // of its file system, found by StartLanding
  bool syncedWhole = false;          // that file system's syncfs makes it durable (StartLanding)
};

// Starts the writeback of a finished output (PendingOutput::StartSync), as
// soon as it is finished, so that its data is on its way to the disk while
// the band it joins forms; a failure is recorded, not thrown.
void StartLanding(BandOutput& entry);

// The steps of a band's landing, each over the outputs still standing (each
// begun by StartLanding); the failure of one step of one output is that
// output's alone, the others go on. Each output is renamed only once its
// own data is on disk, as by PendingOutput::Commit.
// SyncData puts the data of all on disk; it gives the file system it synced
// whole, which makes every rename done on it before the call last too.
std::optional<dev_t> SyncData(std::vector<BandOutput>& band);
// Renames (or links, PendingOutput::Publish) each into place.
void PublishAll(std::vector<BandOutput>& band);
// Syncs each folder the outputs were renamed into once, but those on
// `syncedSince`, a file system SyncData synced whole after the renames.
void SyncFolders(std::vector<BandOutput>& band, std::optional<dev_t> syncedSince = std::nullopt);

// The three in a row.
void LandTogether(std::vector<BandOutput>& band);

}  // namespace cals_tool
