// The checks of `cals check`: identify and header records, a full decode with line progress, G4 data past the image.
// SPDX-License-Identifier: MIT
#include "tools/check_report.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include "cals/cals_header_keys.h"
#include "cals/cals_header_records.h"
#include "faxcoder/g4/g4.h"
#include "host/orientation.h"
#include "host/status.h"
#include "host/stream.h"
#include "tools/codec_identify.h"
#include "tools/failed_tiles.h"
#include "tools/file_bytes.h"
#include "tools/file_kind.h"
#include "tools/g4_line_fault.h"
#include "tools/info_report.h"
#include "tools/json_text.h"
#include "tools/stored_g4.h"
#include "tools/tile_directory.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

namespace K = Orbimatix::Kernel;
using Verdict = CheckResult::Verdict;

// The densities a CALS header states (the writer's six steps).
constexpr std::array<int, 6> kCalsDensities = {200, 240, 300, 400, 600, 1200};

void Warn(CheckResult& r, std::string reason) {
  if (r.verdict == Verdict::Ok) r.verdict = Verdict::Warnings;
  r.reasons.push_back(std::move(reason));
}
void Damage(CheckResult& r, std::string reason) {
  r.verdict = Verdict::Damaged;
  r.reasons.push_back(std::move(reason));
}

// The numbers of a record value such as "000,270" or "0300".
std::vector<long> Numbers(const std::string& value) {
  std::vector<long> out;
  std::string digits;
  for (char c : value + ",") {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (!digits.empty()) {
      out.push_back(std::stol(digits.substr(0, 9)));
      digits.clear();
    }
  }
  return out;
}

void CheckRecords(const std::string& path, K::KernelCodecsRedirects& redirects, CheckResult& r) {
  auto stream = K::FileStream::Open(path, K::file_mode::kOpen, K::file_access::kRead, K::file_share::kRead);
  if (!stream) throw SystemError("cannot open");
  K::Codecs::CalsHeaderRecords records;
  if (K::Codecs::ReadCalsHeaderRecords(redirects, stream.get(), records) != K::status::kSuccess) return;
  using K::Codecs::CalsHeaderKeys;
  // Alternate spellings the reader takes for a standard key.
  const std::pair<std::string_view, std::string_view> alternates[] = {
      {K::Codecs::kAltRdensity, CalsHeaderKeys[K::Codecs::kKeyRdensty]},
      {K::Codecs::kAltDtype, CalsHeaderKeys[K::Codecs::kKeyRtype]}};
  auto has = [&](std::string_view key) {
    return std::any_of(records.begin(), records.end(), [&](const auto& rec) { return rec.key == key; });
  };
  for (const auto& [alternate, standard] : alternates)
    if (has(alternate))
      Warn(r,
           "record key " + std::string(alternate) + ", which the reader only tolerates for " + std::string(standard));
  for (std::string_view skipped : K::Codecs::kSkippedKeys)
    if (has(skipped)) Warn(r, "record key " + std::string(skipped) + ", which is no CALS key (skipped)");
  for (std::string_view key : CalsHeaderKeys) {
    const bool alternatePresent = std::any_of(std::begin(alternates), std::end(alternates),
                                              [&](const auto& a) { return a.second == key && has(a.first); });
    if (!has(key) && !alternatePresent) Warn(r, "missing record: " + std::string(key));
  }
  if (const auto density = K::Codecs::FindCalsRecord(records, CalsHeaderKeys[K::Codecs::kKeyRdensty])) {
    const std::vector<long> n = Numbers(*density);
    if (n.size() != 1 || std::find(kCalsDensities.begin(), kCalsDensities.end(), n[0]) == kCalsDensities.end())
      Warn(r, "rdensty " + *density + " is none of 200, 240, 300, 400, 600, 1200");
  }
  if (const auto rorient = K::Codecs::FindCalsRecord(records, CalsHeaderKeys[K::Codecs::kKeyRorient])) {
    const std::vector<long> n = Numbers(*rorient);
    const bool known = n.size() == 2 && std::any_of(K::kRorientAngles.begin(), K::kRorientAngles.end(), [&](auto a) {
                         return a.pelPath == n[0] && a.lineProgression == n[1];
                       });
    if (!known) Warn(r, "rorient " + *rorient + " is none of the eight orientation pairs");
  }
}

// A CALS Type 1 file's G4 data past the end of the image (other than EOFB
// and zero padding). The common case, data that ends with EOFB, costs one
// look at the last bytes; otherwise the shortest prefix that still decodes
// every line is found by halving, each try a decode by the fax coder.
void CheckPastTheImage(const CodecModule& codec, const std::string& path, const K::BitmapHandle& page,
                       CheckResult& r) {
  // What lies past the longest coding the image can have is no G4 data of
  // it, and is not read.
  const std::uint64_t most = g4::MostCodedBytes(static_cast<std::uint64_t>(page.Width),
                                                static_cast<std::uint64_t>(page.Height));
  const std::vector<std::uint8_t> data = ReadFileRange(
      path, K::Codecs::kCalsHeaderSize, static_cast<std::size_t>(std::min<std::uint64_t>(most, SIZE_MAX)));
  std::error_code error;
  const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
  const std::uintmax_t unread =
      error ? 0 : fileSize - std::min<std::uintmax_t>(fileSize, K::Codecs::kCalsHeaderSize + data.size());
  if (unread != 0)
    Warn(r, "data after the end of the image (" + std::to_string(unread) +
                " bytes past the longest coding the image can have)");
  if (EndsWithEofb(data, data.size())) return;
  auto decodes = [&](std::size_t size) {
    try {
      codec.DecodeG4(std::vector<std::uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size)),
                     page.Width, page.Height);
      return true;
    } catch (const ToolError&) {
      return false;
    }
  };
  std::size_t fails = 0, works = data.size();
  while (works - fails > 1) {
    const std::size_t mid = fails + (works - fails) / 2;
    (decodes(mid) ? works : fails) = mid;
  }
  std::size_t end = data.size();
  while (end > works && data[end - 1] == 0) --end;
  if (end > works && !(end - works <= 4 && EndsWithEofb(data, end)))
    Warn(r, "data after the end of the image (" + std::to_string(data.size() - works) +
                " bytes after the last line, from offset " + std::to_string(K::Codecs::kCalsHeaderSize + works) + ")");
}

void CheckDecode(const CodecModule& codec, const std::string& path, CodecIdentified& found, CheckResult& r) {
  K::BitmapHandle page;
  K::FILEINFO info = found.info;
  std::int32_t linesKept = 0;
  K::FILEREADCALLBACK progress = [&linesKept](K::Object*, std::int32_t done, std::int32_t) { linesKept = done; };
  const std::int32_t status = codec.Load(path, found.redirects, page, info, &progress);
  const bool type1 = found.info.Format == RowOf(FileKind::Cals1).hostFormat;
  const std::optional<TileDirectory> directory = type1 ? std::nullopt : ReadTileDirectory(path, found.info);
  if (directory) {
    for (const std::string& note : directory->notes) r.notes.push_back(note);
    for (const std::string& warning : directory->warnings) Warn(r, warning);
    for (const std::string& damage : directory->damage) Damage(r, damage);
  }
  if (!K::Succeeded(status)) {
    const std::string why = std::string(K::StatusMessage(status)) + " (status " + std::to_string(status) + ")";
    if (!page.HasPixels()) return Damage(r, "cannot be decoded: " + why);
    if (!type1) {
      const std::string failed =
          directory ? FailedTiles(codec, path, *directory, found.info.Width, found.info.Height) : std::string();
      return Damage(r, failed.empty() ? "G4 data of a tile invalid: " + why : "G4 data: " + failed);
    }
    return Damage(r, G4LineFault(status, linesKept, page.Height) + " (status " + std::to_string(status) + ")");
  }
  if (type1) CheckPastTheImage(codec, path, page, r);
}

}  // namespace

CheckResult CheckFile(const CodecModule& codec, const std::string& path, bool skipUnreadable) {
  CheckResult r;
  r.file = path;
  constexpr const char* kNoneOfThese = "not a CALS or G4 raster file";
  const auto notAnImage = [&](std::string reason) {
    if (!skipUnreadable) return Damage(r, std::move(reason));
    r.verdict = Verdict::Skipped;
    r.reasons.push_back(std::move(reason));
  };
  try {
    // A walk passes over what convert reads by its own reader (PBM, PNG,
    // TIFF, known by their first bytes before the codec is asked, as
    // convert knows them): no file of these formats, and no damage either.
    if (skipUnreadable) {
      const FileKindRow& reader = ReaderFor(path);
      if (reader.hostFormat == 0) {
        notAnImage("a " + std::string(reader.title) + " file, " + kNoneOfThese);
        return r;
      }
    }
    CodecIdentified found = IdentifyThroughCodec(codec, path);
    if (found.status == K::status::kNotThisFormat) {
      notAnImage(kNoneOfThese);
      return r;
    }
    if (found.status != K::status::kSuccess) {
      Damage(r, K::StatusMessage(found.status));
      return r;
    }
    r.format = HostFormatTitle(found.info.Format);
    r.width = found.info.Width;
    r.height = found.info.Height;
    if (!found.note.empty()) Warn(r, found.note.starts_with("note: ") ? found.note.substr(6) : found.note);
    const bool textHeader = found.info.Format != RowOf(FileKind::G4Tiled).hostFormat;
    if (textHeader) CheckRecords(path, found.redirects, r);
    if (found.info.Width < 1 || found.info.Height < 1) {
      Damage(r, "the header states no valid size (" + std::to_string(found.info.Width) + " x " +
                    std::to_string(found.info.Height) + ")");
      return r;
    }
    CheckDecode(codec, path, found, r);
  } catch (const NotAnImageError& e) {
    notAnImage(e.what());
  } catch (const std::exception& e) {
    Damage(r, e.what());
  }
  return r;
}

std::vector<CheckOperand> CheckOperands(const std::vector<std::string>& operands, bool recursive) {
  namespace fs = std::filesystem;
  std::vector<CheckOperand> files;
  for (const std::string& operand : operands) {
    std::error_code error;
    if (!recursive || !fs::is_directory(operand, error)) {
      files.push_back({operand, false});
      continue;
    }
    std::vector<std::string> found;
    for (fs::recursive_directory_iterator it(operand, error), end; !error && it != end; it.increment(error))
      if (it->is_regular_file(error)) found.push_back(it->path().string());
    std::sort(found.begin(), found.end());
    for (std::string& path : found) files.push_back({std::move(path), true});
  }
  return files;
}

const char* VerdictName(CheckResult::Verdict v) {
  switch (v) {
    case Verdict::Ok: return "ok";
    case Verdict::Warnings: return "warnings";
    case Verdict::Damaged: return "damaged";
    case Verdict::Skipped: return "skipped";
  }
  return "damaged";
}

std::string CheckText(const CheckResult& r) {
  std::string line = r.file + ": " + VerdictName(r.verdict);
  for (std::size_t i = 0; i < r.reasons.size(); ++i) line += (i == 0 ? ": " : "; ") + r.reasons[i];
  for (std::size_t i = 0; i < r.notes.size(); ++i)
    line += (i == 0 && r.reasons.empty() ? ": note: " : "; note: ") + r.notes[i];
  return line + "\n";
}

namespace {
std::string JsonStrings(const std::vector<std::string>& list) {
  return JsonInlineArray(list.size(), [&](std::size_t i) { return JsonString(list[i]); });
}
}  // namespace

std::string CheckJson(const std::vector<CheckResult>& results) {
  return JsonObjectLines(results, [](const CheckResult& r) {
    return "\"file\": " + JsonString(r.file) + ", \"verdict\": \"" + VerdictName(r.verdict) +
           "\", \"reasons\": " + JsonStrings(r.reasons) + ", \"notes\": " + JsonStrings(r.notes);
  });
}

std::string CheckReportLine(const CheckResult& r) {
  const auto number = [&](std::int32_t n) { return r.format ? std::to_string(n) : std::string("null"); };
  return "{\"input\": " + JsonString(r.file) + ", \"verdict\": \"" + VerdictName(r.verdict) +
         "\", \"reasons\": " + JsonStrings(r.reasons) + ", \"notes\": " + JsonStrings(r.notes) +
         ", \"format\": " + (r.format ? JsonString(*r.format) : std::string("null")) + ", \"width\": " +
         number(r.width) + ", \"height\": " + number(r.height) + "}\n";
}

}  // namespace cals_tool
