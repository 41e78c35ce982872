// Builds packed pixel rows from changing elements, a 64-bit word at a time.
#include "faxcoder/g4/row_fill.h"

#include <cstring>

#include "faxcoder/g4/bits.h"

namespace g4 {

void FillRow(const std::uint32_t* changes, std::uint32_t outWidth, std::uint8_t* out) {
  if (outWidth == 0) return;
  const std::size_t bytes = (std::size_t{outWidth} + 7) / 8;
  const std::size_t fullWords = bytes / 8;  // words that lie wholly inside the row
  const std::size_t lastWord = (std::size_t{outWidth} - 1) / 64;

  // `word` is word `wi` in the making; `colour` is all ones while the pixels
  // after the last change seen are black. A change at p flips every pixel
  // from p on, so each change XORs the tail of its word.
  std::uint64_t word = 0;
  std::uint64_t colour = 0;
  std::size_t wi = 0;
  for (;; ++changes) {
    const std::uint32_t p = *changes;
    if (p >= outWidth) break;
    const std::size_t pw = p >> 6;
    if (pw != wi) {
      // wi < pw <= lastWord, so word wi is a full word of the row.
      bits::StoreBE64(out + 8 * wi, word);
      std::memset(out + 8 * (wi + 1), static_cast<int>(colour & 0xFF), 8 * (pw - wi - 1));
      wi = pw;
      word = colour;
    }
    word ^= ~std::uint64_t{0} >> (p & 63);
    colour = ~colour;
  }

  // Words wi..lastWord remain: `word`, then the colour after the last change.
  const unsigned lastBits = static_cast<unsigned>(outWidth - 64 * lastWord);  // 1..64
  const std::uint64_t keep = ~std::uint64_t{0} << (64 - lastBits);
  if (wi < lastWord) {
    bits::StoreBE64(out + 8 * wi, word);
    std::memset(out + 8 * (wi + 1), static_cast<int>(colour & 0xFF), 8 * (lastWord - wi - 1));
    word = colour;
  }
  word &= keep;
  if (lastWord < fullWords)
    bits::StoreBE64(out + 8 * lastWord, word);
  else
    bits::StoreBEPartial(out + 8 * lastWord, word, bytes - 8 * lastWord);
}

}  // namespace g4
