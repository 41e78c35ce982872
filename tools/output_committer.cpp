// The hand-over queue of finished outputs, bounded to one band, and the loop that lands them.
// SPDX-License-Identifier: MIT
#include "tools/output_committer.h"

#include <vector>


namespace cals_tool {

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
    Land(alone);
    return;
  }
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < kBandOutputs; });
    waiting_.push_back(std::move(handed));
  }
  changed_.notify_all();
}

void OutputCommitter::Finish() {
  if (thread_) thread_->Join();
}

void OutputCommitter::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

void OutputCommitter::LandBands() {
  for (;;) {
    std::deque<Handed> band;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      band.swap(waiting_);
    }
    changed_.notify_all();
    Land(band);
  }
}

void OutputCommitter::Land(std::deque<Handed>& band) {
  std::vector<BandOutput> outputs;
  outputs.reserve(band.size());
  for (Handed& handed : band) outputs.push_back(std::move(handed.output));
  LandTogether(outputs);
  for (std::size_t i = 0; i < band.size(); ++i) {
    outputs[i].output.reset();  // a failed one's temporary is removed before it is reported
    band[i].landed(outputs[i].failure ? &*outputs[i].failure : nullptr);
  }
}

}  // namespace cals_tool
