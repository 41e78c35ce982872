// Worker threads take the next file from a shared counter; one mutex guards stderr and the progress line.
#include "tools/batch_runner.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <system_error>
#include <mutex>
#include <thread>

#include "tools/tool_error.h"

namespace cals_tool {

std::string BatchOutputPath(const std::string& dir, const std::string& input, FileKind kind) {
  const auto slash = input.rfind('/');
  std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  auto strip = [&name](const char* ext) {
    const std::size_t n = std::char_traits<char>::length(ext);
    if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) name.resize(name.size() - n);
  };
  strip(".gz");
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return (dir.empty() ? std::string(".") : dir) + (dir.ends_with('/') ? "" : "/") + name + std::string(RowOf(kind).extensions[0]);
}

namespace {

class Reporter {
 public:
  Reporter(std::size_t total, bool progress) : total_(total), progress_(progress) {}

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

 private:
  void Draw() {
    constexpr int kWidth = 40;
    const int filled = total_ == 0 ? kWidth : static_cast<int>(done_ * kWidth / total_);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '.');
    std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done_, total_);
    if (failed_ != 0) std::fprintf(stderr, ", %zu failed", failed_);
    std::fflush(stderr);
  }

  std::mutex mutex_;
  std::size_t total_, done_ = 0, failed_ = 0;
  bool progress_;
};

}  // namespace

std::size_t RunBatch(const CodecModule& codec, const std::vector<BatchItem>& items, const BatchSettings& s) {
  const std::vector<std::string> refusal = PlanOutputs(items);

  Reporter reporter(items.size(), s.progress);
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < items.size();) {
      std::string failure;
      std::vector<std::string> notes;
      if (!refusal[i].empty()) {
        failure = FormatFailure(items[i].Name(), refusal[i], std::nullopt);
      } else {
        try {
          for (const std::string& note : ConvertFiles(codec, items[i].inputs, items[i].output, s.kind, s.options))
            notes.push_back(FormatFailure(items[i].Name(), note, std::nullopt));
        } catch (const ToolError& e) {
          failure = FormatFailure(items[i].Name(), e.what(), e.Status());
        } catch (const std::exception& e) {
          failure = FormatFailure(items[i].Name(), e.what(), std::nullopt);
        }
      }
      reporter.Done(failure.empty() ? nullptr : &failure, notes);
    }
  };
  const unsigned jobs = std::max(1u, std::min<unsigned>(s.jobs, static_cast<unsigned>(items.size())));
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs; ++t) {
    try {
      threads.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // no more threads (process or memory limits): the ones running share the rest
    }
  }
  worker();
  for (auto& t : threads) t.join();
  reporter.Finish();
  const std::size_t failed = reporter.Failed();
  if (s.summary)
    std::fprintf(stderr, "cals: converted %zu of %zu files to %s%s\n", items.size() - failed, items.size(),
                 std::string(RowOf(s.kind).name).c_str(), failed == 0 ? "" : (", " + std::to_string(failed) + " failed").c_str());
  return failed;
}

}  // namespace cals_tool
