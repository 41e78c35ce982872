// The hand-over queue of finished outputs, bounded to one band, and the loop that lands them.
// SPDX-License-Identifier: MIT
#include "tools/output_committer.h"

#include "tools/heap_settings.h"

namespace cals_tool {

// Started in the constructor's body, when the mutex, condition and queue that LandBands uses
// already exist.
OutputCommitter::OutputCommitter(Landing landing) {
  thread_.emplace(*this, &OutputCommitter::LandBands, landing == Landing::OnItsOwnThread ? 1 : 0);
}

OutputCommitter::~OutputCommitter() { Finish(); }

void OutputCommitter::Hand(std::unique_ptr<PendingOutput> output, Landed landed) {
  Handed handed{{std::move(output), std::nullopt}, std::move(landed)};
  StartLanding(handed.output);
  if (thread_->Count() == 0) {
    std::deque<Handed> alone;
    alone.push_back(std::move(handed));
    Band band(alone);
    LandTogether(band.outputs);
    band.Report();
    return;
  }
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < kBandOutputs; });
    waiting_.push_back(std::move(handed));
  }
  // One condition serves both the landing thread waiting for work and threads waiting for room, so
  // all are woken; a single wake-up could reach the wrong one.
  changed_.notify_all();
}

void OutputCommitter::Finish() {
  if (thread_) thread_->Join();
}

// The flag is set under the mutex so that LandBands cannot miss it between testing its condition
// and going to sleep.
void OutputCommitter::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

// Keeps at most one renamed band unreported. Stopping ends the loop only once the queue is empty
// and that band has been reported.
void OutputCommitter::LandBands() {
  ReserveThreadHeap();
  std::optional<Band> renamed;  // the band before, in place, its folders not yet synced
  for (;;) {
    std::deque<Handed> handed;
    {
      std::unique_lock lock(mutex_);
      // With a renamed band pending there is no wait: an empty queue means its folders are synced
      // now.
      if (!renamed) changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      handed.swap(waiting_);
    }
    changed_.notify_all();
    if (handed.empty()) {
      if (!renamed) return;  // stopped, and all landed
      SyncFolders(renamed->outputs);
      renamed->Report();
      renamed.reset();
      continue;
    }
    Band band(handed);
    // Runs after the previous band's renames, so a whole-system sync covers them, and before this
    // band's own, so no file is renamed ahead of its data.
    const std::optional<dev_t> synced = SyncData(band.outputs);
    if (renamed) {
      SyncFolders(renamed->outputs, synced);
      renamed->Report();
    }
    PublishAll(band.outputs);
    renamed.emplace(std::move(band));
  }
}

OutputCommitter::Band::Band(std::deque<Handed>& handed) {
  outputs.reserve(handed.size());
  landed.reserve(handed.size());
  for (Handed& h : handed) {
    outputs.push_back(std::move(h.output));
    landed.push_back(std::move(h.landed));
  }
}

void OutputCommitter::Band::Report() {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    outputs[i].output.reset();
    // The pointer leads into this band, so the callback must copy the failure to keep it.
    landed[i](outputs[i].failure ? &*outputs[i].failure : nullptr);
  }
}

}  // namespace cals_tool
