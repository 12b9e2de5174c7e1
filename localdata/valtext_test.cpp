// Field texts by type letter: the fixed forms, dates and moments, the readers,
// and the record's 6- and 10-byte reals.
#include "localdata/valtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "foundation/cp1251.h"
#include "localdata/expconv.h"

namespace {

template <class T> std::string Txt(char letter, int width, int fmt, T v) {
  ShortStr s;
  TextOfTyp(letter, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(fmt), s, &v);
  return std::string(s.view());
}

TEST(TextOfTyp, IntegerForms) {
  EXPECT_EQ(Txt('l', 8, 9, std::int32_t{42}), "00000042");
  EXPECT_EQ(Txt('l', 8, 0, std::int32_t{0}), "");
  EXPECT_EQ(Txt('l', 12, 113, std::int32_t{1234567}), "   1'234'567");
  EXPECT_EQ(Txt('b', 1, 255, std::uint8_t{5}), "00000101");
  EXPECT_EQ(Txt('b', 2, 255, std::uint8_t{5}), "     \x97 \x97");
  EXPECT_EQ(Txt('w', 2, 254, std::uint16_t{4660}), "1234");
  EXPECT_EQ(Txt('n', 1, 254, std::int64_t{-1}), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(Txt('l', 5, 3, std::int32_t{0}), "");          // below the width: zero is empty
  EXPECT_EQ(Txt('l', 5, 3, std::int32_t{-7}), "   -7");
  EXPECT_EQ(Txt('l', 0, 0, std::int32_t{0}), "0");          // fmt 0 not below width 0
  EXPECT_EQ(Txt('i', 4, 6, std::int8_t{-5}), "00-5");       // signed byte, zero fill
  EXPECT_EQ(Txt('I', 6, 6, std::int16_t{-300}), "  -300");
  EXPECT_EQ(Txt('i', 3, 255, std::int8_t{7}), "007");       // no bit text for signed letters
  EXPECT_EQ(Txt('k', 21, 0, std::int64_t{9007199254740993}), "     9007199254740993");  // exact beyond 2^53
  EXPECT_EQ(Txt('c', 1, 0, 'Z'), "Z");
  EXPECT_EQ(Txt('x', 5, 0, 1), "");
}

TEST(TextOfTyp, RealForms) {
  EXPECT_EQ(Txt('y', 10, 52, 0.0), "");
  EXPECT_EQ(Txt('y', 10, 52, 1.5), "      1.50");
  EXPECT_EQ(Txt('y', 8, 2, -2.25), "   -2.25");
  EXPECT_EQ(Txt('y', 12, 123, 1234567.891), "1'234'567.89");
  EXPECT_EQ(Txt('q', 6, 1, 2.5f), "   2.5");
  EXPECT_EQ(Txt('y', 3, 5, 1234.5), " 1.2E+0003");  // decimals above the width: exponent form
  std::uint8_t r48[6], ext[10];
  DoubleToReal48(-12.125, r48);
  DoubleToExtended(3.75, ext);
  ShortStr s;
  TextOfTyp('r', 8, 3, s, r48);
  EXPECT_EQ(s.view(), " -12.125");
  TextOfTyp('z', 6, 2, s, ext);
  EXPECT_EQ(s.view(), "  3.75");
}

// The view's number text rounds as the exports do: an exact half away from
// zero, a double just beside it to its own side, in the fixed form and in the
// exponent form alike.
TEST(TextOfTyp, AnExactHalfGoesAwayFromZeroAsInTheExports) {
  struct Case {
    double v;
    int decimals;
    const char* text;
  } cases[] = {
      {0.125, 2, "0.13"}, {-0.125, 2, "-0.13"}, {2.5, 0, "3"}, {-2.5, 0, "-3"}, {0.5, 0, "1"},
      {9.5, 0, "10"},     {-0.5, 0, "-1"},      {1.0625, 3, "1.063"},
      {std::nextafter(0.125, 0.0), 2, "0.12"}, {std::nextafter(-0.125, 0.0), 2, "-0.12"},
      {2.675, 2, "2.67"},  // below the half as a double
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    const std::string text = Txt('y', 12, c.decimals, c.v);
    EXPECT_EQ(text, std::string(12 - std::strlen(c.text), ' ') + c.text);
    char exported[kNumberChars];
    const std::size_t n = NumberChars(reinterpret_cast<const std::uint8_t*>(&c.v), fbtDoub, c.decimals, '.', exported);
    EXPECT_EQ(std::string(exported, n), c.text) << "the exports' text";
  }
  // More decimals than the width give the exponent form, one decimal here: its
  // halves go away from zero too.
  const struct {
    double v;
    const char* text;
  } exponents[] = {{1250, " 1.3E+0003"}, {-1250, "-1.3E+0003"}, {9850, " 9.9E+0003"}, {9950, " 1.0E+0004"},
                   {0.125, " 1.3E-0001"}, {std::nextafter(1250.0, 0.0), " 1.2E+0003"}, {1234.5, " 1.2E+0003"}};
  for (const auto& e : exponents) EXPECT_EQ(Txt('y', 3, 5, e.v), e.text) << e.v;
}

TEST(TextOfTyp, ShortStringIsBoundedByWidth) {
  std::uint8_t f[6] = {200, 'a', 'b', 'c', 'd', 'e'};  // a corrupt length byte
  ShortStr s;
  TextOfTyp('s', 5, 0, s, f);
  EXPECT_EQ(s.view(), "abcde");
  f[0] = 2;
  TextOfTyp('s', 5, 0, s, f);
  EXPECT_EQ(s.view(), "ab");
}

TEST(TextOfTyp, DatesTimesAndMoments) {
  const BZDATEL d{5, 3, 2021};
  ShortStr s;
  DateText(d, 8, s);
  EXPECT_EQ(s.view(), " 5.03.21");
  DateText(d, 10, s);
  EXPECT_EQ(s.view(), " 5.03.2021");
  DateText(d, 5, s);
  EXPECT_EQ(s.view(), " 5.03");
  DateText(BZDATEL{}, 10, s);
  EXPECT_EQ(s.view(), "");
  DateText(BZDATEL{1, 1, 1999}, 8, s);
  EXPECT_EQ(s.view(), " 1.01.99");
  DateText(BZDATEL{1, 1, 2005}, 8, s);
  EXPECT_EQ(s.view(), " 1.01.05");
  EXPECT_EQ(Txt('T', 8, 0, BZTIMEL{0, 3, 5, 9}), "09:05:03");

  BZTIDAT parts{BZTIMEL{0, 0, 5, 14}, d};
  BZDATIM m = 0;
  MomParts(m, parts, 1);
  EXPECT_EQ(Txt('M', 19, 0, m), "05.03.2021 14:05:00");
  EXPECT_EQ(Txt('M', 17, 0, m), "05.03.21 14:05:00");
  EXPECT_EQ(Txt('M', 19, 0, BZDATIM{0}), "");
  // DOS forms: date in the high word; years the packed moment cannot hold still show.
  const std::uint32_t dos = (std::uint32_t{(2090 - 1980) << 9 | 7 << 5 | 4} << 16) | (13 << 11 | 30 << 5 | 10 / 2);
  EXPECT_EQ(Txt('f', 19, 0, dos), "04.07.2090 13:30:10");
  EXPECT_EQ(Txt('j', 10, 0, static_cast<std::uint16_t>(dos >> 16)), " 4.07.2090");
  EXPECT_EQ(Txt('h', 8, 0, static_cast<std::uint16_t>(dos)), "13:30:10");
}

TEST(DateOfText, Table) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t err;
    BZDATEL d;
  } cases[] = {
      {"31.04.21", true, 0, {31, 4, 2021}},     // no month lengths besides February
      {"30.02.2021", false, 3, {}},
      {"1.1.49", true, 0, {1, 1, 2049}},
      {"1.1.50", true, 0, {1, 1, 1950}},
      {" 1 . 2 . 1999 ", true, 0, {1, 2, 1999}},
      {"00.00.0000", true, 0, {}},
      {"..", true, 0, {}},
      {"0.5.2000", false, 1, {}},
      {"32.5.2000", false, 1, {}},
      {"3.13.2000", false, 2, {}},
      {"3.x5.2000", false, 1, {}},               // position of the bad character
      {"3.5.20a0", false, 3, {}},
      {"3.5", false, 1000, {}},
      {"1.1.123", true, 0, {1, 1, 123}},
      {"1.1.65535", true, 0, {1, 1, 65535}},  // the largest year the record holds
      {"1.1.65536", false, 1001, {}},
  };
  for (const Case& c : cases) {
    BZDATEL d{9, 9, 9};
    std::int32_t err = -1;
    EXPECT_EQ(DateOfText(c.text, d, err), c.ok) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
    EXPECT_EQ(d.dates(), c.d.dates()) << c.text;
  }
}

TEST(TimeAndMomentOfText, Table) {
  BZTIMEL t;
  std::int32_t err;
  EXPECT_TRUE(TimeOfText("9:05:03", t, err));
  EXPECT_EQ(t.times(), (BZTIMEL{0, 3, 5, 9}).times());
  EXPECT_TRUE(TimeOfText("23:59", t, err));
  EXPECT_EQ(t.s, 0);
  EXPECT_FALSE(TimeOfText("24:00", t, err));
  EXPECT_EQ(err, 1);
  EXPECT_FALSE(TimeOfText("1:60", t, err));
  EXPECT_EQ(err, 2);
  EXPECT_FALSE(TimeOfText("1:1:60", t, err));
  EXPECT_EQ(err, 3);
  EXPECT_EQ(t.times(), 0u);
  EXPECT_FALSE(TimeOfText("noon", t, err));
  EXPECT_EQ(err, 1000);

  BZDATIM m = 7;
  EXPECT_TRUE(MomOfText("   ", m, err));
  EXPECT_EQ(m, 0u);
  for (const char* text : {"05.03.2021 14:05:00", "05.03.2021/14:05", " 5.3.21   14:5:0 "}) {
    ASSERT_TRUE(MomOfText(text, m, err)) << text;
    BZTIDAT p;
    MomParts(m, p, 0);
    EXPECT_EQ(p.d.dates(), (BZDATEL{5, 3, 2021}).dates()) << text;
    EXPECT_EQ(p.t.times(), (BZTIMEL{0, 0, 5, 14}).times()) << text;
  }
  ASSERT_TRUE(MomOfText("05.03.2021", m, err));  // a date alone is midnight
  BZTIDAT p;
  MomParts(m, p, 0);
  EXPECT_EQ(p.t.times(), 0u);
  EXPECT_FALSE(MomOfText("05.03.1990 10:00", m, err));  // the packed form starts at 1998
  EXPECT_EQ(err, 1001);
  EXPECT_EQ(m, 0u);

  std::uint16_t dd;
  EXPECT_TRUE(DosDateOfText("4.7.2090", dd, err));
  EXPECT_EQ(dd, (2090 - 1980) << 9 | 7 << 5 | 4);
  EXPECT_FALSE(DosDateOfText("4.7.1970", dd, err));
  std::uint32_t df;
  EXPECT_TRUE(DosMomOfText("4.7.2090 13:30:10", df, err));
  EXPECT_EQ(df, (std::uint32_t{(2090 - 1980) << 9 | 7 << 5 | 4} << 16) | (13 << 11 | 30 << 5 | 5));
}

TEST(ValOfTyp, NumbersAndStrings) {
  std::int32_t l = 99;
  EXPECT_TRUE(ValOfTyp("  12 34", 'l', &l, 4));
  EXPECT_EQ(l, 12);
  std::uint16_t w = 5;
  EXPECT_TRUE(ValOfTyp("", 'w', &w, 2));
  EXPECT_EQ(w, 0);
  l = 99;
  EXPECT_FALSE(ValOfTyp("12a", 'l', &l, 4));
  EXPECT_EQ(l, 0);
  l = 99;
  EXPECT_FALSE(ValOfTyp("   ", 'l', &l, 4));
  EXPECT_EQ(l, 0);
  EXPECT_FALSE(ValOfTyp("3000000000", 'l', &l, 4));  // beyond the 32-bit reading
  std::uint8_t b = 0;
  EXPECT_TRUE(ValOfTyp("300", 'b', &b, 1));        // stored in the field's width
  EXPECT_EQ(b, 44);
  std::int64_t n = 0;
  EXPECT_TRUE(ValOfTyp("-9223372036854775808", 'n', &n, 8));
  EXPECT_EQ(n, INT64_MIN);
  double y = 1;
  EXPECT_TRUE(ValOfTyp("-1.25e2", 'y', &y, 8));
  EXPECT_EQ(y, -125.0);
  EXPECT_FALSE(ValOfTyp("inf", 'y', &y, 8));
  EXPECT_FALSE(ValOfTyp("1,5", 'y', &y, 8));
  EXPECT_EQ(y, 0.0);
  std::int64_t k = 0;
  EXPECT_TRUE(ValOfTyp("2.5", 'k', &k, 8));
  EXPECT_EQ(k, 3);
  std::uint8_t r48[6];
  EXPECT_TRUE(ValOfTyp("0.1", 'r', r48, 6));
  EXPECT_NEAR(Real48ToDouble(r48), 0.1, 1e-12);
  EXPECT_FALSE(ValOfTyp("12", 'l', &l, 2));  // the field is too small for the letter

  // A short string: trimmed, Cyrillic bytes kept, cut to the field.
  std::uint8_t s[8];
  std::memset(s, 0xEE, sizeof s);
  EXPECT_TRUE(ValOfTyp("  Щука  "_w, 's', s, sizeof s));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), std::string("Щука"_w));
  EXPECT_TRUE(ValOfTyp("abcdefghijk", 's', s, sizeof s));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), "abcdefg");

  BZDATEL d{1, 1, 2000};
  EXPECT_FALSE(ValOfTyp("30.02.2021", 'D', &d, 4));
  EXPECT_EQ(d.dates(), 0u);
}

TEST(RecordReals, AgreeWithTheMachinesExtendedAndKnownReal48Bytes) {
  // 1.0 as a 6-byte real is exponent 129 and a zero mantissa; -0.5 has exponent 128 and the sign.
  const std::uint8_t one[6] = {129, 0, 0, 0, 0, 0}, half[6] = {128, 0, 0, 0, 0, 0x80};
  EXPECT_EQ(Real48ToDouble(one), 1.0);
  EXPECT_EQ(Real48ToDouble(half), -0.5);
  for (double x : {1.0, -0.5, 3.14159265358979, 1e-30, 6.02e23, 0.0}) {
    std::uint8_t r[6];
    ASSERT_TRUE(DoubleToReal48(x, r));
    EXPECT_NEAR(Real48ToDouble(r), x, std::fabs(x) * 1e-11) << x;
  }
  std::uint8_t r[6];
  EXPECT_FALSE(DoubleToReal48(1e300, r));
  // The exponent byte holds 255 at most: 2^126 is written, 2^127 is not, nor a
  // value below it that rounds up to it.
  ASSERT_TRUE(DoubleToReal48(std::ldexp(1.0, 126), r));
  EXPECT_EQ(r[0], 255);
  EXPECT_EQ(Real48ToDouble(r), std::ldexp(1.0, 126));
  EXPECT_FALSE(DoubleToReal48(std::ldexp(1.0, 127), r));
  EXPECT_FALSE(DoubleToReal48(std::nextafter(std::ldexp(1.0, 127), 0.0), r));
#if defined(__x86_64__) || defined(__i386__)
  // The compiler's long double is the 10-byte extended format here: an oracle we did not write.
  for (double x : {1.0, -2.5, 1e-300, 123456789.125, 0.0, 1e308}) {
    std::uint8_t e[10];
    DoubleToExtended(x, e);
    long double ld = static_cast<long double>(x), back = 0;
    EXPECT_EQ(std::memcmp(e, &ld, 10), 0) << x;
    std::memcpy(&back, e, 10);
    EXPECT_EQ(ExtendedToDouble(e), static_cast<double>(back)) << x;
  }
#endif
}

}  // namespace
