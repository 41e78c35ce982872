// The deflate block walker: the bounds zlib finds on streams of every block type, and zlib's verdict on broken ones.
// SPDX-License-Identifier: MIT
#include "tools/deflate_blocks.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "fuzz/common/zlib_block_bounds.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Rows of a bilevel page's scanlines: runs of white with a few marks,
// repeating with a drift, so that the coders use matches and literals.
Bytes PageLikeBytes(std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i)
    out[i] = (i / 320 + i % 320) % 53 < 4 ? static_cast<std::uint8_t>(i * 7 / 320) : 0;
  return out;
}

// zlib's raw deflate of `input` cut into `pieces` flushed with `flush`.
Bytes ZlibDeflate(const Bytes& input, int level, int strategy, int pieces, int flush) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  Bytes out(deflateBound(&z, static_cast<uLong>(input.size())) + 64 * pieces);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const std::size_t step = input.size() / pieces;
  for (int p = 0; p < pieces; ++p) {
    const std::size_t from = p * step, to = p + 1 == pieces ? input.size() : from + step;
    z.next_in = const_cast<std::uint8_t*>(input.data() + from);
    z.avail_in = static_cast<uInt>(to - from);
    EXPECT_NE(deflate(&z, p + 1 == pieces ? Z_FINISH : flush), Z_STREAM_ERROR);
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Bytes LibdeflateDeflate(const Bytes& input, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  Bytes out(libdeflate_deflate_compress_bound(c, input.size()));
  out.resize(libdeflate_deflate_compress(c, input.data(), input.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

TEST(DeflateBlocks, FindsTheBoundsZlibFindsOnEveryBlockType) {
  const Bytes page = PageLikeBytes(200000);
  struct Case {
    const char* what;
    Bytes stream;
  };
  const Case cases[] = {
      {"stored blocks", ZlibDeflate(page, 0, Z_DEFAULT_STRATEGY, 1, Z_NO_FLUSH)},
      {"fixed codes", ZlibDeflate(page, 6, Z_FIXED, 1, Z_NO_FLUSH)},
      {"dynamic codes", ZlibDeflate(page, 9, Z_DEFAULT_STRATEGY, 1, Z_NO_FLUSH)},
      {"sync flushes: empty stored blocks between", ZlibDeflate(page, 6, Z_DEFAULT_STRATEGY, 7, Z_SYNC_FLUSH)},
      {"partial flushes: empty fixed blocks between", ZlibDeflate(page, 6, Z_DEFAULT_STRATEGY, 5, Z_PARTIAL_FLUSH)},
      {"literals only", ZlibDeflate(page, 6, Z_HUFFMAN_ONLY, 1, Z_NO_FLUSH)},
      {"libdeflate at the PNG writer's level", LibdeflateDeflate(page, 5)},
      {"libdeflate, near-optimal parsing", LibdeflateDeflate(page, 12)},
      {"one byte", LibdeflateDeflate(Bytes{42}, 5)},
      {"no byte", ZlibDeflate(Bytes{}, 6, Z_DEFAULT_STRATEGY, 1, Z_NO_FLUSH)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto expected = cals_fuzz::ZlibBlockBounds(c.stream.data(), c.stream.size());
    ASSERT_TRUE(expected.has_value());
    const auto found = cals_tool::FindLastDeflateBlock(c.stream.data(), c.stream.size());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->lastBlockBit, expected->lastBlockBit);
    EXPECT_EQ(found->endBit, expected->endBit);
    EXPECT_EQ((c.stream[found->lastBlockBit / 8] >> (found->lastBlockBit % 8)) & 1, 1) << "BFINAL set";
    EXPECT_EQ((found->endBit + 7) / 8, c.stream.size()) << "the stream ends in its last byte";
  }
}

TEST(DeflateBlocks, RefusesWhatZlibRefuses) {
  const Bytes whole = LibdeflateDeflate(PageLikeBytes(100000), 5);
  const Bytes stored = ZlibDeflate(PageLikeBytes(1000), 0, Z_DEFAULT_STRATEGY, 1, Z_NO_FLUSH);
  Bytes badComplement = stored;
  badComplement[3] ^= 1;  // after the header byte: LEN (2 bytes), NLEN
  struct Case {
    const char* what;
    Bytes stream;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"cut one byte short", Bytes(whole.begin(), whole.end() - 1)},
      {"cut in the middle", Bytes(whole.begin(), whole.begin() + whole.size() / 2)},
      {"block type 3", {0x07, 0x00}},
      {"stored length not matching its complement", badComplement},
      {"stored bytes cut short", Bytes(stored.begin(), stored.end() - 1)},
      // Fixed block, final: length code 257 (0000001, 3 bytes) at distance
      // code 0 (1 byte back) before any byte was made.
      {"a distance before the start", {0x03, 0x02, 0x00}},
      // Fixed block, final: lit/len code 286 (11000110), which has no length.
      {"a length symbol past the alphabet", {0x1B, 0x03}},
      // Dynamic block, final, HLIT 257, HDIST 1, HCLEN 4: the code length
      // code's four lengths all 1 bit (16, 17, 18, 0): over-subscribed.
      {"an over-subscribed code length code", {0x05, 0x00, 0x92, 0x04}},
      // As above with lengths 1, 0, 0, 0: one code of one bit, incomplete.
      {"an incomplete code length code", {0x05, 0x00, 0x02, 0x00}},
      // HLIT 257, HDIST 1, code length code lengths 0, 0, 1, 1 (symbols 18
      // and 0), then 18 x 138 zeros and 18 x 120: every length zero, so no
      // end-of-block code.
      {"no end-of-block code", {0x05, 0x00, 0x80, 0xE4, 0x7F, 0x1B, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(cals_fuzz::ZlibBlockBounds(c.stream.data(), c.stream.size()).has_value()) << "zlib refuses it";
    EXPECT_FALSE(cals_tool::FindLastDeflateBlock(c.stream.data(), c.stream.size()).has_value());
  }
}

}  // namespace
