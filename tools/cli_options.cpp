// Option parsing: "--opt value" and "--opt=value" forms, numbers range-checked.
// SPDX-License-Identifier: MIT
#include "tools/cli_options.h"

#include <cstdlib>

#include "cals/cals_header_records.h"

namespace cals_tool {

const std::string& UsageText() {
  static const std::string text =
    "usage: cals info [--json] FILE...\n"
    "       cals check [-r] [--json] [--report FILE] FILE...\n"
    "       cals convert [options] INPUT OUTPUT\n"
    "       cals convert [options] INPUT... OUTPUT.pdf|OUTPUT.tif   (one document of every page)\n"
    "       cals convert --format F -o DIR [-j N] [options] INPUT...\n"
    "       cals --help | --version\n"
    "\n"
    "Identifies and converts bitonal images of these kinds (F: title and extensions):\n" + KindLines() +
    "\n"
    "convert options:\n"
    "  --format F      output format: " + FormatNameList() + "\n"
    "                  (default: from the output's extension)\n"
    "  --dpi N         resolution to write\n"
    "  --raw           PBM/PNG/TIFF output keeps the stored lines (TIFF records\n"
    "                  their orientation) instead of turning the image upright\n"
    "  --upright       CALS output is turned upright (ViewPerspective 1), for\n"
    "                  readers that ignore its orientation record\n"
    "  --threshold N   binarise gray or colour input: black below N (1-255)\n"
    "  --salvage       a CALS or G4 raster page whose G4 data is damaged is written\n"
    "                  with what decoded, the rest white (exit status 3)\n"
    "  --pdfa          PDF output with the PDF/A-2b structure (XMP, ID, sRGB output intent)\n"
    "  --page N        take page N of each input (multi-page TIFF); a single-image\n"
    "                  output of a multi-page input needs it\n"
    "  --set KEY=VALUE write this CALS header record (CALS, TIFF and PDF outputs); KEY is\n"
    "                  one of " + Orbimatix::Kernel::Codecs::CalsSettableKeyList() + "\n"
    "                  VALUE printable ASCII that fits the 128-byte record\n"
    "  -o DIR          batch mode: write each INPUT to DIR (an existing folder) with the\n"
    "                  format's extension, in the INPUT's folder below the inputs'\n"
    "                  common folder\n"
    "  -j N            batch mode: N files at a time, one thread each (default: all cores)\n"
    "  -r              batch mode: walk folder operands; every file of a kind read here\n"
    "                  is taken whatever its name, the others are skipped\n"
    "  --verify        read each output back (the codec for CALS and G4 raster) and compare\n"
    "                  its pixels with the source before it is renamed; a mismatch fails it\n"
    "  --skip-existing batch mode: leave an output that exists (resumes a batch)\n"
    "  --report FILE   one JSON line per input: input, output, status, message, format,\n"
    "                  width, height, dpi, viewPerspective, pages, bytesIn, bytesOut,\n"
    "                  milliseconds\n"
    "\n"
    "check decodes each FILE (with -r, every file below a folder) and reports it\n"
    "ok, with warnings, or damaged, with the reasons; exit status 1 when one is damaged.\n"
    "A file the walk finds of no kind read here is skipped, as convert -r skips it.\n"
    "  --report FILE   one JSON line per file: input, verdict, reasons, notes, format,\n"
    "                  width, height\n"
    "\n"
    "Exit status: 0 all done, 1 a file failed, 2 usage error, 3 all done but a\n"
    "page was salvaged.\n";
  return text;
}

namespace {

int Number(const std::string& option, const std::string& text, int lo, int hi) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < lo || v > hi)
    throw UsageError{option + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not '" +
                     text + "'"};
  return static_cast<int>(v);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  if (args.empty()) throw UsageError{"no command given"};
  const std::string& cmd = args[0];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") return cl;
  if (cmd == "--version") {
    cl.command = CommandLine::Command::Version;
    return cl;
  }
  if (cmd == "info") {
    cl.command = CommandLine::Command::Info;
  } else if (cmd == "convert") {
    cl.command = CommandLine::Command::Convert;
  } else if (cmd == "check") {
    cl.command = CommandLine::Command::Check;
  } else {
    throw UsageError{"unknown command '" + cmd + "'"};
  }

  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      cl.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::optional<std::string> inlineValue;
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
      return args[++i];
    };
    const bool convert = cl.command == CommandLine::Command::Convert;
    if (arg == "--help" || arg == "-h") {
      cl.command = CommandLine::Command::Help;
      return cl;
    } else if (arg == "--json" && !convert) {
      cl.json = true;
    } else if (arg == "--format" && convert) {
      const std::string name = value();
      cl.format = KindFromFormatName(name);
      if (!cl.format) throw UsageError{"unknown format '" + name + "' (" + FormatNameList() + ")"};
    } else if (arg == "--dpi" && convert) {
      cl.convert.dpi = Number(arg, value(), 1, 9999);
    } else if (arg == "--threshold" && convert) {
      cl.convert.threshold = Number(arg, value(), 1, 255);
    } else if (arg == "--verify" && convert) {
      cl.convert.verify = true;
    } else if (arg == "--pdfa" && convert) {
      cl.convert.pdfa = true;
    } else if (arg == "--page" && convert) {
      cl.convert.page = static_cast<std::size_t>(Number(arg, value(), 1, 1000000));
    } else if (arg == "--set" && convert) {
      const std::string assignment = value();
      const auto eq = assignment.find('=');
      if (eq == std::string::npos) throw UsageError{"--set takes KEY=VALUE, not '" + assignment + "'"};
      const auto set = cl.convert.set.Set(assignment.substr(0, eq), assignment.substr(eq + 1));
      if (!set.ok()) throw UsageError{"--set: " + set.message};
    } else if (arg == "--raw" && convert) {
      cl.convert.raw = true;
    } else if (arg == "--salvage" && convert) {
      cl.convert.salvage = true;
    } else if (arg == "--upright" && convert) {
      cl.convert.upright = true;
    } else if (arg == "-o" && convert) {
      cl.outputDir = value();
    } else if (arg == "-r" && (convert || cl.command == CommandLine::Command::Check)) {
      cl.recursive = true;
    } else if (arg == "--skip-existing" && convert) {
      cl.skipExisting = true;
    } else if (arg == "--report" && (convert || cl.command == CommandLine::Command::Check)) {
      cl.report = value();
    } else if (arg == "-j" && convert) {
      cl.jobs = static_cast<unsigned>(Number(arg, value(), 1, kMostJobs));
    } else {
      throw UsageError{"unknown option '" + arg + "' for " + cmd};
    }
  }

  if (cl.command == CommandLine::Command::Info && cl.operands.empty()) throw UsageError{"info needs a FILE"};
  if (cl.command == CommandLine::Command::Check && cl.operands.empty()) throw UsageError{"check needs a FILE"};
  if (cl.command == CommandLine::Command::Convert) {
    if (cl.convert.raw && cl.convert.upright)
      throw UsageError{"--raw keeps the stored lines, --upright turns them: choose one"};
    if (cl.outputDir) {
      if (!cl.format) throw UsageError{"batch conversion (-o DIR) needs --format"};
      if (cl.operands.empty()) throw UsageError{"batch conversion needs at least one INPUT"};
    } else {
      if (cl.jobs != 0) throw UsageError{"-j applies to batch conversion (-o DIR) only"};
      if (cl.recursive || cl.skipExisting)
        throw UsageError{"-r and --skip-existing apply to batch conversion (-o DIR) only"};
      if (cl.operands.size() < 2) throw UsageError{"convert needs INPUT and OUTPUT (or -o DIR for many inputs)"};
      if (!cl.format) cl.format = KindFromExtension(cl.operands.back());
      if (!cl.format) throw UsageError{"cannot tell the output format from '" + cl.operands.back() + "'; use --format"};
      if (cl.operands.size() > 2 && !RowOf(*cl.format).multiPage)
        throw UsageError{"several inputs make one document only as " + MultiPageKindList() + " (or use -o DIR)"};
    }
    if (cl.convert.pdfa && *cl.format != FileKind::Pdf) throw UsageError{"--pdfa applies to PDF output only"};
  }
  return cl;
}

}  // namespace cals_tool
