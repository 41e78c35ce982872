// The T.4/T.6 code words: run lengths (white and black) and 2D modes, as
// bit strings. The single source from which the coder's tables are built.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

namespace g4::codes {

// A code word: its `len` bits are the low bits of `bits`, the first bit sent
// being the most significant of them.
struct Code {
  std::uint16_t bits;
  std::uint8_t len;
};

// Builds a Code from a string of '0'/'1' characters.
consteval Code C(const char* s) {
  std::uint16_t bits = 0;
  std::uint8_t len = 0;
  for (; *s; ++s, ++len) bits = static_cast<std::uint16_t>((bits << 1) | (*s == '1' ? 1 : 0));
  return Code{bits, len};
}

// Terminating codes, run lengths 0..63.
inline constexpr std::array<Code, 64> kWhiteTerm{{
    C("00110101"), C("000111"),   C("0111"),     C("1000"),     C("1011"),     C("1100"),     C("1110"),
    C("1111"),     C("10011"),    C("10100"),    C("00111"),    C("01000"),    C("001000"),   C("000011"),
    C("110100"),   C("110101"),   C("101010"),   C("101011"),   C("0100111"),  C("0001100"),  C("0001000"),
    C("0010111"),  C("0000011"),  C("0000100"),  C("0101000"),  C("0101011"),  C("0010011"),  C("0100100"),
    C("0011000"),  C("00000010"), C("00000011"), C("00011010"), C("00011011"), C("00010010"), C("00010011"),
    C("00010100"), C("00010101"), C("00010110"), C("00010111"), C("00101000"), C("00101001"), C("00101010"),
    C("00101011"), C("00101100"), C("00101101"), C("00000100"), C("00000101"), C("00001010"), C("00001011"),
    C("01010010"), C("01010011"), C("01010100"), C("01010101"), C("00100100"), C("00100101"), C("01011000"),
    C("01011001"), C("01011010"), C("01011011"), C("01001010"), C("01001011"), C("00110010"), C("00110011"),
    C("00110100"),
}};

inline constexpr std::array<Code, 64> kBlackTerm{{
    C("0000110111"),   C("010"),          C("11"),           C("10"),           C("011"),
    C("0011"),         C("0010"),         C("00011"),        C("000101"),       C("000100"),
    C("0000100"),      C("0000101"),      C("0000111"),      C("00000100"),     C("00000111"),
    C("000011000"),    C("0000010111"),   C("0000011000"),   C("0000001000"),   C("00001100111"),
    C("00001101000"),  C("00001101100"),  C("00000110111"),  C("00000101000"),  C("00000010111"),
    C("00000011000"),  C("000011001010"), C("000011001011"), C("000011001100"), C("000011001101"),
    C("000001101000"), C("000001101001"), C("000001101010"), C("000001101011"), C("000011010010"),
    C("000011010011"), C("000011010100"), C("000011010101"), C("000011010110"), C("000011010111"),
    C("000001101100"), C("000001101101"), C("000011011010"), C("000011011011"), C("000001010100"),
    C("000001010101"), C("000001010110"), C("000001010111"), C("000001100100"), C("000001100101"),
    C("000001010010"), C("000001010011"), C("000000100100"), C("000000110111"), C("000000111000"),
    C("000000100111"), C("000000101000"), C("000001011000"), C("000001011001"), C("000000101011"),
    C("000000101100"), C("000001011010"), C("000001100110"), C("000001100111"),
}};

// Make-up codes of each colour, run lengths 64, 128, ..., 1728 (index i is 64 * (i + 1)).
inline constexpr std::array<Code, 27> kWhiteMakeup{{
    C("11011"),     C("10010"),     C("010111"),    C("0110111"),   C("00110110"),  C("00110111"),
    C("01100100"),  C("01100101"),  C("01101000"),  C("01100111"),  C("011001100"), C("011001101"),
    C("011010010"), C("011010011"), C("011010100"), C("011010101"), C("011010110"), C("011010111"),
    C("011011000"), C("011011001"), C("011011010"), C("011011011"), C("010011000"), C("010011001"),
    C("010011010"), C("011000"),    C("010011011"),
}};

inline constexpr std::array<Code, 27> kBlackMakeup{{
    C("0000001111"),    C("000011001000"),  C("000011001001"),  C("000001011011"),  C("000000110011"),
    C("000000110100"),  C("000000110101"),  C("0000001101100"), C("0000001101101"), C("0000001001010"),
    C("0000001001011"), C("0000001001100"), C("0000001001101"), C("0000001110010"), C("0000001110011"),
    C("0000001110100"), C("0000001110101"), C("0000001110110"), C("0000001110111"), C("0000001010010"),
    C("0000001010011"), C("0000001010100"), C("0000001010101"), C("0000001011010"), C("0000001011011"),
    C("0000001100100"), C("0000001100101"),
}};

// Make-up codes shared by both colours, run lengths 1792, 1856, ..., 2560
// (index i is 1792 + 64 * i).
inline constexpr std::array<Code, 13> kSharedMakeup{{
    C("00000001000"),
    C("00000001100"),
    C("00000001101"),
    C("000000010010"),
    C("000000010011"),
    C("000000010100"),
    C("000000010101"),
    C("000000010110"),
    C("000000010111"),
    C("000000011100"),
    C("000000011101"),
    C("000000011110"),
    C("000000011111"),
}};

// The longest make-up code's run; longer runs repeat it.
inline constexpr std::uint32_t kMaxMakeup = 2560;

// Make-up code for `run` (a multiple of 64 in 64..2560) of the given colour.
constexpr Code Makeup(bool black, std::uint32_t run) {
  if (run >= 1792) return kSharedMakeup[(run - 1792) / 64];
  return black ? kBlackMakeup[run / 64 - 1] : kWhiteMakeup[run / 64 - 1];
}

// The 2D mode codes.
inline constexpr Code kPass = C("0001");
inline constexpr Code kHorizontal = C("001");
// Vertical modes, index d + 3 for a1 - b1 = d in -3..3.
inline constexpr std::array<Code, 7> kVertical{{
    C("0000010"),  // VL3
    C("000010"),   // VL2
    C("010"),      // VL1
    C("1"),        // V0
    C("011"),      // VR1
    C("000011"),   // VR2
    C("0000011"),  // VR3
}};
// The prefix of the extension codes (uncompressed mode and others).
inline constexpr Code kExtension = C("0000001");
// EOL; two of them in a row make the EOFB that ends a T.6 image.
inline constexpr Code kEol = C("000000000001");

}  // namespace g4::codes
