// The tool's identify: the codec's report, the too-short check and the retry through a repaired header view.
// SPDX-License-Identifier: MIT
#include "tools/codec_identify.h"

#include "cals/cals_header_keys.h"
#include "cals/short_files.h"
#include "host/status.h"
#include "host/stream.h"
#include "tools/file_bytes.h"
#include "tools/header_repair.h"
#include "tools/tool_error.h"

namespace cals_tool {

namespace K = Orbimatix::Kernel;

namespace {
// Fields the codec reports but could not read: a CR straight after a
// number makes it -1, and a capital key in record 10 or 11 is skipped.
int UnreadFields(const K::FILEINFO& info) {
  return (info.Width < 1 ? 1 : 0) + (info.Height < 1 ? 1 : 0) + (info.XResolution < 1 ? 1 : 0);
}

std::int32_t InfoOn(const CodecModule& codec, const std::string& path, K::KernelCodecsRedirects& redirects,
                    K::FILEINFO& info, std::int64_t* size) {
  auto stream = K::FileStream::Open(path, K::file_mode::kOpen, K::file_access::kRead, K::file_share::kRead);
  if (!stream) throw SystemError("cannot open");
  if (size != nullptr) *size = stream->Seek(0, K::kSeekEnd);
  return codec.Info(*stream, redirects, info);
}
}  // namespace

CodecIdentified IdentifyThroughCodec(const CodecModule& codec, const std::string& path) {
  RefuseFolder(path);
  CodecIdentified found;
  found.redirects = K::Codecs::KernelCodecsRedirects::ForFiles();
  std::int64_t size = 0;
  found.status = InfoOn(codec, path, found.redirects, found.info, &size);
  const bool accepted = found.status == K::status::kSuccess;
  if (accepted && UnreadFields(found.info) == 0) return found;
  if (!accepted &&
      K::Codecs::IsOfNoCodecFormat(found.status, size, ReadFilePrefix(path, K::Codecs::kCalsRecordSize)))
    throw NotAnImageError("not a CALS or G4 raster file");
  if (!accepted && found.status != K::status::kReadFailed && found.status != K::status::kNotThisFormat) return found;

  const std::optional<HeaderRepair> repair = HeaderRepair::Of(path);
  if (!repair) return found;
  K::Codecs::KernelCodecsRedirects repaired = repair->Over(found.redirects);
  K::FILEINFO info;
  if (InfoOn(codec, path, repaired, info, nullptr) != K::status::kSuccess) return found;
  if (accepted && UnreadFields(info) >= UnreadFields(found.info)) return found;
  found.status = K::status::kSuccess;
  found.info = info;
  found.redirects = std::move(repaired);
  found.note = repair->Note();
  return found;
}

}  // namespace cals_tool
