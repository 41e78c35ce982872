// Worker threads take the next file from a shared counter; one mutex guards stderr and the progress line.
// SPDX-License-Identifier: MIT
#include "tools/batch_runner.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <cstdio>
#include <exception>
#include <system_error>
#include <mutex>
#include <thread>

#include "tools/batch_report.h"
#include "tools/tool_error.h"

namespace cals_tool {

namespace {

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

// How the items are found: by a thread of their own while the first ones
// run (a folder walk), or all at once before any runs (a list known up front,
// where a thread would only add its start-up to the run).
enum class Finding { AlongsideTheWork, First };

BatchTotals Run(const CodecModule& codec, const std::function<void(BatchQueue&)>& feed, const BatchSettings& s,
                Finding finding) {
  BatchQueue queue;
  Reporter reporter(queue, s.progress);
  std::unique_ptr<BatchReport> report = s.report ? std::make_unique<BatchReport>(*s.report) : nullptr;

  std::atomic<std::size_t> salvagedCount{0};
  auto run = [&](const PlannedItem& planned) {
    const BatchItem& item = planned.item;
    ItemOutcome outcome;
    for (const std::string& input : item.inputs) outcome.bytesIn += SizeOf(input);
    const auto start = std::chrono::steady_clock::now();
    std::string failure;
    std::vector<std::string> notes;
    if (!planned.skipped.empty()) {
      outcome.status = "skipped";
      outcome.message = planned.skipped;
    } else if (!planned.refusal.empty()) {
      failure = FormatFailure(item.Name(), planned.refusal, std::nullopt);
      outcome.message = planned.refusal;
    } else {
      try {
        if (s.makeFolders) std::filesystem::create_directories(std::filesystem::path(item.output).parent_path());
        outcome.result = ConvertFiles(codec, item.inputs, item.output, s.kind, s.options);
        for (const auto* texts : {&outcome.result->notes, &outcome.result->salvaged})
          for (const std::string& text : *texts) {
            notes.push_back(FormatFailure(item.Name(), text, std::nullopt));
            outcome.message += (outcome.message.empty() ? "" : "; ") + text;
          }
        outcome.status = outcome.result->salvaged.empty() ? "converted" : "salvaged";
        outcome.bytesOut = SizeOf(item.output);
      } catch (const NotAnImageError& e) {
        if (s.skipUnreadable) {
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
    if (outcome.status.empty()) outcome.status = "failed";
    if (outcome.status == "salvaged") ++salvagedCount;
    outcome.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (report) report->Add(item, outcome);
    if (outcome.status == "skipped") {
      const std::string notice = FormatFailure(item.Name(), "skipped: " + outcome.message, std::nullopt);
      reporter.Skipped(planned.skipped.empty() ? &notice : nullptr);
    } else {
      reporter.Done(failure.empty() ? nullptr : &failure, notes);
    }
  };
  auto worker = [&] {
    while (std::optional<PlannedItem> planned = queue.Pop()) run(*planned);
  };

  // One thread finds the items while the others convert them. Should the
  // finding itself fail (out of memory), what was found still runs and the
  // failure counts once.
  std::string feedFailure;
  auto findAll = [&] {
    try {
      feed(queue);
    } catch (const std::exception& e) {
      feedFailure = std::string("cals: cannot find more inputs: ") + e.what();
      queue.Close();
    }
  };
  std::thread feeder;
  if (finding == Finding::First) {
    findAll();
  } else {
    try {
      feeder = std::thread(findAll);
    } catch (const std::system_error&) {
      findAll();  // no thread for it: find them all first
    }
  }
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < std::max(1u, s.jobs); ++t) {
    try {
      threads.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // no more threads (process or memory limits): the ones running share the rest
    }
  }
  worker();
  for (auto& t : threads) t.join();
  if (feeder.joinable()) feeder.join();
  if (!feedFailure.empty()) reporter.Done(&feedFailure, {});
  reporter.Finish();
  const std::size_t failed = reporter.Failed(), skipped = reporter.Skipped(), total = reporter.Done() - skipped;
  const std::size_t salvaged = salvagedCount.load();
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
  return Run(codec, feed, settings, Finding::AlongsideTheWork);
}

BatchTotals RunBatch(const CodecModule& codec, const std::vector<BatchItem>& items, const BatchSettings& settings) {
  const std::vector<std::string> refusals = PlanOutputs(items);
  std::vector<PlannedItem> planned;
  for (std::size_t i = 0; i < items.size(); ++i) planned.push_back({items[i], refusals[i], {}});
  return Run(
      codec,
      [&planned](BatchQueue& queue) {
        queue.Push(std::move(planned));
        queue.Close();
      },
      settings, Finding::First);
}

}  // namespace cals_tool
