// ReadCalsHeader: records 1 to 11 of the text header, token by token; bare tiled files go to the ODA path.
// SPDX-License-Identifier: MIT
#include "cals/cals_header_reader.h"

#include <climits>
#include <cstring>
#include <string_view>

#include "cals/cals_header_keys.h"
#include "cals_tiled/oda_layout.h"
#include "cals_tiled/oda_reader.h"
#include "host/formats.h"
#include "host/orientation.h"

namespace Orbimatix::Kernel::Codecs {

namespace {

// The tokens of one record. Its text ends at the first NUL or after byte
// 128; a token never reaches past that end, so key and values must share a
// record.
class RecordTokens {
 public:
  explicit RecordTokens(const std::uint8_t* record) : record_(record) {
    const void* nul = std::memchr(record, 0, kCalsRecordSize);
    end_ = nul == nullptr ? kCalsRecordSize : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - record);
  }

  // The next token as a NUL-terminated copy in `token`; false when none.
  bool Next(char (&token)[kCalsRecordSize + 1]) {
    while (pos_ < end_ && IsCalsDelimiter(record_[pos_])) ++pos_;
    if (pos_ >= end_) return false;
    std::size_t n = 0;
    while (pos_ < end_ && !IsCalsDelimiter(record_[pos_])) token[n++] = static_cast<char>(record_[pos_++]);
    token[n] = '\0';
    return true;
  }

 private:
  const std::uint8_t* record_;
  std::size_t end_;
  std::size_t pos_ = 0;
};

int KeyIndex(std::string_view token) {
  for (std::size_t i = 0; i < CalsHeaderKeys.size(); ++i)
    if (CalsHeaderKeys[i] == token) return static_cast<int>(i);
  return kKeyUnknown;
}

bool IsSkippedKey(std::string_view token) {
  for (std::string_view k : kSkippedKeys)
    if (k == token) return true;
  return false;
}

}  // namespace

std::int32_t ParseHeaderNumber(const char* token) {
  std::int32_t n = 0;
  for (const char* p = token; *p != '\0'; ++p) {
    if (*p == '[' || *p == ']') continue;
    if (*p < '0' || *p > '9') return -1;
    const int digit = *p - '0';
    if (n > (INT32_MAX - digit) / 10) return -1;  // beyond 32 bits
    n = n * 10 + digit;
  }
  return n;
}

namespace {
// CALS measures line progression from the pel path, so it is 90 or 270.
// Some writers (GraphicsMagick among them) give it as an absolute direction,
// 0 or 180; such an angle stands for the relative (L - P) mod 360 when that
// is a quarter turn, and is left as it is otherwise.
std::int32_t RelativeLineProgression(std::int32_t lineProgression, std::int32_t pelPath) {
  if (lineProgression != 0 && lineProgression != 180) return lineProgression;
  const std::int32_t relative = ((lineProgression - pelPath) % 360 + 360) % 360;
  return relative == 90 || relative == 270 ? relative : lineProgression;
}
}  // namespace

void SetOrientationFlag(std::int32_t lineProgression, std::int32_t pelPath, std::uint32_t& flags) {
  // Any line progression but 270 is taken as 90.
  const std::int32_t line = RelativeLineProgression(lineProgression, pelPath) == 270 ? 270 : 90;
  for (const StoredOrientation& o : kStoredOrientations)
    if (o.pelPath == pelPath && o.lineProgression == line) flags |= o.flag;
}

Status ReadCalsHeader(KernelCodecsRedirects& redirects, Stream* stream, LOADINFO& info, std::int32_t* rasterType) {
  std::int32_t unusedType = kRasterType1;
  if (rasterType == nullptr) rasterType = &unusedType;
  info.Format = formats::kCalsType1;
  info.BitsPerPixel = 1;
  info.Flags = 0;
  bool notesSeen = false;
  bool rorientSeen = false;

  DUMMYDISPATCH dispatch;
  dispatch.pRedirects = &redirects;
  KernelCodecsRedirects& io = *dispatch.pRedirects;

  std::uint8_t first8[8];
  io.Seek(stream, 0, kSeekBegin);
  if (io.Read(stream, first8, 8) != 8) return status::kReadFailed;
  if (first8[0] == kTagDocumentProfile) return ReadOdaLayout(dispatch, stream, info, rasterType, first8);

  io.Seek(stream, 0, kSeekBegin);
  std::uint8_t record[kCalsRecordSize];
  char token[kCalsRecordSize + 1];
  for (std::size_t r = 0; r < kCalsRecordsRead; ++r) {
    if (io.Read(stream, record, kCalsRecordSize) != kCalsRecordSize) return status::kReadFailed;
    RecordTokens tokens(record);
    if (!tokens.Next(token)) {
      if (notesSeen) continue;
      return status::kReadFailed;  // a blank record before "notes"
    }
    const std::string_view key(token);
    int i = KeyIndex(key);
    if (key == kAltRdensity) i = kKeyRdensty;
    if (IsSkippedKey(key)) continue;
    if (i == kKeyUnknown) {
      if (key == kAltDtype) {
        i = kKeyRtype;
      } else if (r < 9) {
        return status::kNotThisFormat;
      } else {
        continue;  // records 10 and 11 may hold anything
      }
    }
    switch (i) {
      case kKeyRtype: {
        if (!tokens.Next(token)) return status::kReadFailed;
        const std::int32_t v = ParseHeaderNumber(token);
        if (v == 1) {
          *rasterType = kRasterType1;
        } else if (v == 2) {
          *rasterType = kRasterType2Header;
        } else {
          return status::kNotThisFormat;
        }
        break;
      }
      case kKeyRorient: {
        if (!tokens.Next(token)) return status::kReadFailed;
        const std::int32_t pelPath = ParseHeaderNumber(token);
        if (!tokens.Next(token)) return status::kReadFailed;
        const std::int32_t lineProgression = ParseHeaderNumber(token);
        SetOrientationFlag(lineProgression, pelPath, info.Flags);
        rorientSeen = true;
        break;
      }
      case kKeyRpelcnt:
        if (!tokens.Next(token)) return status::kReadFailed;
        info.Width = ParseHeaderNumber(token);
        if (!tokens.Next(token)) return status::kReadFailed;
        info.Height = ParseHeaderNumber(token);
        break;
      case kKeyRdensty:
        if (!tokens.Next(token)) return status::kReadFailed;
        info.YResolution = ParseHeaderNumber(token);
        info.XResolution = info.YResolution;
        break;
      case kKeyNotes:
        notesSeen = true;
        break;
      default:
        break;  // identification and classification: value not read
    }
  }
  // A header without any orientation record is stored upright (000,270), as
  // nearly every file is and as other readers show it.
  if (!rorientSeen) info.Flags |= orientation::k000_270;
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::Codecs
