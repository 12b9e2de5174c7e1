/*
 * Checks the packing of a date and time into one 32-bit BZDATIM, the comparison of such values,
 * and the writing and reading of dates and times as text. Pack and Fields wrap the conversions
 * from and to records, so many expected values are built with the packing under test; the literal
 * checks in the first test anchor it. The text tests cover fixed forms with their StrTo readers,
 * and format strings compiled into items that drive both writing and parsing. Outputs of the
 * readers start with junk, which shows that a refusal clears them.
 */
#include "foundation/dates.h"

#include <gtest/gtest.h>

#include <tuple>

#include "foundation/cp1251.h"
#include "testing/foundation/locale_fixture.h"
#include "foundation/qbject.h"

namespace {

// The casts cut each number to the width of its record field and no range is checked, so a month
// or day of 0 goes on to RecToDaTi as given.
BZDATIM Pack(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  BZTIDAT p;
  p.d = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(mo), static_cast<std::uint16_t>(y)};
  p.t.h = static_cast<std::uint8_t>(h);
  p.t.m = static_cast<std::uint8_t>(mi);
  p.t.s = static_cast<std::uint8_t>(s);
  return RecToDaTi(p);
}

std::tuple<int, int, int, int, int, int> Fields(BZDATIM v) {
  BZTIDAT p;
  DaTiToRec(v, p);
  return {p.d.j, p.d.m, p.d.d, p.t.h, p.t.m, p.t.s};
}

TEST(Dates, PackUnpackAndZero) {
  const BZDATIM v = Pack(2026, 12, 13, 17, 37, 46);
  // The low six bits hold the year as an offset from 1998: 2026 - 1998 = 28. Six bits end at 63,
  // which limits the years to 1998-2061.
  EXPECT_EQ(v & 63, 28u);
  EXPECT_EQ(Fields(v), std::make_tuple(2026, 12, 13, 17, 37, 46));
  // The nines show that CodeDaTi writes every output. An empty value unpacks to year 0, not to
  // 1998, although 1998 is the year with offset 0.
  std::uint8_t h = 9, mi = 9, mo = 9, d = 9, s = 9;
  std::uint16_t y = 9;
  BZDATIM zero = 0;
  CodeDaTi(zero, h, mi, 0, y, mo, d, s);
  EXPECT_EQ(std::make_tuple(y, mo, d, h, mi, s), std::make_tuple(0, 0, 0, 0, 0, 0));
  // Year offset 0 with month and day 0 sets no bit, so this result cannot be told from "no date".
  EXPECT_EQ(Pack(1998, 0, 0), 0u);
  EXPECT_EQ(Fields(Pack(2061, 1, 1)), std::make_tuple(2061, 1, 1, 0, 0, 0));
  // Empty records must give 0 and not the offset of year 0 modulo 64, which would be 50 and would
  // read as a year.
  EXPECT_EQ(DTToDaTi({}, {}), 0u);
  EXPECT_EQ(DatelToDaTi({}), 0u);
  EXPECT_EQ(DatelToDaTi({5, 7, 2021}), Pack(2021, 7, 5));
  BZDATEL date;
  BZTIMEL time;
  time.x = 7;
  DaTiToDT(v, date, time);
  EXPECT_EQ(time.x, 7);  // the spare byte is left
  EXPECT_EQ(DTToDaTi(date, time), v);
}

TEST(Dates, OrderIsYearMonthDayHourMinuteSecond) {
  // Ascending moments. The raw numbers would not sort this way, since the year sits in the lowest
  // bits: the end of 2029 is a larger number than the first day of 2031.
  const BZDATIM order[] = {
      Pack(1998, 1, 1, 0, 0, 1), Pack(2026, 2, 28, 23, 59, 59), Pack(2026, 3, 1),
      Pack(2026, 3, 1, 0, 0, 1), Pack(2026, 3, 1, 0, 1, 0), Pack(2026, 3, 1, 1, 0, 0),
      Pack(2029, 12, 31, 23, 59, 59), Pack(2031, 1, 1), Pack(2061, 12, 31, 23, 59, 59),
  };
  // Each pair is compared in both directions, and each value with itself, so the sign, its
  // reversal and equality are all covered.
  for (std::size_t i = 0; i < std::size(order); ++i)
    for (std::size_t k = 0; k < std::size(order); ++k)
      EXPECT_EQ(CmpDaTi(order[i], order[k]), i < k ? -1 : i > k ? 1 : 0) << i << " " << k;
  // 2031 has offset 33 (binary 100001) and 2029 has 31 (011111). With the year on top of the key,
  // a signed comparison would take 2031 for the earlier one.
  EXPECT_EQ(CmpDaTi(Pack(2031, 1, 1), Pack(2029, 1, 1)), 1);  // the key's top bit is set from 2030
}

// A day of the calendar: each month's last day and the one after it, the
// leap days of the four-, hundred- and four-hundred-year rules, and the
// bounds of month, day and year.
TEST(Dates, CalendarDatesAreTheDaysTheirMonthsHave) {
  struct Case {
    int d, m, y;
    bool day;
  };
  // Years run from 1 to the largest 16-bit value. IsCalendarDate therefore accepts dates that
  // BZDATIM cannot hold, such as 31.12.2099; passing it does not mean that a date can be packed.
  const Case cases[] = {{31, 1, 2021, true},  {32, 1, 2021, false}, {28, 2, 2021, true},  {29, 2, 2021, false},
                        {29, 2, 1996, true},  {30, 2, 1996, false}, {29, 2, 1900, false}, {29, 2, 2000, true},
                        {31, 3, 2021, true},  {30, 4, 2021, true},  {31, 4, 2021, false}, {31, 5, 2021, true},
                        {30, 6, 2021, true},  {31, 6, 2021, false}, {31, 7, 2021, true},  {31, 8, 2021, true},
                        {30, 9, 2021, true},  {31, 9, 2021, false}, {31, 10, 2021, true}, {30, 11, 2021, true},
                        {31, 11, 2021, false}, {31, 12, 2099, true}, {0, 5, 2021, false}, {1, 0, 2021, false},
                        {1, 13, 2021, false}, {1, 1, 0, false},     {1, 1, 1, true},      {31, 12, 65535, true}};
  for (const Case& c : cases) {
    const BZDATEL date{static_cast<std::uint8_t>(c.d), static_cast<std::uint8_t>(c.m), static_cast<std::uint16_t>(c.y)};
    EXPECT_EQ(IsCalendarDate(date), c.day) << c.d << "." << c.m << "." << c.y;
  }
}

TEST(Dates, NowIsConsistent) {
  const BZDATEL d = NowDatel();
  EXPECT_GE(d.j, 2024);
  EXPECT_TRUE(d.m >= 1 && d.m <= 12 && d.d >= 1 && d.d <= 31);
  EXPECT_EQ(NowTimel().x, 0);
  EXPECT_NE(NowDaTi(), 0u);
  const std::string now(NowStr().view());
  // An assertion that ends the test, because the next checks index up to position 19. The length
  // is that of "13.12.2026-17:37:46.000": 10 + 1 + 8 + 1 + 3 = 23.
  ASSERT_EQ(now.size(), 23u);
  EXPECT_EQ(now[10], '-');
  EXPECT_EQ(now[19], '.');
}

// The tests on this fixture are parameterized by locale: the texts must come out the same under
// each one, so separators, digits and month names may not depend on the locale set.
class DateTexts : public LocaleTest {};
BRENMOOR_UNDER_LOCALES(DateTexts);

TEST_P(DateTexts, FixedForms) {
  const SysTime t{2021, 7, 5, 9, 5, 3, 7};
  // The second argument chooses the precision: 2 adds seconds and milliseconds, 1 seconds only,
  // and other values such as 0 and 7 stop at the minutes. The hour is padded with a space, not a
  // zero.
  EXPECT_EQ(SysTimeStr(t, 2), " 9:05:03.007");
  EXPECT_EQ(SysTimeStr(t, 1), " 9:05:03");
  EXPECT_EQ(SysTimeStr(t, 0), " 9:05");
  EXPECT_EQ(SysTimeStr(t, 7), " 9:05");
  EXPECT_EQ(SysDateStr(t), " 5.07.2021");
  const BZDATIM v = Pack(2026, 12, 13, 17, 37, 46);
  EXPECT_EQ(DaTiStrS(0), "NULL");
  // A packed value has no milliseconds, so this form ends in ".000" to keep the layout of NowStr.
  EXPECT_EQ(DaTiStrS(v), "13.12.2026-17:37:46.000");
  EXPECT_EQ(DaTiStr(v), "13.12.2026-17:37:46");
  EXPECT_EQ(DaTiStrM(v, 0), "13.12.2026-17:37");
  EXPECT_EQ(DaTiStrM(0, 1), "NULL");
  EXPECT_EQ(DaTiStrS(Pack(2026, 1, 2, 3, 4, 5)), " 2.01.2026- 3:04:05.000");
  const BZDATEL d{5, 7, 2021};
  // The width selects the form: 5 drops the year, 8 writes two digits of it and 10 all four.
  EXPECT_EQ(DatelToStr(d, 8, 0), "05.07.21");
  EXPECT_EQ(DatelToStr(d, 10, 0), "05.07.2021");
  EXPECT_EQ(DatelToStr(d, 5, 0), "05.07");
  EXPECT_EQ(DatelToStr({5, 7, 1999}, 8, 0), "05.07.99");
  EXPECT_EQ(DatelToStr({}, 10, 0), "");
  // Midnight equals the empty time here and gives no text. TimelToStr0 is the variant that still
  // prints the zeros.
  EXPECT_EQ(TimelToStr({}, 0, 0), "");
  EXPECT_EQ(TimelToStr0({}), "00:00:00");
  BZTIMEL tm;
  tm.h = 9, tm.m = 5, tm.s = 3;
  EXPECT_EQ(TimelToStr(tm, 0, 0), "09:05:03");
  EXPECT_EQ(DaTiToStrF(v, 19, 0), "13.12.2026 17:37:46");
  EXPECT_EQ(DaTiToStrF(v, 17, 0), "13.12.26 17:37:46");
  EXPECT_EQ(DaTiToStrF(0, 19, 0), "");
}

TEST_P(DateTexts, StrToDatel) {
  // The meaning of err depends on the stage that refused. 1000 means that parts are missing; a
  // malformed number gives the position inside its own part; a bad day gives 1, a bad month 2 and
  // 30 February 3. Two digits below 50 mean 20xx and from 50 on 19xx, while "100" is taken as year
  // 100. The day is not checked against the month's length beyond that: 31.4 and 29.2.2021 pass
  // here but fail IsCalendarDate.
  struct { const char* text; bool ok; int err, d, m, y; } cases[] = {
      {"1.2.49", true, 0, 1, 2, 2049},
      {"1.2.50", true, 0, 1, 2, 1950},
      {"1.2.99", true, 0, 1, 2, 1999},
      {"1.2.100", true, 0, 1, 2, 100},
      {" 13 . 12 . 2026 ", true, 0, 13, 12, 2026},
      {"31.4.2021", true, 0, 31, 4, 2021},
      {"29.2.2021", true, 0, 29, 2, 2021},
      {"..", true, 0, 0, 0, 0},
      {"00.00.0000", true, 0, 0, 0, 0},
      {"30.2.2021", false, 3, 0, 0, 0},
      {"", false, 1000, 0, 0, 0},
      {"1.2", false, 1000, 0, 0, 0},
      {"0.1.2021", false, 1, 0, 0, 0},
      {"32.1.2021", false, 1, 0, 0, 0},
      {"0.0.0", false, 1, 0, 0, 0},
      {".5.2021", false, 1, 0, 0, 0},
      {"1.13.2021", false, 2, 0, 0, 0},
      {"1.0.2021", false, 2, 0, 0, 0},
      {"-1.2.2021", false, 1, 0, 0, 0},   // a sign is no digit: position 1
      {"1.+2.2021", false, 1, 0, 0, 0},
      {"1.2.$10", false, 1, 0, 0, 0},
      {"1.2.20x1", false, 3, 0, 0, 0},
      {"1.2.3.4", false, 2, 0, 0, 0},     // the year part is "3.4"
      {"1.2.65535", true, 0, 1, 2, 65535},  // the largest year word
      {"1.2.65536", false, 5, 0, 0, 0},     // one past it
      {"1.2.99999", false, 5, 0, 0, 0},   // beyond a year word
      {"255.1.2021", false, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Neither the nines nor the -5 may survive: a refusal leaves an empty date, and success sets
    // err to 0.
    BZDATEL d{9, 9, 9};
    int err = -5;
    EXPECT_EQ(StrToDatel(c.text, d, err), c.ok) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
    EXPECT_EQ(std::make_tuple(int{d.d}, int{d.m}, int{d.j}), std::make_tuple(c.d, c.m, c.y)) << c.text;
  }
}

TEST_P(DateTexts, StrToTimel) {
  // Out of range hours, minutes and seconds give 1, 2 and 3. In "1:2:3:4" the third part is "3:4",
  // and 2 is the position of the colon in it. Seconds may be left out, but a text without a colon
  // gives 1000.
  struct { const char* text; bool ok; int err, h, m, s; } cases[] = {
      {"7:5", true, 0, 7, 5, 0},
      {"23:59:59", true, 0, 23, 59, 59},
      {" 1 : 2 : 3 ", true, 0, 1, 2, 3},
      {"24:00", false, 1, 0, 0, 0},
      {"12:60", false, 2, 0, 0, 0},
      {"12:30:60", false, 3, 0, 0, 0},
      {"-1:00", false, 1, 0, 0, 0},
      {"1:2:3:4", false, 2, 0, 0, 0},
      {"abc", false, 1000, 0, 0, 0},
      {":5", false, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    BZTIMEL t;
    // The spare byte x is kept on success and zeroed with the rest on a refusal, as the last check
    // of the loop expects.
    t.x = 4, t.h = 9;
    int err = -5;
    EXPECT_EQ(StrToTimel(c.text, t, err), c.ok) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
    EXPECT_EQ(std::make_tuple(int{t.h}, int{t.m}, int{t.s}), std::make_tuple(c.h, c.m, c.s)) << c.text;
    EXPECT_EQ(t.x, c.ok ? 4 : 0) << c.text;
  }
  BZTIMEL t;
  t.h = 5;
  int err = 77;
  // A blank text is an accepted empty time, and err is not written at all. A caller must go by the
  // result, or set err before the call.
  EXPECT_TRUE(StrToTimel("   ", t, err));
  EXPECT_EQ(t.times(), 0u);
  EXPECT_EQ(err, 77);
}

TEST_P(DateTexts, StrToDaTiRefusesYearsItCannotPack) {
  // A blank text succeeds with value 0 although err is 1000, so the result decides, not err. 1001
  // marks a year outside 1998-2061: "1.2.50" becomes 1950 and is refused. ".." alone is the empty
  // date, but with a time after it year 0 would have to be packed, which is refused too. Errors of
  // the date and time parts come through with their own codes, as 1 for hour 25.
  struct { const char* text; bool ok; int err; BZDATIM v; } cases[] = {
      {"13.12.2026/17:37", true, 0, Pack(2026, 12, 13, 17, 37)},
      {"13.12.2026 17:37:46", true, 0, Pack(2026, 12, 13, 17, 37, 46)},
      {"  13.12.2026  ", true, 0, Pack(2026, 12, 13)},
      {"13.12.2026/", true, 0, Pack(2026, 12, 13)},
      {"1.1.98", true, 0, Pack(1998, 1, 1)},
      {"31.12.2061 23:59:59", true, 0, Pack(2061, 12, 31, 23, 59, 59)},
      {"..", true, 0, 0},
      {"", true, 1000, 0},
      {"   ", true, 1000, 0},
      {"01.01.2070", false, 1001, 0},
      {"1.1.2062", false, 1001, 0},
      {"31.12.1997", false, 1001, 0},
      {"1.2.50", false, 1001, 0},
      {".. 10:00", false, 1001, 0},
      {"13.12.2026 25:00", false, 1, 0},
      {"13.12.2026 x", false, 1000, 0},
      {"x", false, 1000, 0},
      {"32.12.2026", false, 1, 0},
  };
  for (const auto& c : cases) {
    BZDATIM v = 12345;
    int err = -5;
    EXPECT_EQ(StrToDaTi(c.text, v, err), c.ok) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
    EXPECT_EQ(v, c.v) << c.text;
  }
}

// A comparable copy of the compiled item's command, 1-based start in the format and length, so
// that whole lists can be checked with one expectation.
struct Item {
  DTFOMC cmd;
  int top, len;
  bool operator==(const Item&) const = default;
};

std::vector<Item> Items(std::string_view format) {
  std::vector<Item> r;
  for (const FOMEC& f : CompFmtList(format)) r.push_back({f.cmd, f.top, f.len});
  return r;
}

TEST(DateFormats, Compile) {
  using V = std::vector<Item>;
  EXPECT_EQ(Items("DD.MM.YYYY"),
            (V{{dtcmdDay, 1, 2}, {dtcmdStat, 3, 1}, {dtcmdMon, 4, 2}, {dtcmdStat, 6, 1}, {dtcmdYear, 7, 4}}));
  // A field is recognized once: the second DD joins the dot before it as literal text, three
  // characters from position 6.
  EXPECT_EQ(Items("DD.MM.DD"), (V{{dtcmdDay, 1, 2}, {dtcmdStat, 3, 1}, {dtcmdMon, 4, 2}, {dtcmdStat, 6, 3}}));
  EXPECT_EQ(Items("DMD"), (V{{dtcmdDay, 1, 1}, {dtcmdMon, 2, 2}}));
  // Commands are case-sensitive: "yy.dd " is a single literal of six characters. The month names
  // are the exception, being written in small letters.
  EXPECT_EQ(Items("yy.dd MM"), (V{{dtcmdStat, 1, 6}, {dtcmdMon, 7, 2}}));
  EXPECT_EQ(Items("mon m YY"), (V{{dtcmdMonEng, 1, 3}, {dtcmdStat, 4, 3}, {dtcmdYear, 7, 2}}));
  // Positions count bytes, and in code page 1251 a Cyrillic letter is one byte. So "мес" covers
  // 3-5 and the year starts at 7.
  EXPECT_EQ(Items("D мес YYYY, H:I"_w),
            (V{{dtcmdDay, 1, 1}, {dtcmdStat, 2, 1}, {dtcmdMonRus, 3, 3}, {dtcmdStat, 6, 1}, {dtcmdYear, 7, 4},
               {dtcmdStat, 11, 2}, {dtcmdHour, 13, 1}, {dtcmdStat, 14, 1}, {dtcmdMin, 15, 1}}));
  EXPECT_EQ(Items("ме"_w), (V{{dtcmdStat, 1, 2}}));
  EXPECT_EQ(Items("HHIISS"), (V{{dtcmdHour, 1, 2}, {dtcmdMin, 3, 2}, {dtcmdSec, 5, 2}}));
  EXPECT_TRUE(Items("").empty());

  // The counters are compared as differences because other code has used the same allocator
  // before; equal growth means that FreeFmt gave back what CompFmt took.
  const auto got = MemGeneral.BytesGot.load(), freed = MemGeneral.BytesFreed.load();
  int count = 0;
  FOMEC* items = CompFmt("DD.MM.YYYY", count);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(items[4].cmd, dtcmdYear);
  FreeFmt(items, count);
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(MemGeneral.BytesGot.load() - got, MemGeneral.BytesFreed.load() - freed);
}

TEST_P(DateTexts, FormatWrite) {
  const BZDATIM v = Pack(2026, 12, 13, 17, 37, 46);
  std::string s;
  // A single D adds no leading zero but does not cut either, so day 13 keeps both digits.
  FmtDaTi(v, "D мес YYYY, H:I"_w, s);
  EXPECT_EQ(s, "13 дек 2026, 17:37"_w.view());
  FmtDaTi(v, "YYYYMMDDHHIISS", s);
  EXPECT_EQ(s, "20261213173746");
  FmtDaTi(v, "DD.MM.YY", s);
  EXPECT_EQ(s, "13.12.26");
  // One-letter fields print the shortest number; for Y that is 2001 without its century, "1".
  FmtDaTi(Pack(2001, 2, 3, 4, 5, 6), "D.M.Y H:I:S", s);
  EXPECT_EQ(s, "3.2.1 4:5:6");
  const char* rus[] = {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
  const char* eng[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  for (int m = 1; m <= 12; ++m) {
    // The source keeps the names in UTF-8 while the formatter works in code page 1251, hence the
    // conversion in the expected text.
    FmtDatel({1, static_cast<std::uint8_t>(m), 2026}, "мес/mon"_w, s);
    EXPECT_EQ(s, cp1251::Utf8To1251(rus[m - 1]) + "/" + eng[m - 1]);
  }
  // A month without a name is written as a three-digit number instead of indexing past the twelve
  // names.
  FmtDatel({1, 13, 2026}, "mon", s);
  EXPECT_EQ(s, "013");
  // A field that the given record does not have becomes a single "?", whatever its length: here an
  // hour asked of a date.
  FmtDatel({5, 7, 2021}, "DD.MM.YY HH", s);
  EXPECT_EQ(s, "05.07.21 ?");
  BZTIMEL t;
  t.h = 9, t.m = 5, t.s = 3;
  FmtTimel(t, "HH:II:SS DD", s);
  EXPECT_EQ(s, "09:05:03 ?");
  int count = 0;
  FOMEC* items = CompFmt("DD", count);
  // An item with no command is written as "?" too, not skipped.
  items[0].cmd = dtcmdNIL;
  FmtDaTiC("DD", items, count, v, s);
  EXPECT_EQ(s, "?");
  FreeFmt(items, count);
}

TEST_P(DateTexts, FormatParse) {
  // Parsing is strict: each number needs exactly the digits of its item, literals must match, and
  // month names cannot be read back. The two-digit pivot differs from StrToDatel: here 50 is 2050
  // and 51 is 1951. A format without a year leaves year 0, whose offset is -1998 modulo 64 = 50,
  // and 1998 + 50 = 2048.
  struct { const char *format, *text; bool ok; BZDATIM v; } cases[] = {
      {"DD.MM.YY", "01.02.50", true, Pack(2050, 2, 1)},
      {"DD.MM.YY", "01.02.98", true, Pack(1998, 2, 1)},
      {"DD.MM.YY", "01.02.51", false, 0},  // 1951 cannot be packed
      {"DD.MM.YY", "01.02.2026", false, 0},
      {"DD.MM.YY", "01.02.5", false, 0},
      {"DD.MM.YY", "01-02-26", false, 0},
      {"DD.MM.YY", "-1.02.26", false, 0},
      {"DD.MM.YYYY", "32.01.2026", false, 0},
      {"DD.MM.YYYY", "00.01.2026", false, 0},
      {"DD.MM.YYYY", "01.13.2026", false, 0},
      {"DD.MM.YYYY", "01.01.2062", false, 0},
      {"DD.MM.YYYY HH:II:SS", "31.12.2061 23:59:59", true, Pack(2061, 12, 31, 23, 59, 59)},
      {"DD.MM.YYYY HH:II:SS", "31.12.2061 24:00:00", false, 0},
      {"DD.MM.YYYY HH:II:SS", "31.12.2061 23:60:00", false, 0},
      {"mon YYYY", "jan 2026", false, 0},
      {"мес YYYY", "янв 2026", false, 0},
      {"HH:II", "10:30", true, Pack(2048, 0, 0, 10, 30)},  // no year item: year 0 wraps
      {"", "", true, Pack(2048, 0, 0)},
      {"", "x", false, 0},
  };
  for (const auto& c : cases) {
    const std::string format = cp1251::Utf8To1251(c.format), text = cp1251::Utf8To1251(c.text);
    const std::vector<FOMEC> items = CompFmtList(format);
    BZDATIM v = 99;
    EXPECT_EQ(ParseDaTiC(text, format, items.data(), v, static_cast<int>(items.size())), c.ok)
        << c.format << " " << c.text;
    EXPECT_EQ(v, c.v) << c.format << " " << c.text;
  }
  BZDATEL d;
  EXPECT_TRUE(ParseDatelF("DD.MM.YYYY", "05.07.2021", d));
  EXPECT_EQ(std::make_tuple(int{d.d}, int{d.m}, int{d.j}), std::make_tuple(5, 7, 2021));
  // The date still holds 5.7.2021 from the call before, so the zero checked next shows that a
  // refusal clears it.
  EXPECT_FALSE(ParseDatelF("DD.MM.YYYY", "5.7.2021", d));
  EXPECT_EQ(d.dates(), 0u);
}

TEST_P(DateTexts, NumericFormatsRoundTrip) {
  // The second format has no separators, so it can be read back only because each item has a fixed
  // width.
  const char* formats[] = {"DD.MM.YYYY HH:II:SS", "YYYYMMDDHHIISS", "DD/MM/YY HH-II-SS", "YYYY-MM-DD"};
  const BZDATIM values[] = {Pack(1998, 1, 1, 0, 0, 0), Pack(2026, 12, 13, 17, 37, 46), Pack(2061, 12, 31, 23, 59, 59),
                            Pack(2009, 9, 9, 9, 9, 9), Pack(2049, 6, 30, 12, 0, 1)};
  for (const char* format : formats) {
    const std::vector<FOMEC> items = CompFmtList(format);
    const bool withTime = std::string_view(format).find('H') != std::string_view::npos;
    const bool twoDigitYear = std::string_view(format).find("YYYY") == std::string_view::npos;
    for (BZDATIM v : values) {
      std::string text;
      FmtDaTiC(format, items.data(), static_cast<int>(items.size()), v, text);
      BZDATIM back = 0;
      BZTIDAT p;
      DaTiToRec(v, p);
      // Two digits read 51-99 as 1951-1999, which cannot be packed.
      const bool readable = !(twoDigitYear && p.d.j > 2050);
      ASSERT_EQ(ParseDaTiC(text, format, items.data(), back, static_cast<int>(items.size())), readable)
          << format << " " << text;
      if (!readable) continue;
      // A format without hours cannot bring the time back, so the expected value is the same day
      // at midnight.
      if (!withTime) p.t = {};
      EXPECT_EQ(back, RecToDaTi(p)) << format << " " << text;
    }
  }
}

}  // namespace
