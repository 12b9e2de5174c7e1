// The server's frame positions and block, without the wire.
#include "server/frame.h"

#include <gtest/gtest.h>

#include "foundation/lebytes.h"

namespace {

std::int32_t Head(const std::string& b, int word) {
  return GetI32(reinterpret_cast<const unsigned char*>(b.data()) + 4 * word);
}

// Rows are one byte: the record number.
std::string BlockOf(TSrvFrame& f, std::int64_t count, std::string b = {}) {
  f.Block(count, [](std::int64_t n, unsigned char* rec) { rec[0] = static_cast<unsigned char>(n); }, b);
  return b;
}

TEST(SrvFrame, MovesClampToTheData) {
  struct Case {
    std::int32_t from;
    FRACUC step;
    std::int32_t ron, dfu;
  } cases[] = {
      {1, frcuBOT, 16, -15}, {1, frcuPGU, 10, 0}, {16, frcuARU, 16, 0}, {12, frcuPGU, 16, 5},
      {16, frcuPGU, 16, 9},  {5, frcuPGD, 1, 4},  {1, frcuARD, 1, 0},   {7, frcuTOP, 1, 6},
  };
  for (const auto& c : cases) {
    TSrvFrame f;
    ASSERT_TRUE(f.Init(10, 1, 1 << 20));
    f.Fill(c.from);
    ASSERT_TRUE(f.Move(c.step, 25));
    std::string b = BlockOf(f, 25);
    EXPECT_EQ(Head(b, 3), c.ron) << c.from << " step " << int(c.step);
    EXPECT_EQ(Head(b, 1), c.dfu) << c.from << " step " << int(c.step);
  }
  TSrvFrame f;
  ASSERT_TRUE(f.Init(10, 1, 1 << 20));
  EXPECT_FALSE(f.Move(frcuCLR, 25));
}

// Every step and block over a count capped at StepRows and LastRow gives
// what the whole count gives, so a cursor reads no further than that.
TEST(SrvFrame, CappedCountsGiveTheWholeCountsFrames) {
  for (std::int32_t qal : {1, 2, 5}) {
    for (std::int64_t count = 0; count <= 16; ++count) {
      for (std::int32_t from = 1; from <= 14; ++from) {
        for (FRACUC step : {frcuNIL, frcuTOP, frcuBOT, frcuARD, frcuARU, frcuPGD, frcuPGU}) {
          TSrvFrame whole, capped;
          ASSERT_TRUE(whole.Init(qal, 1, 1 << 20));
          whole.Fill(from);
          capped = whole;
          ASSERT_TRUE(whole.Move(step, count));
          ASSERT_TRUE(capped.Move(step, std::min(count, capped.StepRows(step))));
          EXPECT_EQ(BlockOf(capped, std::min(count, capped.LastRow())), BlockOf(whole, count))
              << qal << " " << count << " " << from << " " << int(step);
        }
      }
    }
  }
}

TEST(SrvFrame, BlockHoldsDataThenKernRowsAndZerosPastTheEnd) {
  TSrvFrame f;
  ASSERT_TRUE(f.Init(4, 1, 1 << 20));
  f.Fill(5);
  std::string b = BlockOf(f, 6);
  ASSERT_EQ(b.size(), 16u + 4 * 2);
  EXPECT_EQ(Head(b, 0), 2);  // rows 5 and 6 exist
  EXPECT_EQ(Head(b, 2), 1);  // row size
  EXPECT_EQ(b.substr(16), std::string("\x05\x06\0\0\x05\x06\0\0", 8));
  // A buffer that held a larger block before gives the same bytes.
  EXPECT_EQ(BlockOf(f, 6, std::string(100, '\xAA')), b);
}

TEST(SrvFrame, InitAndRestoreRefuseImpossibleSizes) {
  TSrvFrame f;
  EXPECT_FALSE(f.Init(0, 10, 1 << 20));
  EXPECT_FALSE(f.Init(1 << 20, 100, 1 << 20));
  ASSERT_TRUE(f.Init(3, 8, 1 << 20));
  f.Fill(2);
  std::string saved = f.Save(7);
  TSrvFrame g;
  std::int64_t pos = 0;
  ASSERT_TRUE(g.Restore(saved, pos, 1 << 20));
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(g.BlockSize(), f.BlockSize());
  EXPECT_FALSE(g.Restore(saved.substr(1), pos, 1 << 20));
  std::string bad = saved;
  bad[4] = 0;  // no rows
  EXPECT_FALSE(g.Restore(bad, pos, 1 << 20));
}

}  // namespace
