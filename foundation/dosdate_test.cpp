/*
 * Checks DOS dates and times in both directions with literal packed values, including the last
 * date and the loss of odd seconds.
 */
#include "foundation/dosdate.h"

#include <gtest/gtest.h>

namespace {

TEST(DosDate, DatesBothWays) {
  BZDATEL d = DosToDatel(0x5A21);
  EXPECT_EQ(d.d, 1);
  EXPECT_EQ(d.m, 1);
  EXPECT_EQ(d.j, 2025);
  EXPECT_EQ(DatelToDos(d), 0x5A21);
  EXPECT_EQ(DosToDatel(0).dates(), 0u);
  EXPECT_EQ(DatelToDos(BZDATEL{}), 0);
  // The highest year: 2107 - 1980 = 127 fills all seven bits.
  BZDATEL last{31, 12, 2107};
  EXPECT_EQ(DatelToDos(last), 0xFF9F);
  BZDATEL wide{33, 1, 1980};  // not masked: the day's extra bit spills into the month
  EXPECT_EQ(DatelToDos(wide), (1 << 5 | 33));
}

TEST(DosDate, TimesBothWays) {
  std::uint16_t packed = 13 << 11 | 45 << 5 | 29;
  BZTIMEL t = DosToTimel(packed);
  EXPECT_EQ(t.h, 13);
  EXPECT_EQ(t.m, 45);
  EXPECT_EQ(t.s, 58);
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(TimelToDos(t), packed);
  // Fields are in the order x, s, m, h, so this is 13:45:59.
  BZTIMEL odd{0, 59, 45, 13};
  EXPECT_EQ(DosToTimel(TimelToDos(odd)).s, 58);
  EXPECT_EQ(DosToTimel(0).times(), 0u);
  EXPECT_EQ(TimelToDos(BZTIMEL{}), 0);
}

}  // namespace
