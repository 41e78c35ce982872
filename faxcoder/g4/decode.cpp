// T.6 decoding: each coded line to its changing elements (against those of
// the line above), from which the output row is built once the line is done.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstring>
#include <vector>

#include "faxcoder/g4/bit_reader.h"
#include "faxcoder/g4/decode_tables.h"
#include "faxcoder/g4/g4.h"
#include "faxcoder/g4/line_progress.h"
#include "faxcoder/g4/row_fill.h"

namespace g4 {
namespace {

// Elements past the last changing element of a line, all equal to the width:
// b1 and b2 are then read without bounds checks. b1's index never passes the
// first of them by more than one, and b2 is the element after b1.
constexpr std::size_t kSentinels = 3;
// Elements copied at a time from one line to the next (see CopyV0s).
constexpr std::size_t kCopyBlock = 8;

// Bits needed to tell an EOL from other zeros, and an EOFB.
constexpr unsigned kEolBits = codes::kEol.len;
constexpr std::uint64_t kEofb = (std::uint64_t{1} << kEolBits) | 1;

// Decodes lines one after the other. The bit reader is copied into the
// decoding of a line, where it lives in registers.
struct LineDecoder {
  BitReader in;
  std::int64_t width;

  // A fault seen after examining `window` more bits than `r` has consumed:
  // if those run past the data's end, the fault is the end of the data.
  static Error Fail(const BitReader& r, Error e, unsigned window) {
    return r.Position() + window > r.TotalBits() ? Error::Truncated : e;
  }

  // Whether the next line repeats the line above (refCount changing
  // elements): then it is refCount + 1 V0 codes, all 1 bits, which it
  // consumes. Any other way to make a changing element, or to end the line,
  // takes more than one bit.
  bool Repeats(std::size_t refCount) {
    BitReader r = in;
    for (std::uint64_t need = std::uint64_t{refCount} + 1; need > 0;) {
      r.Refill();
      const unsigned take = static_cast<unsigned>(need < 32 ? need : 32);
      if ((~r.Peek() >> (64 - take)) != 0) return false;
      r.Skip(take);
      need -= take;
    }
    in = r;
    return true;
  }

  // Reads one run: make-up codes, then a terminating code. `base` + run must
  // stay within the line; that also bounds the number of make-up codes.
  Error ReadRun(BitReader& r, const tables::RunTables& t, std::int64_t base, std::int64_t& run) const {
    using Table = tables::RunTables;
    run = 0;
    for (;;) {
      if (r.Buffered() < 13) r.Refill();
      const std::uint64_t w = r.Peek();
      std::uint32_t e = t.first[w >> (64 - Table::kFirst)];
      if (tables::RunKindOf(e) == tables::kRunLink)
        e = t.second[tables::RunValue(e) + ((w << Table::kFirst) >> (64 - Table::kSecond))];
      // The only bits no run code starts with are 8 zeros.
      if (tables::RunKindOf(e) == tables::kRunInvalid) return Fail(r, Error::InvalidCode, 8);
      r.Skip(tables::RunLength(e));
      run += tables::RunValue(e);
      if (base + run > width) return Fail(r, Error::RunPastLineEnd, 0);
      if (tables::RunKindOf(e) == tables::kRunTerminating) return Error::None;
    }
  }

  // A pair of runs after a horizontal code too long for tables::kRunPairs:
  // two terminating codes found by the first lookups, read at once (they
  // take at most 18 of the 33 or more bits buffered after the mode code).
  // Returns false, consuming nothing, for anything else.
  static bool TwoShortRuns(BitReader& r, std::size_t black, std::int64_t& r1, std::int64_t& r2) {
    constexpr int kFirst = tables::RunTables::kFirst;
    const std::uint64_t w = r.Peek();
    const std::uint32_t e1 = tables::kRuns[black].first[w >> (64 - kFirst)];
    const std::uint32_t e2 = tables::kRuns[black ^ 1].first[(w << tables::RunLength(e1)) >> (64 - kFirst)];
    static_assert(tables::kRunTerminating == 0);
    if ((tables::RunKindOf(e1) | tables::RunKindOf(e2)) != 0) return false;
    r.Skip(tables::RunLength(e1) + tables::RunLength(e2));
    r1 = tables::RunValue(e1);
    r2 = tables::RunValue(e2);
    return true;
  }

  // After 7 zero bits in place of a mode code: an EOFB ends the image early,
  // anything else is no code word.
  static Error Zeros(BitReader& r) {
    if (r.Position() + 2 * kEolBits > r.TotalBits()) return Error::Truncated;
    r.Refill();  // at least 56 bits
    return (r.Peek() >> (64 - 2 * kEolBits)) == kEofb ? Error::EarlyEnd : Error::InvalidCode;
  }

  // Decodes one line against the reference line `ref` (refCount changing
  // elements, then sentinels; ref[-1] is 0) into `cur`, which it leaves in
  // the same form, its count in `count`.
  Error Line(const std::uint32_t* ref, std::size_t refCount, std::uint32_t* cur, std::size_t& count) {
    BitReader r = in;
    const Error e = LineWith(r, ref, refCount, cur, count);
    in = r;
    return e;
  }

  // Takes the run of V0 codes at the front of the buffer (no more than its
  // buffered bits). Each puts a1 on b1 and moves b1 on by one, so k of them
  // copy k reference elements; the one that lands on the reference's end
  // (refCount elements) ends the line, and then CopyV0s returns true. Copies
  // whole blocks: both lines have kCopyBlock spare elements past their last.
  bool CopyV0s(BitReader& r, const std::uint32_t* refEnd, std::uint32_t*& out, const std::uint32_t*& b1,
               std::int64_t& a0) const {
    const std::size_t ones = static_cast<std::size_t>(__builtin_clzll(~r.Peek() | 1));
    const std::size_t k = ones < r.Buffered() ? ones : r.Buffered();
    // Reference elements before its end; b1 may already be the second
    // sentinel (one past refEnd).
    const std::size_t left = b1 <= refEnd ? static_cast<std::size_t>(refEnd - b1) : 0;
    const std::size_t copy = k <= left ? k : left;
    for (std::size_t i = 0; i < copy; i += kCopyBlock) std::memcpy(out + i, b1 + i, kCopyBlock * 4);
    if (k > left) {
      r.Skip(static_cast<unsigned>(left + 1));
      out += left;
      return true;
    }
    r.Skip(static_cast<unsigned>(k));
    out += k;
    b1 += k;
    a0 = b1[-1];
    return false;
  }

  // After a vertical code put a1 (< width) on the line: moves b1 from the
  // element a1 came from to the next b1. The colour flips: b1 is now the
  // first element past a1 of the other parity. Only b1[-1] can lie past a1
  // to the left of b1; it seldom does. A predicted branch keeps the load of
  // b1[-1] off the path from one code to the next, which a conditional move
  // would put on it: the empty asm stops the compiler from making one.
  static void NextB1(std::int64_t a1, const std::uint32_t*& b1) {
    if (b1[-1] > a1) [[unlikely]] {
      asm("" : "+r"(b1));
      --b1;
    } else {
      ++b1;
    }
    while (*b1 <= a1) b1 += 2;
  }

  // Whether the buffered bits start with the horizontal code.
  static bool StartsHorizontal(const BitReader& r) {
    return (r.Peek() >> (64 - codes::kHorizontal.len)) == codes::kHorizontal.bits;
  }

  // One vertical or pass code, perhaps with a second one (see kModes), at
  // the front of the buffer. Returns false when it ends the line, with the
  // outcome in `stop`.
  [[gnu::always_inline]] bool Vertical(BitReader& r, const tables::Mode& m, std::uint32_t* cur, std::uint32_t*& out,
                                       const std::uint32_t*& b1, std::int64_t& a0, std::size_t& count,
                                       Error& stop) const {
    // A pass code: offset 0 from b2, and no element (see decode_tables.h).
    const std::size_t pass = m.pass;
    const std::int64_t a1 = std::int64_t{b1[pass]} + m.delta;
    if (a1 <= a0 || a1 >= width) [[unlikely]] {
      // The line or the data ends with the first code of a pair.
      r.Skip(tables::kVerticalLengths[__builtin_clzll(r.Peek())]);
      if (a1 == width)
        stop = EndLine(cur, out, count);
      else
        stop = Fail(r, a1 > width ? Error::RunPastLineEnd : Error::NoProgress, 0);
      return false;
    }
    // Consumed only now: a copy of the reader from before the code, for
    // the branch above, would hold three more registers through the step.
    r.Skip(m.len);
    *out = static_cast<std::uint32_t>(a1);
    out += m.advance;
    b1 += pass;
    NextB1(a1, b1);
    // The second code of a pair, worked out whether there is one or not
    // (then its offset is 0 from b1, which lies past a1, and the result is
    // dropped): choosing the result costs less than a branch on whether
    // there is one, which follows the data. Its element goes into cur in
    // either case; an element that is dropped is written over by the next.
    const std::size_t pass2 = m.secondPass;
    const std::int64_t a2 = std::int64_t{b1[pass2]} + m.secondDelta;
    // Without a second code, a2 is out of place only where b1 is the end of
    // the line.
    if (a2 <= a1 || a2 >= width) [[unlikely]] {
      if (m.kind == tables::kModeVertical) {
        a0 = a1;
        return true;
      }
      if (a2 == width)
        stop = EndLine(cur, out, count);
      else
        stop = Fail(r, a2 > width ? Error::RunPastLineEnd : Error::NoProgress, 0);
      return false;
    }
    *out = static_cast<std::uint32_t>(a2);
    out += m.secondAdvance;
    const std::uint32_t* b1Second = b1 + pass2;
    NextB1(a2, b1Second);
    const bool pair = m.kind == tables::kModeVerticalPair;
    b1 = pair ? b1Second : b1;
    a0 = pair ? a2 : a1;
    return true;
  }

  Error LineWith(BitReader& r, const std::uint32_t* ref, std::size_t refCount, std::uint32_t* cur,
                 std::size_t& count) const {
    std::int64_t a0 = -1;        // -1: the imaginary white pixel before the line
    std::uint32_t* out = cur;    // where the next changing element goes
    const std::uint32_t* b1 = ref;  // the first element past a0 of the colour opposite to a0's
    const std::uint32_t* const refEnd = ref + refCount;
    Error stop = Error::None;
    r.Refill();
    for (;;) {
      // Each lookup takes its bits from before the refill that follows it,
      // which keeps the load of the data off the path from one code to the
      // next. One refill serves three vertical steps: each takes at most
      // kModeBits of the 56 buffered, so at least 36 are left for whatever
      // follows the third lookup (the horizontal path needs 3 + 18). Every
      // path leaves kModeBits buffered for the next lookup. (A fourth step
      // per refill measured slower: more registers spill.)
      //
      // A horizontal code is told from the bits before the mode entry is
      // read: where it comes follows the data, so its branch is often
      // mispredicted, and one that waits for no load costs fewer cycles.
      // (Tested in one condition with the entry's kind, it compiled slower.)
      const tables::Mode* mode = &tables::kModes[r.Peek() >> (64 - tables::kModeBits)];
      if (!StartsHorizontal(r)) [[likely]] {
        r.Refill();
        if (mode->kind <= tables::kModeVerticalPair) [[likely]] {
          if (!Vertical(r, *mode, cur, out, b1, a0, count, stop)) return stop;
          mode = &tables::kModes[r.Peek() >> (64 - tables::kModeBits)];
          if (!StartsHorizontal(r)) [[likely]] {
            if (mode->kind <= tables::kModeVerticalPair) [[likely]] {
              if (!Vertical(r, *mode, cur, out, b1, a0, count, stop)) return stop;
              mode = &tables::kModes[r.Peek() >> (64 - tables::kModeBits)];
              if (!StartsHorizontal(r)) [[likely]] {
                if (mode->kind <= tables::kModeVerticalPair) [[likely]] {
                  if (!Vertical(r, *mode, cur, out, b1, a0, count, stop)) return stop;
                  continue;
                }
              }
            }
          }
        }
      } else {
        r.Refill();
      }
      const tables::Mode& m = *mode;
      // The most common of the others first, without the switch's compares.
      if (m.kind == tables::kModeHorizontal) [[likely]] {
        r.Skip(m.len);
        const std::size_t black = static_cast<std::size_t>(out - cur) & 1;  // the colour of a0
        const std::int64_t start = a0 < 0 ? 0 : a0;
        std::int64_t r1 = 0;
        std::int64_t r2 = 0;
        // 12 of the 33 or more bits buffered after the mode code.
        const std::uint32_t pair = tables::kRunPairs[black][r.Peek() >> (64 - tables::kRunPairBits)];
        if (pair & 15) {
          r.Skip(pair & 15);
          r1 = (pair >> 4) & 63;
          r2 = pair >> 10;
        } else if (!TwoShortRuns(r, black, r1, r2)) {
          Error e = ReadRun(r, tables::kRuns[black], start, r1);
          if (e != Error::None) return e;
          e = ReadRun(r, tables::kRuns[black ^ 1], start + r1, r2);
          if (e != Error::None) return e;
          // The other two ways take at most 3 + 18 of the 36 or more bits
          // buffered, and leave enough for the next lookup.
          r.Refill();
        }
        const std::int64_t a1 = start + r1;
        const std::int64_t a2 = a1 + r2;
        // Most pairs put both elements on the line and leave it unfinished.
        if (a0 < a1 && a1 < a2 && a2 < width) [[likely]] {
          out[0] = static_cast<std::uint32_t>(a1);
          out[1] = static_cast<std::uint32_t>(a2);
          out += 2;
          a0 = a2;
          // Whether the runs pass the first pair of reference elements is
          // counted without a branch, which would follow the data; a search
          // takes any further pairs.
          b1 += 2 * std::ptrdiff_t{b1[0] <= a0};
          while (*b1 <= a0) b1 += 2;
          continue;
        }
        if (a2 > width) return Fail(r, Error::RunPastLineEnd, 0);
        // Both runs must move on, except that the second is empty when the
        // first reaches the end of the line.
        if (a1 <= a0 || (a2 == a1 && a1 < width)) return Fail(r, Error::NoProgress, 0);
        a0 = a2;
        if (a1 < width) *out++ = static_cast<std::uint32_t>(a1);
        if (a2 < width) *out++ = static_cast<std::uint32_t>(a2);
        if (a0 >= width) return EndLine(cur, out, count);
        while (*b1 <= a0) b1 += 2;
        continue;
      }
      switch (m.kind) {
        case tables::kModeV0s:
          if (CopyV0s(r, refEnd, out, b1, a0)) return EndLine(cur, out, count);
          r.Refill();
          break;
        case tables::kModeExtension:
          return Fail(r, Error::InvalidCode, m.len);
        default:
          return Zeros(r);
      }
    }
  }

  // A line is complete with the changing elements cur[0, end - cur):
  // sentinels follow them.
  Error EndLine(const std::uint32_t* cur, std::uint32_t* end, std::size_t& count) const {
    for (std::size_t i = 0; i < kSentinels; ++i) end[i] = static_cast<std::uint32_t>(width);
    count = static_cast<std::size_t>(end - cur);
    return Error::None;
  }
};

}  // namespace

// Data after the last requested line is not examined, except to see whether
// an EOFB follows it: whatever comes after a complete image is harmless.
DecodeResult Decode(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t lines,
                    std::uint8_t* out, std::size_t stride, std::uint32_t outWidth, const LineProgress& progress) {
  DecodeResult result;
  BandCounter bands(progress);
  outWidth = std::min(outWidth, width);
  // A line holds fewer changing elements than pixels, and each costs at least
  // one bit of data (the last code may end in the padding past the data).
  const std::size_t cap = std::min<std::uint64_t>(width, std::uint64_t{size} * 8 + 1) + kCopyBlock + kSentinels;
  // Each line's elements start at index 1; element 0 stays 0, below any a1.
  std::vector<std::uint32_t> lineA(1 + cap, width);
  std::vector<std::uint32_t> lineB(1 + cap, width);
  lineA[0] = lineB[0] = 0;
  std::uint32_t* ref = lineA.data() + 1;  // the imaginary all-white line above the first
  std::uint32_t* cur = lineB.data() + 1;
  RowFiller filler(outWidth, width);
  const std::size_t rowBytes = (std::size_t{outWidth} + 7) / 8;
  LineDecoder decoder{BitReader(data, size), width};
  BitReader& in = decoder.in;

  std::uint64_t lineEnd = 0;  // bit position after the last complete line
  std::size_t refCount = 0;
  while (result.lines < lines) {
    std::uint8_t* row = out + result.lines * stride;
    // Most of a drawing's lines repeat the line above: the row above again,
    // and the reference line stays.
    if (decoder.Repeats(refCount)) {
      if (result.lines > 0)
        std::memcpy(row, row - stride, rowBytes);
      else
        std::memset(row, 0, rowBytes);
    } else {
      std::size_t count = 0;
      Error e = decoder.Line(ref, refCount, cur, count);
      if (e == Error::None && in.Position() > in.TotalBits()) e = Error::Truncated;
      if (e != Error::None) {
        result.error = e;
        if (e == Error::EarlyEnd && in.Position() == lineEnd) {
          result.sawEofb = true;
          lineEnd += 2 * kEolBits;
        }
        result.bytesUsed = static_cast<std::size_t>((lineEnd + 7) / 8);
        bands.End(result.lines);
        return result;
      }
      filler.Build(cur, count, row);
      std::swap(ref, cur);
      refCount = count;
    }
    lineEnd = in.Position();
    bands.Line(++result.lines);
  }
  in.Refill();
  if (in.Position() + 2 * kEolBits <= in.TotalBits() && (in.Peek() >> (64 - 2 * kEolBits)) == kEofb) {
    result.sawEofb = true;
    lineEnd += 2 * kEolBits;
  }
  result.bytesUsed = static_cast<std::size_t>((lineEnd + 7) / 8);
  bands.End(result.lines);
  return result;
}

}  // namespace g4
