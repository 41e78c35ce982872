// Workers take the next file from a shared queue, outputs land in bands; one mutex guards stderr and the progress line.
// SPDX-License-Identifier: MIT
#include "tools/batch_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <cstdio>
#include <exception>
#include <mutex>

#include "common/helper_threads.h"
#include "tools/batch_report.h"
#include "tools/descriptor_table.h"
#include "tools/heap_settings.h"
#include "tools/output_committer.h"
#include "tools/target_writers.h"
#include "tools/tool_error.h"

namespace cals_tool {

namespace {

using Orbimatix::Kernel::HelperThreads;

class Reporter {
 public:
  Reporter(const BatchQueue& queue, bool progress) : queue_(queue), progress_(progress) {}

  void Skipped(const std::string* notice) {
    std::lock_guard lock(mutex_);
    ++done_;
    ++skipped_;
    if (notice != nullptr) {
      if (progress_) std::fputs("\r\033[K", stderr);
      std::fprintf(stderr, "%s\n", notice->c_str());
    }
    if (progress_) Draw();
  }

  void Done(const std::string* failure, const std::vector<std::string>& notes) {
    std::lock_guard lock(mutex_);
    ++done_;
    if (progress_ && !notes.empty()) std::fputs("\r\033[K", stderr);
    for (const std::string& note : notes) std::fprintf(stderr, "%s\n", note.c_str());
    if (failure != nullptr) {
      ++failed_;
      if (progress_) std::fputs("\r\033[K", stderr);
      std::fprintf(stderr, "%s\n", failure->c_str());
    }
    if (progress_) Draw();
  }
  void Finish() {
    std::lock_guard lock(mutex_);
    if (progress_) std::fputs("\r\033[K", stderr);
  }
  std::size_t Failed() const { return failed_; }
  std::size_t Skipped() const { return skipped_; }
  std::size_t Done() const { return done_; }

 private:
  void Draw() {
    constexpr int kWidth = 40;
    const std::size_t total = queue_.Found();  // grows while folders are walked
    const int filled = total == 0 ? kWidth : static_cast<int>(done_ * kWidth / total);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '.');
    std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done_, total);
    if (failed_ != 0) std::fprintf(stderr, ", %zu failed", failed_);
    std::fflush(stderr);
  }

  std::mutex mutex_;
  const BatchQueue& queue_;
  std::size_t done_ = 0, failed_ = 0, skipped_ = 0;
  bool progress_;
};

std::uintmax_t SizeOf(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// The one thread that finds the items while the others convert them.
// Should the finding itself fail (out of memory), what was found still
// runs and the failure counts once.
class FeedRun {
 public:
  FeedRun(const std::function<void(BatchQueue&)>& feed, BatchQueue& queue) : feed_(feed), queue_(queue) {}
  void Find() {
    try {
      feed_(queue_);
    } catch (const std::exception& e) {
      failure_ = std::string("cals: cannot find more inputs: ") + e.what();
      queue_.Close();
    }
  }
  void Stop() {}  // the walk ends by itself
  const std::string& Failure() const { return failure_; }

 private:
  const std::function<void(BatchQueue&)>& feed_;
  BatchQueue& queue_;
  std::string failure_;
};

// The conversions: each worker takes the next item, converts it into its
// temporary and hands that to the committer; the item is reported once its
// output has landed (or at once, when it failed, was refused or skipped).
class ConvertRun {
 public:
  ConvertRun(const CodecModule& codec, const BatchSettings& settings, BatchQueue& queue, Reporter& reporter,
             BatchReport* report, OutputCommitter& committer)
      : codec_(codec), s_(settings), queue_(queue), reporter_(reporter), report_(report), committer_(committer) {}

  void Work() {
    ReserveThreadHeap();
    while (std::optional<PlannedItem> planned = queue_.Pop()) Run(*planned);
  }
  // No more items come: the helpers finish what is queued, then end.
  void Stop() { queue_.Close(); }
  std::size_t Salvaged() const { return salvaged_.load(); }

 private:
  using Clock = std::chrono::steady_clock;

  void Run(const PlannedItem& planned) {
    const BatchItem& item = planned.item;
    ItemOutcome outcome;
    for (const std::string& input : item.inputs) outcome.bytesIn += SizeOf(input);
    const auto start = Clock::now();
    std::string failure;
    if (!planned.skipped.empty()) {
      outcome.status = "skipped";
      outcome.message = planned.skipped;
    } else if (!planned.refusal.empty()) {
      failure = FormatFailure(item.Name(), planned.refusal, std::nullopt);
      outcome.message = planned.refusal;
    } else {
      try {
        // Its group planned whole, its output's folder made, before the output is.
        const auto beforeWriting = [&] {
          queue_.WaitPlanned(planned.group);
          if (s_.makeFolders) std::filesystem::create_directories(std::filesystem::path(item.output).parent_path());
        };
        PreparedConversion prepared =
            PrepareConversion(codec_, item.inputs, item.output, s_.kind, s_.options, beforeWriting);
        outcome.result = std::move(prepared.result);
        committer_.Hand(std::move(prepared.output), [this, item, outcome, start](const ToolError* landingFailure) {
          ItemOutcome landed = outcome;
          if (landingFailure != nullptr) {
            landed.result.reset();
            landed.message = landingFailure->what();
            Finish(item, landed, FormatFailure(item.Name(), landed.message, landingFailure->Status()), start);
          } else {
            Finish(item, landed, {}, start);
          }
        });
        return;
      } catch (const NotAnImageError& e) {
        if (s_.skipUnreadable) {
          outcome.status = "skipped";
          outcome.message = e.what();
          outcome.outputUnwritten = true;
        } else {
          failure = FormatFailure(item.Name(), e.what(), e.Status());
          outcome.message = e.what();
        }
      } catch (const ToolError& e) {
        failure = FormatFailure(item.Name(), e.what(), e.Status());
        outcome.message = e.what();
      } catch (const std::exception& e) {
        failure = FormatFailure(item.Name(), e.what(), std::nullopt);
        outcome.message = e.what();
      }
    }
    Finish(item, outcome, failure, start);
  }

  // Reports one item: on stderr, in the report and in the counts. A
  // converted one has landed; `failure` is empty unless it failed.
  void Finish(const BatchItem& item, ItemOutcome& outcome, const std::string& failure, Clock::time_point start) {
    std::vector<std::string> notes;
    if (outcome.result) {
      for (const auto* texts : {&outcome.result->notes, &outcome.result->salvaged})
        for (const std::string& text : *texts) {
          notes.push_back(FormatFailure(item.Name(), text, std::nullopt));
          outcome.message += (outcome.message.empty() ? "" : "; ") + text;
        }
      outcome.status = outcome.result->salvaged.empty() ? "converted" : "salvaged";
      outcome.bytesOut = SizeOf(item.output);
    }
    if (outcome.status.empty()) outcome.status = "failed";
    if (outcome.status == "salvaged") ++salvaged_;
    outcome.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (report_ != nullptr) report_->Add(item, outcome);
    if (outcome.status == "skipped") {
      const std::string notice = FormatFailure(item.Name(), "skipped: " + outcome.message, std::nullopt);
      reporter_.Skipped(outcome.outputUnwritten ? &notice : nullptr);  // a planned skip is not announced
    } else {
      reporter_.Done(failure.empty() ? nullptr : &failure, notes);
    }
  }

  const CodecModule& codec_;
  const BatchSettings& s_;
  BatchQueue& queue_;
  Reporter& reporter_;
  BatchReport* report_;
  OutputCommitter& committer_;
  std::atomic<std::size_t> salvaged_{0};
};

// How the items are found: by a thread of their own while the first ones
// run (a folder walk), or all at once before any runs (a list known up front,
// where a thread would only add its start-up to the run).
enum class Finding { AlongsideTheWork, First };

// Descriptors a batch holds at once: each conversion its input, its
// temporary and that one's folder, and the TIFF writer's own duplicate; each
// output handed over and not yet landed (the band renamed and not yet
// reported, the band landing, the next one waiting) its temporary and folder; and a few for the standard streams,
// the report and the modules being loaded.
constexpr std::size_t kDescriptorsPerConversion = 4;
constexpr std::size_t kDescriptorsPerLandingOutput = 2;
constexpr std::size_t kDescriptorsBesides = 16;

std::size_t DescriptorsHeld(unsigned jobs) {
  return kDescriptorsBesides + kDescriptorsPerConversion * std::max(1u, jobs) +
         kDescriptorsPerLandingOutput * 3 * kBandOutputs;
}

BatchTotals Run(const CodecModule& codec, const std::function<void(BatchQueue&)>& feed, const BatchSettings& s,
                Finding finding, OutputCommitter::Landing landing) {
  // While this is the process's one thread (RunBatch's callers start none).
  ReserveDescriptorSlots(DescriptorsHeld(s.jobs));
  BatchQueue queue;
  Reporter reporter(queue, s.progress);
  std::unique_ptr<BatchReport> report = s.report ? std::make_unique<BatchReport>(*s.report) : nullptr;
  // Declared first, so that on any way out it lands what was handed over
  // only after the conversions have stopped.
  OutputCommitter committer(landing);

  FeedRun feedRun(feed, queue);
  HelperThreads feeder(feedRun, &FeedRun::Find, finding == Finding::First ? 0 : 1);
  if (feeder.Count() == 0) feedRun.Find();  // first, or no thread for it: find them all first
  LoadWriterLibraries(s.kind, s.options.verify);  // while the feeder plans
  ConvertRun convertRun(codec, s, queue, reporter, report.get(), committer);
  {
    // Workers that cannot be started are done without: the ones running share the rest.
    HelperThreads workers(convertRun, &ConvertRun::Work, std::max(1u, s.jobs) - 1);
    convertRun.Work();
  }
  feeder.Join();
  committer.Finish();
  if (!feedRun.Failure().empty()) reporter.Done(&feedRun.Failure(), {});
  reporter.Finish();
  const std::size_t failed = reporter.Failed(), skipped = reporter.Skipped(), total = reporter.Done() - skipped;
  const std::size_t salvaged = convertRun.Salvaged();
  if (report) report->Close();
  if (s.summary)
    std::fprintf(stderr, "cals: converted %zu of %zu files to %s%s%s\n", total - failed, total,
                 std::string(RowOf(s.kind).name).c_str(),
                 failed == 0 ? "" : (", " + std::to_string(failed) + " failed").c_str(),
                 skipped == 0 ? "" : (", " + std::to_string(skipped) + " skipped").c_str());
  if (s.summary && salvaged != 0) std::fprintf(stderr, "cals: %zu of them salvaged from damaged data\n", salvaged);
  return {failed, salvaged};
}

}  // namespace

BatchTotals RunBatch(const CodecModule& codec, const std::function<void(BatchQueue&)>& feed,
                     const BatchSettings& settings) {
  return Run(codec, feed, settings, Finding::AlongsideTheWork, OutputCommitter::Landing::OnItsOwnThread);
}

BatchTotals RunBatch(const CodecModule& codec, const std::vector<BatchItem>& items, const BatchSettings& settings) {
  const std::vector<std::string> refusals = PlanOutputs(items);
  std::vector<PlannedItem> planned;
  for (std::size_t i = 0; i < items.size(); ++i) planned.push_back({items[i], refusals[i], {}});
  // A single output lands on the converting thread: a landing thread would
  // only add its start-up.
  const auto landing =
      items.size() > 1 ? OutputCommitter::Landing::OnItsOwnThread : OutputCommitter::Landing::OnTheHandingThread;
  return Run(
      codec,
      [&planned](BatchQueue& queue) {
        queue.Push(std::move(planned));
        queue.GroupPlanned();
        queue.Close();
      },
      settings, Finding::First, landing);
}

}  // namespace cals_tool
