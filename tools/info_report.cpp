// Identify through the codec and render the FILEINFO fields.
// SPDX-License-Identifier: MIT
#include "tools/info_report.h"

#include <cstdio>
#include <exception>

#include "cals/cals_header_records.h"
#include "host/stream.h"
#include "tools/codec_identify.h"
#include "tools/file_kind.h"
#include "tools/json_text.h"
#include "tools/orientation_ops.h"
#include "tools/tool_error.h"

namespace cals_tool {

namespace {
namespace K = Orbimatix::Kernel;

// The text header's records as it holds them, and among them its own
// rorient and rdensty values (the later of two records counts, as the codec
// reads them).
void ReadHeaderValues(const std::string& path, K::KernelCodecsRedirects& redirects, InfoResult& r) {
  // Every other format returns here with textHeader false, so InfoText then shows the rorient
  // derived from ViewPerspective and InfoJson leaves out headerRecords.
  if (r.info.Format != 50 && r.info.Format != 130) return;
  auto stream = K::FileStream::Open(path, K::file_mode::kOpen, K::file_access::kRead, K::file_share::kRead);
  if (!stream) throw SystemError("cannot open");
  K::Codecs::CalsHeaderRecords records;
  // Records that cannot be read are no error: textHeader stays false and the file still counts as
  // identified.
  if (K::Codecs::ReadCalsHeaderRecords(redirects, stream.get(), records) != K::status::kSuccess) return;
  r.textHeader = true;
  using K::Codecs::CalsHeaderKeys;
  for (const K::Codecs::CalsHeaderRecord& record : records) {
    // Blank records are left out of the report's list, and the rest keep the header's order,
    // repeated keys included.
    if (!record.key.empty()) r.records.push_back(record);
    if (record.key == CalsHeaderKeys[K::Codecs::kKeyRorient]) r.rorient = record.value;
    if (record.key == CalsHeaderKeys[K::Codecs::kKeyRdensty] || record.key == K::Codecs::kAltRdensity)
      r.rdensty = record.value;
  }
}

// One missing value makes both unknown: 200 by 0 prints "unknown" as text and null for both
// members in JSON.
bool ResolutionKnown(const K::FILEINFO& i) { return i.XResolution > 0 && i.YResolution > 0; }
}  // namespace

// Failures derived from std::exception end up in the result instead of leaving this function, so a
// caller working through several files gets one result for each and tells them apart by ok.
InfoResult Identify(const CodecModule& codec, const std::string& path) {
  InfoResult r;
  r.file = path;
  try {
    CodecIdentified found = IdentifyThroughCodec(codec, path);
    // A file of a kind only the tool reads is named as such, not as a codec refusal.
    if (found.status == K::status::kNotThisFormat) {
      // Looked up only after the codec has declined the file; a kind with a nonzero hostFormat
      // falls through to the plain status error below.
      const FileKindRow& row = ReaderFor(path);
      if (row.hostFormat == 0)
        throw ToolError("a " + std::string(row.title) + " file, not a CALS or G4 raster file (cals convert reads it)");
    }
    if (found.status != K::status::kSuccess) throw StatusError(found.status);
    r.info = found.info;
    r.note = std::move(found.note);
    // Reads through the redirects that the identification returned, so they must still be intact
    // here; only the note has been moved out of found.
    ReadHeaderValues(path, found.redirects, r);
    // Set last: a throw from the header read leaves ok false even though info is already filled.
    r.ok = true;
  } catch (const ToolError& e) {
    // ToolError has its own handler because it can carry a status; the general one below leaves
    // status empty, and InfoJson then omits that member.
    r.error = e.what();
    r.status = e.Status();
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  return r;
}

// Reads info without looking at ok, so it is meant for identified files; error and note are not
// part of the text.
std::string InfoText(const InfoResult& r) {
  const auto& i = r.info;
  std::string resolution = ResolutionKnown(i)
                               ? std::to_string(i.XResolution) + " x " + std::to_string(i.YResolution) + " dpi"
                               : std::string("unknown");
  std::string rorient = "rorient " + RorientOf(i.ViewPerspective);
  if (r.textHeader) {
    // With 200 dpi both ways and a record value of 0200 this gives "200 x 200 dpi (rdensty 0200)".
    resolution += r.rdensty ? " (rdensty " + *r.rdensty + ")" : " (no rdensty record)";
    // The header's own words replace the derived value, so a missing record shows as missing and
    // not as the orientation the codec reported.
    rorient = r.rorient ? "rorient " + *r.rorient : "no rorient record";
  }
  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "%s\n"
                "  format:           %d (%s)\n"
                "  compression:      %s\n"
                "  size:             %d x %d pixels%s\n"
                "  resolution:       %s\n"
                "  view perspective: %d (%s; %s)\n"
                "  bits per pixel:   %d\n"
                "  size in memory:   %d bytes%s\n",
                r.file.c_str(), i.Format, HostFormatTitle(i.Format).c_str(), i.Compression.c_str(), i.Width,
                i.Height, r.SizeValid() ? "" : " (invalid)", resolution.c_str(), i.ViewPerspective, rorient.c_str(),
                DescribeView(i.ViewPerspective).c_str(), i.BitsPerPixel, i.SizeMem, r.SizeValid() ? "" : " (invalid)");
  std::string text = buf;
  if (!r.records.empty()) {
    text += "  header records:\n";
    for (const auto& record : r.records) text += "    " + record.key + ": " + record.value + "\n";
  }
  return text;
}

std::string InfoJson(const std::vector<InfoResult>& results) {
  return JsonObjectLines(results, [](const InfoResult& r) {
    std::string members = "\"file\": " + JsonString(r.file);
    // A failed file's object ends early, since its info holds nothing to rely on.
    if (!r.ok) {
      members += ", \"error\": " + JsonString(r.error);
      if (r.status) members += ", \"status\": " + std::to_string(*r.status);
      return members;
    }
    const auto& i = r.info;
    members += ", \"format\": " + std::to_string(i.Format) +
               ", \"formatName\": " + JsonString(HostFormatTitle(i.Format)) +
               ", \"compression\": " + JsonString(i.Compression) + ", \"width\": " + std::to_string(i.Width) +
               ", \"height\": " + std::to_string(i.Height) +
               ", \"xResolution\": " + (ResolutionKnown(i) ? std::to_string(i.XResolution) : "null") +
               ", \"yResolution\": " + (ResolutionKnown(i) ? std::to_string(i.YResolution) : "null") +
               ", \"viewPerspective\": " + std::to_string(i.ViewPerspective) +
               ", \"rorient\": " + JsonString(RorientOf(i.ViewPerspective)) +
               ", \"headerRorient\": " + (r.rorient ? JsonString(*r.rorient) : "null") +
               ", \"headerRdensty\": " + (r.rdensty ? JsonString(*r.rdensty) : "null") +
               ", \"orientation\": " + JsonString(DescribeView(i.ViewPerspective)) +
               ", \"bitsPerPixel\": " + std::to_string(i.BitsPerPixel) +
               ", \"sizeMem\": " + std::to_string(i.SizeMem) + ", \"sizeValid\": " + (r.SizeValid() ? "true" : "false");
    // Tests textHeader and not the list, so a header with only blank records gives an empty array,
    // while a file without a text header has no such member.
    if (r.textHeader) {
      members += ", \"headerRecords\": " + JsonInlineArray(r.records.size(), [&](std::size_t k) {
                   return "{\"key\": " + JsonString(r.records[k].key) + ", \"value\": " +
                          JsonString(r.records[k].value) + "}";
                 });
    }
    return members;
  });
}

}  // namespace cals_tool
