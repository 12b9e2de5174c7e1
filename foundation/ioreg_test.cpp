/*
 * Builds registers of several sizes and checks entry count, entry size, zero filling and limits.
 * Limits copies the list into a vector, so one comparison covers its length and order.
 */
#include "foundation/ioreg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::vector<std::int32_t> Limits(const TIOReg& r) {
  std::vector<std::int32_t> out;
  for (std::int32_t i = 1; i <= r.Flim->Count(); ++i) {
    std::int32_t v;
    std::memcpy(&v, r.Flim->GItemA(i), sizeof v);
    out.push_back(v);
  }
  return out;
}

TEST(TIOReg, EntriesAndLimits) {
  TIOReg four(4);
  EXPECT_EQ(four.Count(), 4);
  EXPECT_EQ(four.ItemSize(), 48);
  EXPECT_EQ(Limits(four), (std::vector<std::int32_t>{1, 4, 16, 0}));
  const auto* e = static_cast<const unsigned char*>(four.GItemA(4));
  EXPECT_TRUE(std::all_of(e, e + 48, [](unsigned char c) { return c == 0; }));
  // 0 and -3 count as 1, and a sole entry is also the last, so its limit is 0.
  for (std::int32_t q : {0, 1, -3}) {
    TIOReg one(q);
    EXPECT_EQ(one.Count(), 1);
    EXPECT_EQ(Limits(one), std::vector<std::int32_t>{0});
  }
}

}  // namespace
