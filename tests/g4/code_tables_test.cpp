// The code word tables: each set must be a prefix code whose only gap is the
// all-zero prefix (where EOL lives), which catches a mistyped code word.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faxcoder/g4/codes.h"

namespace g4::test {
namespace {

using codes::Code;

std::string Bits(Code c) {
  std::string s;
  for (int i = c.len - 1; i >= 0; --i) s += ((c.bits >> i) & 1) ? '1' : '0';
  return s;
}

std::vector<Code> RunCodes(bool black) {
  std::vector<Code> all;
  for (Code c : black ? codes::kBlackTerm : codes::kWhiteTerm) all.push_back(c);
  for (std::uint32_t r = 64; r <= codes::kMaxMakeup; r += 64) all.push_back(codes::Makeup(black, r));
  return all;
}

std::vector<Code> ModeCodes() {
  std::vector<Code> all{codes::kPass, codes::kHorizontal, codes::kExtension};
  for (Code c : codes::kVertical) all.push_back(c);
  return all;
}

// No code word is a prefix of another, and the words leave unused exactly
// the patterns that start with `zeros` zero bits (sum of 2^-len = 1 - 2^-zeros).
void ExpectPrefixCodeMissingZeros(const std::vector<Code>& set, int zeros) {
  double kraft = 0;
  for (std::size_t i = 0; i < set.size(); ++i) {
    kraft += 1.0 / static_cast<double>(1u << set[i].len);
    for (std::size_t j = 0; j < set.size(); ++j) {
      if (i == j) continue;
      EXPECT_NE(Bits(set[j]).rfind(Bits(set[i]), 0), 0u) << Bits(set[i]) << " is a prefix of " << Bits(set[j]);
    }
  }
  EXPECT_DOUBLE_EQ(kraft, 1.0 - 1.0 / static_cast<double>(1u << zeros));
}

TEST(CodeTables, WhiteRunsArePrefixCode) { ExpectPrefixCodeMissingZeros(RunCodes(false), 8); }
TEST(CodeTables, BlackRunsArePrefixCode) { ExpectPrefixCodeMissingZeros(RunCodes(true), 8); }
TEST(CodeTables, ModesArePrefixCode) { ExpectPrefixCodeMissingZeros(ModeCodes(), 7); }

}  // namespace
}  // namespace g4::test
