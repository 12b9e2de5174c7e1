// Date, time and date-time value texts.
#include "dbclient/wire/valtext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the parsers over tables of texts with the expected result and fields, then checks the type
// letters one by one. Outputs hold a stray value before the call, so a refused or NULL text passes
// only if the parser cleared it. A failing case prints its text.
TEST(ValText, DateTable) {
  struct Case {
    std::string text;
    bool ok;
    int d, m, y;
  } cases[] = {
      {"29.2.2000", true, 29, 2, 2000}, {"29.2.1900", false, 0, 0, 0}, {"29.2.2001", false, 0, 0, 0},
      {"31.4.2020", false, 0, 0, 0},    {"1.1.49", true, 1, 1, 2049},  {"1.1.50", true, 1, 1, 1950},
      {"31.12.99", true, 31, 12, 1999}, {"null", true, 0, 0, 0},       {"0.1.2000", false, 0, 0, 0},
      {"1.13.2000", false, 0, 0, 0},    {"1.1", false, 0, 0, 0},       {"1.1.2000.", false, 0, 0, 0},
      {"1.+1.2000", false, 0, 0, 0},    {"1..2000", false, 0, 0, 0},   {"1.1.99999", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    BZDATEL d;
    // No case expects day 9, so a 0 below comes from the parser's reset.
    d.d = 9;
    EXPECT_EQ(ParseDateText(d, c.text.data(), static_cast<std::int32_t>(c.text.size())), c.ok) << c.text;
    EXPECT_EQ(d.d, c.d) << c.text;
    EXPECT_EQ(d.m, c.m) << c.text;
    EXPECT_EQ(d.j, c.y) << c.text;
  }
}

TEST(ValText, TimeTable) {
  struct Case {
    std::string text;
    bool ok;
    int h, m, s;
  } cases[] = {
      {"23:59:59", true, 23, 59, 59}, {"24:00:00", false, 0, 0, 0}, {"0:0:0", true, 0, 0, 0},
      {"12:60:00", false, 0, 0, 0},   {"12:00", false, 0, 0, 0},    {"NULL", true, 0, 0, 0},
      {"1:2:3:4", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    BZTIMEL t;
    // No part of the text sets x, so the 0 expected below shows that the reset reaches it too.
    t.x = 7;
    EXPECT_EQ(ParseTimeText(t, c.text.data(), static_cast<std::int32_t>(c.text.size())), c.ok) << c.text;
    EXPECT_EQ(t.h, c.h) << c.text;
    EXPECT_EQ(t.m, c.m) << c.text;
    EXPECT_EQ(t.s, c.s) << c.text;
    EXPECT_EQ(t.x, 0) << c.text;
  }
}

TEST(ValText, DateTimeTable) {
  BZDATEL d;
  BZTIMEL t;
  d.d = 1, d.m = 2, d.j = 2003;
  t.h = 10, t.m = 20, t.s = 30;
  // Expected values come from DTToDaTi itself, so the table checks the splitting and the ranges,
  // not the packing.
  const BZDATIM full = DTToDaTi(d, t);
  // A date without a time must equal the same date at midnight.
  t = BZTIMEL{};
  const BZDATIM dateOnly = DTToDaTi(d, t);
  // 1.2.1998 lies in the first year the packed value holds, 1.2.2062 just past the last.
  struct Case {
    std::string text;
    bool ok;
    BZDATIM v;
  } cases[] = {
      {"  1.2.2003 10:20:30", true, full}, {"1.2.2003", true, dateOnly}, {"null", true, 0},
      {"1.2.2003 25:00:00", false, 0},     {"1.2.50", false, 0},           // 1950 would wrap
      {"1.2.2062", false, 0},              {"1.2.1998 0:0:1", true, DTToDaTi({1, 2, 1998}, {0, 1, 0, 0})},
      {"x", false, 0},
  };
  for (const auto& c : cases) {
    BZDATIM v = 123;
    EXPECT_EQ(ParseValText(v, c.text.data(), static_cast<std::int32_t>(c.text.size())), c.ok) << c.text;
    EXPECT_EQ(v, c.v) << c.text;
  }
}

// 'N' has no case of its own in the switch, so the base type comes back unchanged.
TEST(ValText, BaseTypeByLetter) {
  EXPECT_EQ(FinbatOfTyp(fbtLint, 'D'), fbtDate);
  EXPECT_EQ(FinbatOfTyp(fbtLint, 'T'), fbtTime);
  EXPECT_EQ(FinbatOfTyp(fbtLint, 'M'), fbtDaTi);
  EXPECT_EQ(FinbatOfTyp(fbtLint, 'N'), fbtLint);
}

}  // namespace
