/*
 * Checks that text survives being split over blocks and that the block count is exactly what the
 * sizes require. Each row appends pieces of a repeating alphabet, compares count and length,
 * drains the buffer behind a dummy header and then reuses it. A second test covers freeing without
 * copying and block sizes too small for text.
 */
#include "foundation/txblk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The seed continues the alphabet where the previous piece stopped, so the joined pieces read as
// one unbroken run.
std::string Pattern(std::size_t n, std::size_t seed = 0) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i + seed) % 26);
  return s;
}

// Copies the buffer behind a 110-byte header, as the request routines do.
std::string Drain(TXBLK& b) {
  std::vector<char> frame(110 + static_cast<std::size_t>(LenTxBlk(b)), '#');
  std::int32_t pos = 110;
  CopyTxBlk(b, frame.data(), pos);
  EXPECT_EQ(pos, static_cast<std::int32_t>(frame.size()));
  // Nothing may be written in front of the starting position.
  EXPECT_EQ(std::string(frame.data(), 110), std::string(110, '#'));
  return std::string(frame.data() + 110, frame.size() - 110);
}

TEST(TextBuffer, BlockBoundaries) {
  struct Row { std::vector<std::size_t> pieces; std::int32_t blocks; };
  // Blocks of 512 hold 504 bytes. In the row 503, 1, 1, 504 the first two pieces fill one block,
  // the third opens a second, and the last puts 503 bytes there and 1 in a third.
  const Row rows[] = {
      {{1000}, 2},         {{504}, 1},          {{505}, 2},     {{1008}, 2},
      {{1009}, 3},         {{0}, 0},            {{300, 0, 204}, 1},
      {{503, 1, 1, 504}, 3}, {{5000}, 10},
  };
  for (const Row& r : rows) {
    TXBLK b;
    ASSERT_TRUE(InitTxBlk(b, 512));
    std::string all;
    for (std::size_t n : r.pieces) {
      const std::string piece = Pattern(n, all.size());
      ASSERT_TRUE(AddTxBlk(b, piece));
      all += piece;
    }
    EXPECT_EQ(b.count, r.blocks) << all.size();
    EXPECT_EQ(LenTxBlk(b), static_cast<std::int32_t>(all.size()));
    EXPECT_EQ(Drain(b), all);
    EXPECT_EQ(LenTxBlk(b), 0);
    // Emptied, the buffer builds the next text from scratch.
    ASSERT_TRUE(AddTxBlk(b, "next"));
    EXPECT_EQ(Drain(b), "next");
    DoneTxBlk(b);
  }
}

TEST(TextBuffer, DoneFreesUncopiedBlocksAndTinyBlocksAreRefused) {
  TXBLK b;
  ASSERT_TRUE(InitTxBlk(b, 16));
  ASSERT_TRUE(AddTxBlk(b, Pattern(100)));
  // A block of 16 holds 8 text bytes, so 100 bytes take 12 full blocks and one with 4.
  EXPECT_EQ(b.count, 13);
  DoneTxBlk(b);  // the leak checker sees a block left behind
  EXPECT_EQ(LenTxBlk(b), 0);

  for (std::int32_t size : {8, 0, -4}) {
    EXPECT_FALSE(InitTxBlk(b, size));
    EXPECT_FALSE(AddTxBlk(b, "x"));
    EXPECT_EQ(LenTxBlk(b), 0);
    DoneTxBlk(b);
  }
}

}  // namespace
