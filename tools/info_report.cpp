// Identify through the codec and render the FILEINFO fields.
#include "tools/info_report.h"

#include <cstdio>
#include <exception>

#include "host/stream.h"
#include "tools/file_kind.h"
#include "tools/orientation_ops.h"
#include "tools/tool_error.h"

namespace cals_tool {

InfoResult Identify(const CodecModule& codec, const std::string& path) {
  using namespace Orbimatix::Kernel;
  InfoResult r;
  r.file = path;
  try {
    auto stream = FileStream::Open(path, file_mode::kOpen, file_access::kRead, file_share::kRead);
    if (!stream) throw SystemError("cannot open");
    auto redirects = Codecs::KernelCodecsRedirects::ForFiles();
    const auto status = codec.Info(stream.get(), redirects, r.info);
    if (status != 1) throw StatusError(status);
    r.ok = true;
  } catch (const ToolError& e) {
    r.error = e.what();
    r.status = e.Status();
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  return r;
}

std::string InfoText(const InfoResult& r) {
  const auto& i = r.info;
  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "%s\n"
                "  format:           %d (%s)\n"
                "  compression:      %s\n"
                "  size:             %d x %d pixels\n"
                "  resolution:       %d x %d dpi\n"
                "  view perspective: %d (rorient %s; %s)\n"
                "  bits per pixel:   %d\n"
                "  size in memory:   %d bytes\n",
                r.file.c_str(), i.Format, HostFormatTitle(i.Format).c_str(), i.Compression.c_str(), i.Width,
                i.Height, i.XResolution, i.YResolution, i.ViewPerspective, RorientOf(i.ViewPerspective).c_str(),
                DescribeView(i.ViewPerspective).c_str(), i.BitsPerPixel, i.SizeMem);
  return buf;
}

namespace {
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}
}  // namespace

std::string InfoJson(const std::vector<InfoResult>& results) {
  std::string out = "[";
  for (std::size_t n = 0; n < results.size(); ++n) {
    const InfoResult& r = results[n];
    out += n == 0 ? "\n  {" : ",\n  {";
    out += "\"file\": " + Quoted(r.file);
    if (!r.ok) {
      out += ", \"error\": " + Quoted(r.error);
      if (r.status) out += ", \"status\": " + std::to_string(*r.status);
      out += "}";
      continue;
    }
    const auto& i = r.info;
    out += ", \"format\": " + std::to_string(i.Format) + ", \"formatName\": " + Quoted(HostFormatTitle(i.Format)) +
           ", \"compression\": " + Quoted(i.Compression) + ", \"width\": " + std::to_string(i.Width) +
           ", \"height\": " + std::to_string(i.Height) + ", \"xResolution\": " + std::to_string(i.XResolution) +
           ", \"yResolution\": " + std::to_string(i.YResolution) +
           ", \"viewPerspective\": " + std::to_string(i.ViewPerspective) +
           ", \"rorient\": " + Quoted(RorientOf(i.ViewPerspective)) +
           ", \"orientation\": " + Quoted(DescribeView(i.ViewPerspective)) +
           ", \"bitsPerPixel\": " + std::to_string(i.BitsPerPixel) + ", \"sizeMem\": " + std::to_string(i.SizeMem) +
           "}";
  }
  return out + (results.empty() ? "]\n" : "\n]\n");
}

}  // namespace cals_tool
