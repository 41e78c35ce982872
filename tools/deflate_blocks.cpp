// FindLastDeflateBlock: a deflate block walker that decodes every code but writes no output.
// SPDX-License-Identifier: MIT
#include "tools/deflate_blocks.h"

#include <array>
#include <bit>
#include <cstring>

namespace cals_tool {
namespace {

static_assert(std::endian::native == std::endian::little, "the bit reader loads 8 stream bytes as one word");

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kLitLenSymbols = 288, kDistSymbols = 32, kCodeLenSymbols = 19;
constexpr unsigned kEndOfBlock = 256, kFirstLength = 257;
// A lit/len code, length extra bits, a distance code and its extra bits.
constexpr unsigned kMostBitsPerStep = 15 + 5 + 15 + 13;
// At most this many lit/len and distance codes in a dynamic header (HLIT,
// HDIST can say more, which zlib refuses).
constexpr unsigned kMostLitLenCodes = 286, kMostDistCodes = 30;
// The order the code length code's lengths are stored in.
constexpr std::array<std::uint8_t, kCodeLenSymbols> kCodeLenOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                     11, 4,  12, 3, 13, 2, 14, 1, 15};
// Length symbols 257..285: base length and extra bits.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance symbols 0..29: base distance and extra bits.
constexpr std::array<std::uint16_t, 30> kDistBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                     33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                     1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Reads the stream least significant bit first, holding 56 to 63 bits
// after each Refill; bytes past the end read as zero, and Position() then
// passes the end, which the walker checks before trusting anything read.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  void Refill() {
    if (next_ + 8 <= size_) {
      std::uint64_t word;
      std::memcpy(&word, data_ + next_, 8);
      // Bits above the held ones are the next bytes: a later refill ORs
      // the same bytes onto them again.
      bits_ |= word << held_;
      next_ += (63 - held_) / 8;
      held_ |= 56;
      return;
    }
    while (held_ <= 56) {
      bits_ |= std::uint64_t{next_ < size_ ? data_[next_] : std::uint8_t{0}} << held_;
      ++next_;
      held_ += 8;
    }
  }
  std::uint64_t Peek() const { return bits_; }
  void Drop(unsigned count) {
    bits_ >>= count;
    held_ -= count;
  }
  // The next `count` bits (count <= 32, and held).
  std::uint32_t Take(unsigned count) {
    const auto value = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << count) - 1));
    Drop(count);
    return value;
  }
  unsigned Held() const { return held_; }
  std::size_t Position() const { return next_ * 8 - held_; }
  bool PastEnd() const { return Position() > size_ * 8; }
  // Continues at byte `offset`, bits held dropped.
  void SeekByte(std::size_t offset) {
    next_ = offset;
    bits_ = 0;
    held_ = 0;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;  // next byte to load
  std::uint64_t bits_ = 0;
  unsigned held_ = 0;
};

// A canonical Huffman code: codes up to kFastBits long looked up at once
// (entry: symbol << 4 | length, 0 for longer or unused codes), the longer
// ones counted out bit by bit from the lengths' histogram.
class HuffmanCode {
 public:
  enum class Kind { kCodeLengths, kLitLen, kDistance };
  static constexpr unsigned kFastBits = 10;
  static constexpr int kInvalid = -1;

  // False where zlib's inflate refuses the set: over-subscribed, or
  // incomplete unless it is one code of one bit (a code length code must be
  // complete). No code at all is taken for the lit/len and distance sets, as
  // zlib takes it, and fails at the first symbol read.
  bool Build(const std::uint8_t* lengths, unsigned symbols, Kind kind) {
    count_.fill(0);
    for (unsigned s = 0; s < symbols; ++s) ++count_[lengths[s]];
    count_[0] = 0;
    unsigned longest = 0;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len)
      if (count_[len] != 0) longest = len;
    if (longest == 0 && kind == Kind::kCodeLengths) return false;
    int left = 1;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
      left = 2 * left - count_[len];
      if (left < 0) return false;
    }
    if (longest != 0 && left > 0 && (kind == Kind::kCodeLengths || longest != 1)) return false;

    std::array<std::uint16_t, kMaxCodeBits + 2> offset{};
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) offset[len + 1] = offset[len] + count_[len];
    std::array<std::uint16_t, kMaxCodeBits + 1> nextCode{};
    unsigned code = 0;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
      code = (code + count_[len - 1]) << 1;
      nextCode[len] = static_cast<std::uint16_t>(code);
    }
    fast_.fill(0);
    for (unsigned s = 0; s < symbols; ++s) {
      const unsigned len = lengths[s];
      if (len == 0) continue;
      sorted_[offset[len]++] = static_cast<std::uint16_t>(s);
      const unsigned assigned = nextCode[len]++;
      if (len > kFastBits) continue;
      // The stream carries a code's most significant bit first.
      unsigned reversed = 0;
      for (unsigned b = 0; b < len; ++b) reversed |= ((assigned >> b) & 1u) << (len - 1 - b);
      for (unsigned i = reversed; i < (1u << kFastBits); i += 1u << len)
        fast_[i] = static_cast<std::uint16_t>(s << 4 | len);
    }
    return true;
  }

  // The symbol whose code starts the held bits (kMaxCodeBits of them held),
  // its length in `length`; kInvalid where no code matches.
  int Decode(std::uint64_t bits, unsigned& length) const {
    const std::uint16_t entry = fast_[bits & ((1u << kFastBits) - 1)];
    if ((entry & 15) != 0) {
      length = entry & 15;
      return entry >> 4;
    }
    int code = 0, first = 0, index = 0;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
      code |= static_cast<int>((bits >> (len - 1)) & 1);
      const int count = count_[len];
      if (code - count < first) {
        length = len;
        return sorted_[index + (code - first)];
      }
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return kInvalid;
  }

 private:
  std::array<std::uint16_t, 1u << kFastBits> fast_{};
  std::array<std::uint16_t, kMaxCodeBits + 1> count_{};
  std::array<std::uint16_t, kLitLenSymbols> sorted_{};
};

class BlockWalker {
 public:
  BlockWalker(const std::uint8_t* data, std::size_t size) : data_(data), size_(size), in_(data, size) {}

  std::optional<DeflateStreamBounds> Walk() {
    for (;;) {
      const std::size_t header = in_.Position();
      in_.Refill();
      const bool final = in_.Take(1) != 0;
      bool ok = false;
      switch (in_.Take(2)) {
        case 0: ok = Stored(); break;
        case 1: ok = Fixed(); break;
        case 2: ok = Dynamic(); break;
        default: return std::nullopt;
      }
      if (!ok || in_.PastEnd()) return std::nullopt;
      if (final) return DeflateStreamBounds{header, in_.Position()};
    }
  }

 private:
  bool Stored() {
    const std::size_t at = (in_.Position() + 7) / 8;
    if (in_.PastEnd() || size_ - at < 4) return false;
    const unsigned length = data_[at] | unsigned{data_[at + 1]} << 8;
    const unsigned complement = data_[at + 2] | unsigned{data_[at + 3]} << 8;
    if ((length ^ 0xFFFFu) != complement || size_ - at - 4 < length) return false;
    in_.SeekByte(at + 4 + length);
    produced_ += length;
    return true;
  }

  bool Fixed() {
    std::array<std::uint8_t, kLitLenSymbols + kDistSymbols> lengths{};
    std::memset(lengths.data(), 8, 144);
    std::memset(lengths.data() + 144, 9, 112);
    std::memset(lengths.data() + 256, 7, 24);
    std::memset(lengths.data() + 280, 8, 8);
    std::memset(lengths.data() + kLitLenSymbols, 5, kDistSymbols);
    litLen_.Build(lengths.data(), kLitLenSymbols, HuffmanCode::Kind::kLitLen);
    dist_.Build(lengths.data() + kLitLenSymbols, kDistSymbols, HuffmanCode::Kind::kDistance);
    return Symbols();
  }

  bool Dynamic() {
    const unsigned litLenCodes = in_.Take(5) + kFirstLength;
    const unsigned distCodes = in_.Take(5) + 1;
    const unsigned codeLenCodes = in_.Take(4) + 4;
    if (litLenCodes > kMostLitLenCodes || distCodes > kMostDistCodes) return false;
    std::array<std::uint8_t, kCodeLenSymbols> codeLenLengths{};
    for (unsigned i = 0; i < codeLenCodes; ++i) {
      in_.Refill();
      codeLenLengths[kCodeLenOrder[i]] = static_cast<std::uint8_t>(in_.Take(3));
    }
    HuffmanCode codeLen;
    if (!codeLen.Build(codeLenLengths.data(), kCodeLenSymbols, HuffmanCode::Kind::kCodeLengths)) return false;

    std::array<std::uint8_t, kMostLitLenCodes + kMostDistCodes> lengths{};
    const unsigned total = litLenCodes + distCodes;
    for (unsigned have = 0; have < total;) {
      in_.Refill();
      if (in_.PastEnd()) return false;
      const int symbol = Read(codeLen);
      if (symbol == HuffmanCode::kInvalid) return false;
      if (symbol < 16) {
        lengths[have++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint8_t repeated = 0;
      unsigned times = 0;
      if (symbol == 16) {
        if (have == 0) return false;
        repeated = lengths[have - 1];
        times = 3 + in_.Take(2);
      } else if (symbol == 17) {
        times = 3 + in_.Take(3);
      } else {
        times = 11 + in_.Take(7);
      }
      if (total - have < times) return false;
      std::memset(lengths.data() + have, repeated, times);
      have += times;
    }
    if (lengths[kEndOfBlock] == 0) return false;
    return litLen_.Build(lengths.data(), litLenCodes, HuffmanCode::Kind::kLitLen) &&
           dist_.Build(lengths.data() + litLenCodes, distCodes, HuffmanCode::Kind::kDistance) && Symbols();
  }

  // The block's symbols up to its end-of-block code. 48 bits held hold what
  // one step reads at most (15 + 5 + 15 + 13 bits), and up to three
  // literals follow one refill. Bits read past the end are zeros, caught
  // at the next refill or at the block's end.
  bool Symbols() {
    for (;;) {
      if (in_.Held() < kMostBitsPerStep) {
        in_.Refill();
        if (in_.PastEnd()) return false;
      }
      const int symbol = Read(litLen_);
      if (symbol == HuffmanCode::kInvalid) return false;
      if (symbol < static_cast<int>(kEndOfBlock)) {
        ++produced_;
        continue;
      }
      if (symbol == static_cast<int>(kEndOfBlock)) return true;
      const unsigned lengthIndex = static_cast<unsigned>(symbol) - kFirstLength;
      if (lengthIndex >= kLengthBase.size()) return false;
      const unsigned length = kLengthBase[lengthIndex] + in_.Take(kLengthExtra[lengthIndex]);
      const int distSymbol = Read(dist_);
      if (distSymbol == HuffmanCode::kInvalid || distSymbol >= static_cast<int>(kDistBase.size())) return false;
      const unsigned distance = kDistBase[distSymbol] + in_.Take(kDistExtra[distSymbol]);
      if (distance > produced_) return false;
      produced_ += length;
    }
  }

  // The next symbol of `code`, its bits consumed (kMaxCodeBits held), or
  // kInvalid with nothing consumed.
  int Read(const HuffmanCode& code) {
    unsigned bits = 0;
    const int symbol = code.Decode(in_.Peek(), bits);
    if (symbol != HuffmanCode::kInvalid) in_.Drop(bits);
    return symbol;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  BitReader in_;
  HuffmanCode litLen_, dist_;
  std::uint64_t produced_ = 0;  // bytes the stream has inflated to so far
};

}  // namespace

std::optional<DeflateStreamBounds> FindLastDeflateBlock(const std::uint8_t* data, std::size_t size) {
  return BlockWalker(data, size).Walk();
}

}  // namespace cals_tool
