// The server's frame positions and block, without the wire.
#include "server/frame.h"

#include <gtest/gtest.h>

#include "dbclient/wire/protocol.h"
#include "foundation/lebytes.h"
#include "testing/framestate.h"

namespace {

std::int32_t Head(const std::string& b, int word) {
  return GetI32(reinterpret_cast<const unsigned char*>(b.data()) + 4 * word);
}

// The whole block, its kern rows the data rows again. Rows are one byte: the
// record number (kept in rows, where the walk reads them).
std::string BlockOf(TSrvFrame& f, std::int64_t count) {
  f.Hold(count);
  std::string b, rows(256, '\0');
  for (std::size_t n = 0; n < rows.size(); ++n) rows[n] = static_cast<char>(n);
  f.Walk([&rows](std::int64_t n) { return reinterpret_cast<const unsigned char*>(rows.data()) + (n & 0xFF); },
         [&b](const void* p, std::size_t n) { b.append(static_cast<const char*>(p), n); });
  EXPECT_EQ(b.size(), static_cast<std::size_t>(kFrameHead + (f.BlockSize() - kFrameHead) / 2));
  return b + b.substr(kFrameHead);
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
    ASSERT_TRUE(f.Fill(c.from));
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
          ASSERT_TRUE(whole.Fill(from));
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
  ASSERT_TRUE(f.Fill(5));
  std::string b = BlockOf(f, 6);
  ASSERT_EQ(b.size(), 16u + 4 * 2);
  EXPECT_EQ(Head(b, 0), 2);  // rows 5 and 6 exist
  EXPECT_EQ(Head(b, 2), 1);  // row size
  EXPECT_EQ(b.substr(16), std::string("\x05\x06\0\0\x05\x06\0\0", 8));
}

TEST(SrvFrame, InitAndRestoreRefuseImpossibleSizes) {
  TSrvFrame f;
  EXPECT_FALSE(f.Init(0, 10, 1 << 20));
  EXPECT_FALSE(f.Init(1, -1, 1 << 20));
  EXPECT_TRUE(f.Init(3, 8, 16 + 48));  // a block of exactly the most bytes
  EXPECT_FALSE(f.Init(3, 8, 16 + 47));
  // A block whose size 32 bits cannot say, however many bytes are allowed.
  EXPECT_TRUE(f.Init(1, (INT32_MAX - 16) / 2, SIZE_MAX));
  EXPECT_FALSE(f.Init(1, (INT32_MAX - 16) / 2 + 1, SIZE_MAX));
  EXPECT_FALSE(f.Init(INT32_MAX, 1, SIZE_MAX));
  ASSERT_TRUE(f.Init(3, 8, 1 << 20));
  ASSERT_TRUE(f.Fill(2));
  std::string saved = f.Save(7);
  TSrvFrame g;
  std::int64_t pos = 0;
  ASSERT_TRUE(g.Restore(saved, 8, 1 << 20, pos));
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(g.BlockSize(), f.BlockSize());
  EXPECT_FALSE(g.Restore(saved.substr(1), 8, 1 << 20, pos));
  EXPECT_FALSE(g.Restore(saved + '\0', 8, 1 << 20, pos));
}

// Every number of a saved state is checked, each at its limit and one past:
// a state is the client's bytes, whoever made them first.
TEST(SrvFrame, RestoreTakesEveryNumberOnlyWithinItsLimits) {
  constexpr std::int32_t kTop = INT32_MAX;
  const struct {
    std::string state;
    bool ok;
  } cases[] = {
      {FrameState(1, 3, 0, 8, 0), true},
      {FrameState(0, 3, 0, 8, 0), false},              // a first row before the rows
      {FrameState(-1, 3, 0, 8, 0), false},
      {FrameState(INT32_MIN, 3, 0, 8, 0), false},
      {FrameState(kTop - 2, 3, 0, 8, 0), true},        // a frame that ends at the last row
      {FrameState(kTop - 1, 3, 0, 8, 0), false},       // one that would end past it
      {FrameState(kTop, 3, 0, 8, 0), false},
      {FrameState(kTop, 1, 0, 8, 0), true},
      {FrameState(1, 0, 0, 8, 0), false},              // no rows
      {FrameState(1, -1, 0, 8, 0), false},
      {FrameState(1, (1 << 16) / 16 - 1, 0, 8, 0), true},  // the most rows the bytes allow
      {FrameState(1, (1 << 16) / 16, 0, 8, 0), false},
      {FrameState(1, kTop, 0, 8, 0), false},
      {FrameState(1, 3, 3, 8, 0), true},               // row counts 0 .. the frame's rows
      {FrameState(1, 3, 4, 8, 0), false},
      {FrameState(1, 3, -1, 8, 0), false},
      {FrameState(1, 3, 0, 1, 0), false},              // rows of another size than the cursor's
      {FrameState(1, 3, 0, 9, 0), false},
      {FrameState(1, 3, 0, -8, 0), false},
      {FrameState(1, 3, 0, 8, kTop), true},            // positions 0 .. the last row
      {FrameState(1, 3, 0, 8, std::int64_t{kTop} + 1), false},
      {FrameState(1, 3, 0, 8, -1), false},
      {FrameState(1, 3, 0, 8, INT64_MIN), false},
      {FrameState(1, 3, 0, 8, INT64_MAX), false},
  };
  for (const auto& c : cases) {
    TSrvFrame f;
    ASSERT_TRUE(f.Init(2, 8, 1 << 16));
    const TSrvFrame before = f;
    std::int64_t pos = -5;
    EXPECT_EQ(f.Restore(c.state, 8, 1 << 16, pos), c.ok) << GetI32(reinterpret_cast<const unsigned char*>(c.state.data()));
    if (!c.ok) {
      EXPECT_TRUE(f == before);  // a refused state leaves the frame as it was
      EXPECT_EQ(pos, -5);
    }
  }
}

// A frame never reaches past the last row a cursor can count, whatever the
// row a fill names or the steps taken from the last place it may stand.
TEST(SrvFrame, FillsAndStepsStopAtTheLastRow) {
  constexpr std::int32_t kTop = INT32_MAX;
  TSrvFrame f;
  ASSERT_TRUE(f.Init(3, 1, 1 << 20));
  EXPECT_TRUE(f.Fill(kTop - 2));
  EXPECT_EQ(f.LastRow(), kTop);
  EXPECT_FALSE(f.Fill(kTop - 1));
  EXPECT_FALSE(f.Fill(kTop));
  EXPECT_EQ(f.LastRow(), kTop);  // a refused fill leaves the frame
  EXPECT_TRUE(f.Fill(INT32_MIN));  // no row: the frame stays
  EXPECT_EQ(f.LastRow(), kTop);
  for (std::int64_t count : {std::int64_t{0}, std::int64_t{5}, std::int64_t{kTop}, INT64_MAX}) {
    for (FRACUC step : {frcuNIL, frcuTOP, frcuBOT, frcuARD, frcuARU, frcuPGD, frcuPGU}) {
      TSrvFrame g = f;
      ASSERT_TRUE(g.Move(step, count));
      EXPECT_GE(g.LastRow(), 3);
      EXPECT_LE(g.LastRow(), kTop) << count << " " << int(step);
      ASSERT_TRUE(g.Move(step, count));
      EXPECT_LE(g.LastRow(), kTop) << count << " " << int(step);
      std::string b = BlockOf(g, std::min(count, g.LastRow()));
      EXPECT_LE(Head(b, 0), 3);
    }
  }
}

}  // namespace
