// `cals info`: sizes that are not sizes, and JSON that stays valid UTF-8 whatever a file name holds.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/cals_headers.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"
#include "tools/info_report.h"
#include "tools/json_text.h"

namespace {
using namespace cals_test;

// Runs the tool's info command as a child process on small CALS files and checks its text, JSON,
// exit code and messages, then holds the JSON string writer to exact output for difficult bytes.
// WriteCals stores just a 2048-byte header with no image behind it, so what info reports here
// comes from the header and the file name. Both tests take their own ToolTree for the program path
// and the work folder.
void WriteCals(const std::string& path, const std::string& rpelcnt) {
  const auto header = CalsHeader(CanonicalRecords("rtype: 1", "rorient: 000,270", "rpelcnt: " + rpelcnt));
  // The stream is a temporary that closes at the end of this statement, so the child process finds
  // the whole header on disk.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header.data()), 2048);
}

TEST(InfoReport, ASizeBelowOnePixelIsMarkedInvalidInBothFormsAndFails) {
  ToolTree tree;
  const std::string work = tree.Work();
  struct Case {
    const char* rpelcnt;
    bool valid;
    const char* size;
  };
  const Case cases[] = {
      {"001700,-00001", false, "1700 x -1"}, {"000000,000000", false, "0 x 0"}, {"001700,002200", true, "1700 x 2200"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rpelcnt);
    const std::string file = work + "/page.cal";
    WriteCals(file, c.rpelcnt);
    const ProcessResult text = RunProgram({tree.Program(), "info", file});
    const ProcessResult json = RunProgram({tree.Program(), "info", "--json", file});
    EXPECT_EQ(text.exitCode, c.valid ? 0 : 1);
    EXPECT_EQ(json.exitCode, c.valid ? 0 : 1);
    // A valid size must be followed at once by the newline, so a stray invalid mark fails the good
    // case too.
    EXPECT_NE(text.out.find(std::string("size:             ") + c.size + " pixels" + (c.valid ? "\n" : " (invalid)\n")),
              std::string::npos)
        << text.out;
    EXPECT_NE(json.out.find(c.valid ? "\"sizeValid\": true" : "\"sizeValid\": false"), std::string::npos) << json.out;
    if (!c.valid) {
      for (const ProcessResult* r : {&text, &json})
        EXPECT_NE(r->err.find(file + ": the header states no valid size (" + c.size + ")"), std::string::npos)
            << r->err;
    }
  }
}

TEST(InfoReport, JsonStringsAreValidUtf8AndKeepEveryByteRecoverable) {
  struct Case {
    std::string bytes;
    std::string json;
  };
  const Case cases[] = {
      {"plain.cal", "\"plain.cal\""},
      {"caf\xC3\xA9.cal", "\"caf\xC3\xA9.cal\""},                          // UTF-8 stays as it is
      {"\xF0\x9F\x93\x84", "\"\xF0\x9F\x93\x84\""},                        // four bytes
      {"a\xFF" "b", "\"a\\udcffb\""},                                      // never valid
      {"\xC3", "\"\\udcc3\""},                                             // cut short
      {"\xC0\xAF", "\"\\udcc0\\udcaf\""},                                  // overlong '/'
      {"\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},                       // an encoded surrogate
      {"\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},            // above U+10FFFF
      {"q\"\\\n", "\"q\\\"\\\\\\u000a\""},
  };
  for (const Case& c : cases) EXPECT_EQ(cals_tool::JsonString(c.bytes), c.json);

  // And the whole report, as a JSON reader sees it.
  ToolTree tree;
  const std::string work = tree.Work();
  const std::string odd = work + "/caf\xC3\xA9-\xFF\xFE.cal";
  WriteCals(odd, "001700,002200");
  const std::string report = work + "/report.json";
  RunLimits limits;
  limits.stdoutFile = report;
  ASSERT_EQ(RunProgram({tree.Program(), "info", "--json", odd}, limits).exitCode, 0);
  // Python's json.load turns each such escape into a lone surrogate, and os.fsencode turns that
  // back into the original byte when the file system encoding is UTF-8.
  const ProcessResult parsed = RunProgram(
      {"/usr/bin/python3", "-c",
       "import json,os,sys; r=json.load(open(sys.argv[1],encoding='utf-8'));"
       "sys.stdout.buffer.write(os.fsencode(r[0]['file']))",
       report});
  EXPECT_EQ(parsed.exitCode, 0) << parsed.err;
  EXPECT_EQ(parsed.out, odd);
}

}  // namespace
