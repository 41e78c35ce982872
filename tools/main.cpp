// The `cals` command: identify and convert CALS rasters through the codec module, as the toolkit would.
// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "tools/batch_runner.h"
#include "tools/check_report.h"
#include "tools/cli_options.h"
#include "tools/heap_settings.h"
#include "tools/info_report.h"
#include "tools/pending_output.h"
#include "tools/report_lines.h"
#include "tools/temporary_files.h"
#include "tools/tool_error.h"

using namespace cals_tool;

namespace {

// Identifies every operand before printing. Results go to stdout as one JSON text or file by file,
// while notes and failures go to stderr in both modes. A note alone leaves the status at 0; one
// failed file makes it 1, but the rest are still shown.
int RunInfo(const CodecModule& codec, const CommandLine& cl) {
  std::vector<InfoResult> results;
  for (const std::string& file : cl.operands) results.push_back(Identify(codec, file));
  bool allOk = true;
  if (cl.json) std::fputs(InfoJson(results).c_str(), stdout);
  for (std::size_t n = 0; n < results.size(); ++n) {
    const InfoResult& r = results[n];
    allOk = allOk && r.ok;
    if (!r.note.empty()) std::fprintf(stderr, "%s\n", FormatFailure(r.file, r.note, std::nullopt).c_str());
    if (!r.ok) {
      std::fprintf(stderr, "%s\n", FormatFailure(r.file, r.error, r.status).c_str());
      continue;
    }
    if (!cl.json) std::fputs(InfoText(r).c_str(), stdout);
    // A file can be identified and still state an unusable size, so its result is printed first
    // and only then counted as a failure.
    if (!r.SizeValid()) {
      allOk = false;
      const std::string size = std::to_string(r.info.Width) + " x " + std::to_string(r.info.Height);
      std::fprintf(stderr, "%s\n",
                   FormatFailure(r.file, "the header states no valid size (" + size + ")", std::nullopt).c_str());
    }
  }
  return allOk ? 0 : 1;
}

// Only a Damaged verdict gives status 1; other verdicts leave it at 0. Report lines and text go
// out as each file is checked, but JSON waits until all results are in.
int RunCheck(const CodecModule& codec, const CommandLine& cl) {
  std::vector<CheckResult> results;
  std::unique_ptr<ReportLines> report = cl.report ? std::make_unique<ReportLines>(*cl.report) : nullptr;
  bool damaged = false;
  for (const CheckOperand& operand : CheckOperands(cl.operands, cl.recursive)) {
    results.push_back(CheckFile(codec, operand.path, operand.foundByWalk));
    damaged = damaged || results.back().verdict == CheckResult::Verdict::Damaged;
    if (report) report->Add(CheckReportLine(results.back()));
    if (!cl.json) std::fputs(CheckText(results.back()).c_str(), stdout);
  }
  if (cl.json) std::fputs(CheckJson(results).c_str(), stdout);
  if (report) report->Close();
  return damaged ? 1 : 0;
}

// Builds one of two batches: a single item whose last operand is the output, or, with an output
// folder, a queue that FeedBatch fills. The caller must have set cl.format, which is dereferenced
// unchecked.
int RunConvert(const CodecModule& codec, const CommandLine& cl) {
  BatchSettings s;
  s.kind = *cl.format;
  s.options = cl.convert;
  s.report = cl.report;
  std::function<BatchTotals()> run;
  if (!cl.outputDir) {
    s.summary = false;
    run = [&] {
      // Operands a, b, out become inputs a and b with output out. The operand list must not be
      // empty, or end() - 1 is invalid.
      const BatchItem one{std::vector<std::string>(cl.operands.begin(), cl.operands.end() - 1), cl.operands.back()};
      return RunBatch(codec, std::vector<BatchItem>{one}, s);
    };
  } else {
    struct stat st {};
    if (::stat(cl.outputDir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "cals: %s is not a directory (-o DIR names an existing folder)\n", cl.outputDir->c_str());
      return 1;
    }
    // hardware_concurrency may return 0 when the count is unknown; the floor of 1 keeps at least
    // one job.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    s.jobs = cl.jobs != 0 ? cl.jobs : cores;
    // -j N counts threads of work, as xz -T and pigz -p do: N files at a
    // time, each written on its own thread alone (its PNG deflated there,
    // not on cores / N helpers).
    s.options.threadsPerFile = 1;
    s.progress = ::isatty(STDERR_FILENO) == 1;
    s.makeFolders = true;
    s.skipUnreadable = cl.recursive;
    run = [&] {
      const FeedSettings f{*cl.outputDir, s.kind, cl.recursive, cl.skipExisting};
      return RunBatch(codec, [&](BatchQueue& queue) { FeedBatch(cl.operands, f, queue); }, s);
    };
  }
  try {
    const BatchTotals totals = run();
    // Failure outranks salvage: 1 failed and 2 salvaged give 1, while 0 failed and 2 salvaged give
    // 3.
    return totals.failed != 0 ? 1 : totals.salvaged != 0 ? 3 : 0;
  } catch (const ToolError& e) {  // the report could not be written
    std::fprintf(stderr, "cals: %s\n", e.what());
    return 1;
  }
}

// Help and version are answered before the codec is loaded, so they work even where it cannot be.
// Standard exceptions from loading or from a command end here as a message and status 1.
int RunCommand(const CommandLine& cl) {
  if (cl.command == CommandLine::Command::Help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (cl.command == CommandLine::Command::Version) {
    std::printf("cals %s\n", CALS_TOOL_VERSION);
    return 0;
  }
  CaptureUmask();
  RemoveTemporariesOnTermination();
  try {
    const auto codec = CodecModule::Load();
    switch (cl.command) {
      case CommandLine::Command::Info: return RunInfo(*codec, cl);
      case CommandLine::Command::Check: return RunCheck(*codec, cl);
      // Help and Version have returned above, so this takes whatever is neither Info nor Check.
      default: return RunConvert(*codec, cl);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cals: %s\n", e.what());
    return 1;
  }
}

}  // namespace

// Usage errors give status 2, apart from the 1 of a command that ran and failed.
int main(int argc, char** argv) {
  KeepFreedPageBuffers();
  CommandLine cl;
  try {
    cl = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "cals: %s\n%s", e.message.c_str(), UsageText().c_str());
    return 2;
  }
  // The status is held until stdout is flushed, because buffered output may meet its write error
  // only then. Such an error replaces any status, even 3, with 1.
  const int status = RunCommand(cl);
  // A report that could not be written (a full disk, a closed pipe) is a failure, not a success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "cals: cannot write the standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return status;
}
