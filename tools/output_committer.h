// Finished outputs of a batch handed to one landing thread, which makes them durable band by band.
// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "common/helper_threads.h"
#include "tools/output_band.h"
#include "tools/pending_output.h"
#include "tools/tool_error.h"

namespace cals_tool {

// The most outputs landed as one band, and so the most waiting for the next
// one while a band lands: 2 x this many temporaries (and 4 x descriptors)
// beyond the conversions' own.
inline constexpr std::size_t kBandOutputs = 64;

// A band is whatever was handed over while the band before it landed (at
// most kBandOutputs), so bands grow with the rate of finished outputs and a
// lone conversion is landed at once. When the next band is already waiting
// as one is renamed, the folders of the renamed one are not synced apart:
// the next band's syncfs, on the same file system, makes the renames last
// too, and the renamed band is reported after it; otherwise its folders are
// synced at once. Without a thread for it (none asked for, or none
// started), each output is landed on the thread that hands it over, alone.
class OutputCommitter {
 public:
  // Called on the landing thread once the output is in place, with nullptr,
  // or failed, with the failure (its temporary removed by then).
  using Landed = std::function<void(const ToolError* failure)>;

  enum class Landing { OnItsOwnThread, OnTheHandingThread };
  explicit OutputCommitter(Landing landing = Landing::OnItsOwnThread);
  ~OutputCommitter();  // Finish()
  OutputCommitter(const OutputCommitter&) = delete;
  OutputCommitter& operator=(const OutputCommitter&) = delete;

  // Starts the output's writeback on the calling thread, then hands it
  // over; waits while a full band waits already.
  void Hand(std::unique_ptr<PendingOutput> output, Landed landed);
  // Lands what was handed over and stops the landing thread; Hand may not
  // be called after it.
  void Finish();

  // The landing thread's loop and its end (HelperThreads).
  void LandBands();
  void Stop();

 private:
  struct Handed {
    BandOutput output;
    Landed landed;
  };
  // A band taken from the queue: its outputs, and whom to tell for each.
  struct Band {
    std::vector<BandOutput> outputs;
    std::vector<Landed> landed;
    explicit Band(std::deque<Handed>& handed);
    void Report();  // each failed one's temporary is removed before it is reported
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Handed> waiting_;
  bool stopping_ = false;
  std::optional<Orbimatix::Kernel::HelperThreads<OutputCommitter>> thread_;  // last: goes first
};

}  // namespace cals_tool
