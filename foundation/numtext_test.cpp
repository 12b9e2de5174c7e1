/*
 * Pins the exact characters that numbers are turned into, blanks, signs and zero filling included,
 * and the way back from hexadecimal text. Short groups compare a call directly; longer ones build
 * a table whose calls have all run by the time a loop compares result with wanted text. The checks
 * are EXPECT_EQ, so a wrong row is reported and the rows after it are still compared. The tests
 * share no state and can run in any order.
 */
#include "foundation/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/foundation/locale_fixture.h"

namespace {

// No test body reads the suite's parameter, so one set of wanted texts has to hold for each value
// it is run with.
class NumText : public LocaleTest {};
BRENMOOR_UNDER_LOCALES(NumText);

// A row of a table of texts, named by the call that made it.
struct Case {
  // Points at the literal made by #call, so the row has nothing to free.
  const char* call;
  std::string got, want;
};
// The # operator takes the argument as written, so a failure shows the source of the call with its
// width and mode. Commas inside the call's own parentheses do not split the argument.
#define CASE(call, want) Case{#call, call, want}

// The "0" in front depends on the first digit alone: -1 is FFFFFFFF as unsigned and gets it, while
// 255 is padded to 000000FF and does not.
TEST_P(NumText, HexForms) {
  EXPECT_EQ(ByteHex(0xAB), "AB");
  EXPECT_EQ(WordHex(0x1F2E), "1F2E");
  EXPECT_EQ(IntHexH(255), "000000FFH");
  EXPECT_EQ(IntHexH(-1), "0FFFFFFFFH");
  EXPECT_EQ(IntHexH(0x1F), "0000001FH");
  EXPECT_EQ(IntHexH(static_cast<std::int32_t>(0xFF000000u)), "0FF000000H");
  EXPECT_EQ(PtrHexH(reinterpret_cast<const void*>(std::uintptr_t{0xA0})), "00000000000000A0H");
  EXPECT_EQ(PtrHexH(reinterpret_cast<const void*>(~std::uintptr_t{0})), "0FFFFFFFFFFFFFFFFH");
  EXPECT_EQ(Hex8(0x0F), "0F");
  EXPECT_EQ(Hex16(0xBEEF), "BEEF");
  EXPECT_EQ(Hex32(0xDEADBEEF), "DEADBEEF");
  EXPECT_EQ(Hex64(0x0123456789ABCDEFull), "0123456789ABCDEF");

  // A character that is no hex digit still takes a place: "1g" is 1 shifted by four bits, 16, and
  // the "x" in "0x10" only shifts zeros. With nine digits the first is shifted out of the 32 bits.
  struct { const char* text; std::int32_t value; } hex[] = {
      {"1g", 16}, {"ff", 255}, {"FF", 255}, {"", 0}, {"7fffffff", 0x7FFFFFFF},
      {"FFFFFFFF", -1}, {"123456789", 0x23456789}, {"0x10", 16}, {"-1", 1},
  };
  // The length leaves out the terminating null, which would otherwise shift the value by one more
  // digit.
  for (const auto& c : hex) EXPECT_EQ(HexToInt(c.text, std::strlen(c.text)), c.value) << c.text;
}

TEST_P(NumText, BitStrings) {
  EXPECT_EQ(BitsStr8(5, "10"), "00000101");
  EXPECT_EQ(BitsStr16(0x8001, "X."), "X..............X");
  EXPECT_EQ(BitsStr32(0x80000000u, "10"), "1" + std::string(31, '0'));
  EXPECT_EQ(BitsStr64(~0ull, "10"), std::string(64, '1'));
}

TEST_P(NumText, FixedWidthIntegers) {
  // For 32/64-bit values, mode 193 means groups of 3 and a fill limit of 9. At width 8, 12345 is
  // aligned, grouped to "  12'345" and, as 8 is below 9, its blanks become zeros: "0012'345".
  // Filling comes last and also replaces blanks before a minus sign, hence "00-42".
  const Case cases[] = {
      // mode below width: right-aligned, or plain at mode 0; zero is empty
      CASE(IntToStrF(0, 5, 3), ""),
      CASE(IntToStrF(42, 5, 3), "   42"),
      CASE(IntToStrF(42, 3, 0), "42"),
      CASE(IntToStrF(0, 3, 0), ""),
      CASE(IntToStrF(1234567, 3, 2), "1234567"),
      // mode at or above width
      CASE(IntToStrF(0, 5, 5), "    0"),
      CASE(IntToStrF(0, 0, 0), "0"),
      CASE(IntToStrF(42, 5, 10), "00042"),
      CASE(IntToStrF(-42, 5, 10), "00-42"),
      CASE(IntToStrF(5, 3, 150), "005"),
      CASE(IntToStrF(1234567, 9, 123), "1'234'567"),
      CASE(IntToStrF(1234567, 12, 153), "   1'234'567"),
      CASE(IntToStrF(-1234567, 12, 103), "  -1'234'567"),
      CASE(Int64ToStrF(12345, 8, 193), "0012'345"),
      CASE(Int64ToStrF(1234567890123ll, 20, 193), "   1'234'567'890'123"),
      CASE(IntToStrF(-1, 8, 254), "FFFFFFFF"),
      CASE(IntToStrF(5, 8, 255), std::string(29, '0') + "101"),
      CASE(ByteToStrF(5, 2, 255), "     \x97 \x97"),
      CASE(ByteToStrF(200, 2, 255), "\x97\x97  \x97   "),
      CASE(ByteToStrF(7, 3, 5), "007"),
      CASE(ByteToStrF(7, 3, 3), "  7"),
      CASE(ByteToStrF(255, 2, 254), "FF"),
      CASE(WordToStrF(0xABCD, 4, 254), "ABCD"),
      CASE(WordToStrF(65535, 7, 8), "0065535"),
      CASE(Int64ToStrF(std::numeric_limits<std::int64_t>::min(), 0, 0), "-9223372036854775808"),
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
  // Hexadecimal and bit forms take their length from the value's type and not from the width,
  // which is 0 here.
  EXPECT_EQ(Int64ToStrF(1, 0, 254).size(), 16u);
  EXPECT_EQ(Int64ToStrF(1, 0, 255).size(), 64u);
}

// Separators use up leading blanks: ten characters with three blanks come back as ten with one.
// Digits after the point are not grouped, and a group size of 0 adds no separator.
TEST_P(NumText, GroupDigits) {
  EXPECT_EQ(GroupDigits("   1234567", 3), " 1'234'567");
  EXPECT_EQ(GroupDigits("-1234.5678", 3), "-1'234.5678");
  EXPECT_EQ(GroupDigits("+1234", 2), "+12'34");
  EXPECT_EQ(GroupDigits("ab12", 3), "  12");
  EXPECT_EQ(GroupDigits("123", 3), "123");
  EXPECT_EQ(GroupDigits("1234", 0), "1234");
}

TEST_P(NumText, Reals) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Mode 52 is two decimals with zero shown empty; 123 is two decimals in groups of three. Ten
  // decimals in a width of 6 exceed the field and select the exponent form, which keeps at least
  // one decimal. StrRealP tests for not >= 0, so NaN gets parentheses and -0.0 does not.
  const Case cases[] = {
      CASE(RealToStrF(8, 52, 0.0), ""),
      CASE(RealToStrF(8, 52, 0.004), ""),
      CASE(RealToStrF(8, 52, -0.0), ""),
      CASE(RealToStrF(8, 2, 0.0), "    0.00"),
      CASE(RealToStrF(8, 2, -0.0), "    0.00"),
      // A text that rounds to zero has no sign, so zero shows empty for it too.
      CASE(RealToStrF(8, 2, -0.001), "    0.00"),
      CASE(RealToStrF(8, 52, -0.004), ""),
      CASE(RealToStrF(4, 0, -0.4), "   0"),
      CASE(RealToStrF(4, 0, -0.5), "  -1"),
      CASE(RealToStrF(10, 2, 1234.5), "   1234.50"),
      CASE(RealToStrF(10, 52, -1234.5), "  -1234.50"),
      CASE(RealToStrF(12, 123, 1234567.891), "1'234'567.89"),
      CASE(RealToStrF(3, 0, 2.25), "  2"),
      CASE(RealToStrF(6, 10, 1.5), " 1.5E+0000"),  // a narrow field is overrun, the sign position kept
      CASE(RealToStrF(8, 10, 1.5), " 1.5E+0000"),
      // A half in the exponent form is one whose every factor of 5 is there:
      // 1030 has one of the two a half of 100 needs, 10100 two of three.
      CASE(RealToStrF(6, 10, 1030), " 1.0E+0003"),
      CASE(RealToStrF(6, 10, -1030), "-1.0E+0003"),
      CASE(RealToStrF(6, 10, 1050), " 1.1E+0003"),
      CASE(RealToStrF(6, 10, 10100), " 1.0E+0004"),
      CASE(RealToStrF(6, 10, 12500), " 1.3E+0004"),
      CASE(RealToStrF(14, 20, -12345.678), "-1.23457E+0004"),
      CASE(RealToStrF(14, 20, 12345.678), " 1.23457E+0004"),
      CASE(RealToStrF(23, 30, 1.5), " 1.50000000000000E+0000"),  // the settings' form
      CASE(RealToStrF(23, 30, -0.001), "-1.00000000000000E-0003"),
      CASE(RealToStrF(16, 40, 6.02e-23), " 6.0200000E-0023"),
      CASE(RealToStrF(19, 40, -6.02e-23), "-6.0200000000E-0023"),
      CASE(StrRealP(-1.5), "(-1.5)"),
      CASE(StrRealP(100), "100"),
      CASE(StrRealP(0), "0"),
      CASE(StrRealP(-0.0), "0"),
      CASE(StrRealP(0.5), "0.5"),
      CASE(StrRealP(0.1), "0.100000000000000006"),
      CASE(StrRealP(123456789.123456789), "123456789.123456791"),
      CASE(StrRealP(1e20), "100000000000000000000"),
      CASE(StrRealP(nan), "(Nan)"),
      CASE(StrRealD(15, 2.5), "2.5"),
      CASE(StrRealD(2, 100), "100"),
      CASE(StrRealD(0, 100), "100"),
      CASE(StrReal15(1.0 / 3), "0.333333333333333"),
      CASE(StrReal15(-0.125), "-0.125"),
      CASE(StrRealT(2, 1.5), "1.50"),
      CASE(StrRealT(3, -7), "-7.000"),
      CASE(StrRealT(25, 1.0 / 3), "0.3333333333333333150000000"),
      CASE(StrRealT(kMaxDecimals, -0.5), "-0.5" + std::string(kMaxDecimals - 1, '0')),
      CASE(StrRealT(kMaxDecimals + 1, -0.5), "-0.5" + std::string(kMaxDecimals - 1, '0')),
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
}

TEST_P(NumText, DecimalAndBooleanTexts) {
  // A negative width pads with zeros after grouping, so 1_234 at -12 gets seven plain zeros and no
  // further "_". The lowest 64-bit value is included because its magnitude does not fit the signed
  // type.
  const Case cases[] = {
      CASE(StrInt(-2147483647 - 1), "-2147483648"),
      CASE(StrInt64(1234567890123ll), "1234567890123"),
      CASE(StrInt64W(5, 42), "   42"),
      CASE(StrInt64W(-5, 42), "00042"),
      CASE(StrInt64W(-5, -42), "00-42"),
      CASE(StrInt64W(0, -7), "-7"),
      CASE(StrInt64W(2, 12345), "12345"),
      CASE(StrInt64G(0, 1234567), "1_234_567"),
      CASE(StrInt64G(0, -123456), "-123_456"),
      CASE(StrInt64G(0, 123), "123"),
      CASE(StrInt64G(0, 0), "0"),
      CASE(StrInt64G(12, 1234567), "   1_234_567"),
      CASE(StrInt64G(-12, 1234), "00000001_234"),
      CASE(StrInt64G(0, std::numeric_limits<std::int64_t>::min()), "-9_223_372_036_854_775_808"),
      CASE(StrIntP(-5), "(-5)"),
      CASE(StrIntP(5), "5"),
      CASE(StrInt64P(std::numeric_limits<std::int64_t>::min()), "(-9223372036854775808)"),
      CASE(StrBool(true), "True"),
      CASE(StrBool(false), "False"),
      CASE(StrBoolTF(true), "T"),
      CASE(StrBoolTF(false), "F"),
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
}

}  // namespace
