// The ranges of integer properties at their bounds: each bound is kept, a
// value one past it is held at it; a value of a property without a range stays.
#include "toolkit/core/propnums.h"

#include <gtest/gtest.h>

#include <limits>

#include "foundation/shortstr.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"

namespace {

TEST(PropNums, EachRangeKeepsItsBoundsAndHoldsOnePastThem) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kLetters = static_cast<std::int32_t>(ShortStr::kMax);
  const struct {
    const char* name;
    std::int32_t lo, hi;
  } cases[] = {
      {"Color", kMin, kMax},          {"Left", -kGeometryLimit, kGeometryLimit},
      {"Width", 0, kGeometryLimit},   {"Margin", -1, kGeometryLimit},
      {"Letters", 0, kLetters},       {"Columns", 0, kGeometryLimit},
      {"ItemIndex", -1, kMax},        {"Interval", 0, kMax},
      {"MaxLength", 0, kMax},         {"Size", kFontSizeMin, kFontSizeMax},
      {"NumGlyphs", 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HeldNum(c.name, c.lo), c.lo);
    EXPECT_EQ(HeldNum(c.name, c.hi), c.hi);
    if (c.lo > kMin) {
      EXPECT_EQ(HeldNum(c.name, c.lo - 1), c.lo);
    }
    if (c.hi < kMax) {
      EXPECT_EQ(HeldNum(c.name, c.hi + 1), c.hi);
    }
  }
  EXPECT_EQ(NumRangeOf("NoSuchProperty"), nullptr);
  EXPECT_EQ(HeldNum("NoSuchProperty", kMin), kMin);
}

}  // namespace
