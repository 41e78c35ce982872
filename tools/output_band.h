// A band of finished temporaries made durable together: one journal commit for many files instead of one each.
// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "tools/pending_output.h"
#include "tools/tool_error.h"

namespace cals_tool {

struct BandOutput {
  std::unique_ptr<PendingOutput> output;
  std::optional<ToolError> failure;  // set when it did not land; its temporary goes with the object
};

// Starts the writeback of a finished output (PendingOutput::StartSync), as
// soon as it is finished, so that its data is on its way to the disk while
// the band it joins forms; a failure is recorded, not thrown.
void StartLanding(BandOutput& entry);

// Lands every output of `band`, each begun by StartLanding, that can: each
// is synced, then each renamed into place, then each folder renamed into
// is synced once. Each output is renamed only once its own data is on
// disk, as by PendingOutput::Commit. The failure of one step of one output
// is that output's alone; the others go on.
void LandTogether(std::vector<BandOutput>& band);

}  // namespace cals_tool
