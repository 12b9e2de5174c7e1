// The frame's steps: the cases both kinds of frame meet, the cap at the last
// row a cursor counts, and the checks of what a caller must hand in.
#include "dbclient/wire/framestep.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr FRACUC kSteps[] = {frcuTOP, frcuBOT, frcuARD, frcuARU, frcuPGD, frcuPGU};

TEST(FrameSteps, TenRowsOverTwentyFive) {
  struct Case {
    std::int64_t ron;
    FRACUC step;
    std::int64_t first;
  } cases[] = {
      {1, frcuBOT, 16}, {1, frcuPGU, 10},  {10, frcuPGU, 16}, {16, frcuPGU, 16}, {16, frcuARU, 16},
      {15, frcuARU, 16}, {16, frcuARD, 15}, {1, frcuARD, 1},   {16, frcuPGD, 7},  {9, frcuPGD, 1},
      {10, frcuPGD, 1},  {11, frcuPGD, 2},  {7, frcuTOP, 1},
  };
  for (const Case& c : cases) {
    std::int64_t first = -1;
    ASSERT_TRUE(FrameStepFirst(c.step, c.ron, 10, 25, first));
    EXPECT_EQ(first, c.first) << c.ron << " step " << int(c.step);
  }
  for (const FRACUC other : {frcuNIL, frcuCLR, frcuETL, frcuCPY, static_cast<FRACUC>(200)}) {
    std::int64_t first = -1;
    EXPECT_FALSE(FrameStepFirst(other, 5, 10, 25, first)) << int(other);
    EXPECT_EQ(first, -1);
  }
}

// Over fewer rows than a frame, or none, every step stays at row 1; a page on
// overlaps the old frame by one row while whole frames follow.
TEST(FrameSteps, ShortDataAndWholePages) {
  for (const std::int64_t count : {0, 1, 9, 10}) {
    for (const FRACUC step : kSteps) {
      std::int64_t first = -1;
      ASSERT_TRUE(FrameStepFirst(step, 1, 10, count, first));
      EXPECT_EQ(first, 1) << count << " step " << int(step);
    }
  }
  for (std::int64_t ron = 1; ron < 40; ron += 9) {
    std::int64_t on = 0, back = 0;
    ASSERT_TRUE(FrameStepFirst(frcuPGU, ron, 10, 100, on));
    EXPECT_EQ(on, ron + 9);
    ASSERT_TRUE(FrameStepFirst(frcuPGD, on, 10, 100, back));
    EXPECT_EQ(back, ron);
  }
}

// Rows are counted in 32 bits: over any count, no step leaves a frame that
// ends past kMaxFrameRow or starts before row 1, from the last place a frame
// may stand; the count is capped there and one row below does not move it.
TEST(FrameSteps, NoStepPassesTheLastRowACursorCounts) {
  const std::int64_t last = kMaxFrameRow - 2;  // a frame of 3 rows ending at the last row
  for (const std::int64_t count : {std::int64_t{0}, std::int64_t{5}, kMaxFrameRow - 1, kMaxFrameRow,
                                   kMaxFrameRow + 1, INT64_MAX}) {
    for (const FRACUC step : kSteps) {
      std::int64_t first = -1;
      ASSERT_TRUE(FrameStepFirst(step, last, 3, count, first));
      EXPECT_GE(first, 1);
      EXPECT_LE(first + 2, kMaxFrameRow) << count << " step " << int(step);
    }
  }
  std::int64_t first = 0;
  ASSERT_TRUE(FrameStepFirst(frcuARU, last - 1, 3, INT64_MAX, first));
  EXPECT_EQ(first, last);
  ASSERT_TRUE(FrameStepFirst(frcuARU, last, 3, INT64_MAX, first));
  EXPECT_EQ(first, last);
  ASSERT_TRUE(FrameStepFirst(frcuBOT, 1, 3, kMaxFrameRow - 1, first));
  EXPECT_EQ(first, last - 1);
}

// What a caller must hand in is checked where the step begins.
TEST(FrameStepsDeathTest, ACallerOutsideTheRulesStopsTheTestBuild) {
  std::int64_t first = 0;
  EXPECT_DEBUG_DEATH(FrameStepFirst(frcuTOP, 0, 10, 25, first), "ron >= 1");
  EXPECT_DEBUG_DEATH(FrameStepFirst(frcuTOP, 1, -1, 25, first), "qal >= 0");
  EXPECT_DEBUG_DEATH(FrameStepFirst(frcuTOP, 1, 10, -1, first), "count >= 0");
}

}  // namespace
