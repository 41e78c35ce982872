// T.6 (CCITT Group 4) coding of bilevel images in memory: no I/O, no host types.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace g4 {

// Pixels: rows of packed bits, most significant bit first, 1 = black, at
// `stride` bytes apart. In the coded data the first run of every line is
// white (T.6).

enum class Error : int {
  None = 0,
  Truncated,       // the coded data ends before the last requested line
  InvalidCode,     // a bit pattern that is no T.6 code word (or an unsupported extension)
  RunPastLineEnd,  // a run or a changing element beyond the end of the line
  NoProgress,      // a changing element that does not advance along the line
  EarlyEnd,        // EOFB before the last requested line
};

// Told the lines done so far while coding: after every `band` lines and at
// the end, as the counts grow (so a band that ends the image is told once),
// the last call giving the lines coded in all. With `band` 0, only at the
// end; with no `report`, never. Called on the coding thread.
struct LineProgress {
  void (*report)(void* context, std::uint32_t linesDone) = nullptr;
  void* context = nullptr;
  std::uint32_t band = 0;
};

// No T.6 coding of a width x lines image is longer than this: every line
// codes at most width + 1 changing elements, each by one mode code or half a
// horizontal code with its runs (together below 64 bits, makeup codes
// included), and EOFB ends the image. Bytes past it belong to something else.
constexpr std::uint64_t MostCodedBytes(std::uint64_t width, std::uint64_t lines) {
  return (width + 2) * 8 * lines + 64;
}

struct DecodeResult {
  Error error = Error::None;  // None when all requested lines were decoded
  std::uint32_t lines = 0;    // lines completely decoded and written
  std::size_t bytesUsed = 0;  // coded bytes consumed, up to the end of the last decoded line (or the EOFB)
  bool sawEofb = false;       // an EOFB directly followed the last decoded line
};

// Decodes `lines` lines of an image `width` pixels wide from data[0, size).
// Line y goes to out + y * stride: exactly (outWidth + 7) / 8 bytes of it are
// written, holding the first outWidth pixels (outWidth <= width), the bits
// past outWidth in the last byte set to 0. Lines decoded before a fault stay
// written; the faulty line and those after it are not written. Never reads
// outside data[0, size) nor writes outside the lines' bytes; always ends.
// Data after the last requested line is not examined. `progress` counts the
// lines written; after a fault, its last count is the lines kept.
DecodeResult Decode(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t lines,
                    std::uint8_t* out, std::size_t stride, std::uint32_t outWidth, const LineProgress& progress = {});

// Encodes an image `width` x `height` and appends it, followed by EOFB and
// zero bits to a byte boundary, to `out`. Pixel (x, y) is taken from
// pixels + y * stride when x < srcWidth and y < srcHeight, and is white
// otherwise (padding of an edge tile). With `invert`, the pixels taken from
// the source are coded inverted; the padding stays white in the coded data.
// `progress` counts the lines coded, up to `height`.
void Encode(const std::uint8_t* pixels, std::size_t stride, std::uint32_t srcWidth, std::uint32_t srcHeight,
            std::uint32_t width, std::uint32_t height, bool invert, std::vector<std::uint8_t>& out,
            const LineProgress& progress = {});

// Lines [y0, y1) of a width x height image (y1 <= height) coded as Encode
// codes them, against line y0 - 1 (the imaginary white line for y0 0), so
// that bands coded apart and joined in order by BandJoiner are Encode's
// bytes. Replaces `out` with the bits from bit 7 of out[0], without EOFB,
// followed by zero bits and at least 8 bytes more, and returns the count of
// bits. With `invert`, coded inverted; no padding.
std::uint64_t EncodeBand(const std::uint8_t* pixels, std::size_t stride, std::uint32_t width, std::uint32_t height,
                         std::uint32_t y0, std::uint32_t y1, bool invert, std::vector<std::uint8_t>& out);

// Appends bit strings one after the other to `out`, each from the bit where
// the one before ended, then EOFB and zero bits to a byte boundary.
class BandJoiner {
 public:
  explicit BandJoiner(std::vector<std::uint8_t>& out);
  // The first `bits` bits of `band`, which is readable for 8 bytes past
  // them (EncodeBand's output is).
  void Append(const std::uint8_t* band, std::uint64_t bits);
  // EOFB and the padding; `out` then ends with the last byte of the data.
  void End();

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t start_;          // out_'s size when the join began
  std::size_t size_ = 0;       // whole bytes joined after start_
  std::uint64_t pending_ = 0;  // bits joined past them, from bit 63 down
  unsigned pendingBits_ = 0;
};

}  // namespace g4
