// Typed text into fields by base type: what converts, what is refused with the
// field untouched (ranges, decimal commas, stray characters), the code-page
// round trip of strings checked against Python's cp866/cp1251 codecs, and
// what counts as an empty value.
#include "toolkit/data/edconv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/dates.h"

namespace {

// Field bytes before and after, as hex, for one table row.
std::string Hex(const void* p, std::size_t n) {
  std::string s;
  char b[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", static_cast<const std::uint8_t*>(p)[i]);
    s += b;
  }
  return s;
}

struct Case {
  FINBAT fbt;
  const char* text;
  bool stored;
  const char* hex;  // the field's bytes afterwards (it starts as a5 a5 ...)
};

TEST(EdConv, NumbersDatesAndTimesConvertStrictlyAndOutOfRangeIsRefused) {
  const Case cases[] = {
      {fbtByte, "200", true, "c8"},
      {fbtByte, " 7 ", true, "07"},
      {fbtByte, "300", false, "a5"},  // never cut to its low 8 bits
      {fbtByte, "-1", false, "a5"},
      {fbtByte, "", false, "a5"},
      {fbtWord, "65535", true, "ffff"},
      {fbtWord, "65536", false, "a5a5"},
      {fbtLint, "+12", true, "0c000000"},
      {fbtLint, "-2147483648", true, "00000080"},
      {fbtLint, "2147483648", false, "a5a5a5a5"},
      {fbtLint, "1 2", false, "a5a5a5a5"},
      {fbtLint, "$10", false, "a5a5a5a5"},
      {fbtLint, "+-1", false, "a5a5a5a5"},
      {fbtInt8, "-9223372036854775808", true, "0000000000000080"},
      {fbtInt8, "9223372036854775808", false, "a5a5a5a5a5a5a5a5"},
      {fbtDoub, "1.5", true, "000000000000f83f"},
      {fbtDoub, "1,5", false, "a5a5a5a5a5a5a5a5"},
      {fbtDoub, "1e400", false, "a5a5a5a5a5a5a5a5"},
      {fbtDoub, "nan", false, "a5a5a5a5a5a5a5a5"},
      {fbtSing, "-2", true, "000000c0"},
      {fbtDate, "5 .3 .21", true, "0503e507"},
      {fbtDate, "  .  .  ", true, "00000000"},  // no date
      {fbtDate, "30.02.21", false, "a5a5a5a5"},
      {fbtTime, "9:05:03", true, "00030509"},
      {fbtTime, "25:00", false, "a5a5a5a5"},
      {fbtBool, "1", false, "a5"},  // a type that takes no text
  };
  for (const Case& c : cases) {
    std::uint8_t f[8];
    std::memset(f, 0xA5, sizeof f);
    const std::size_t n = std::strlen(c.hex) / 2;
    EXPECT_EQ(EdTextToField(c.text, {c.fbt, 0, f}), c.stored) << c.text;
    EXPECT_EQ(Hex(f, n), c.hex) << c.text;
  }
}

TEST(EdConv, ShortStringsAreStoredIn866CutToTheirCharacters) {
  char f[6];
  std::memset(f, 'x', sizeof f);
  ASSERT_TRUE(EdTextToField("Ёжик в"_w, {fbtStrn, 6, f}));
  EXPECT_EQ(static_cast<int>(f[0]), 5);
  // Python's codecs name the bytes: the word in 866.
  EXPECT_EQ(std::string(f + 1, 5), "\xf0\xa6\xa8\xaa\x20");
  EXPECT_EQ(DosToWinStr(EdFieldText({fbtStrn, 6, f}, 0, 0)), "Ёжик "_w);

  std::string big(300, 'a');
  char g[300];
  ASSERT_TRUE(EdTextToField(big, {fbtStrn, 300, g}));
  EXPECT_EQ(static_cast<std::uint8_t>(g[0]), 255);  // a short string holds 255 at most
  ASSERT_TRUE(EdTextToField("", {fbtStrn, 6, f}));
  EXPECT_EQ(f[0], 0);

  std::string l = "old";
  ASSERT_TRUE(EdTextToField("ёЁ"_w, {fbtLStr, 0, &l}));
  EXPECT_EQ(l, "\xf1\xf0");
}

TEST(EdConv, RoundTripOfEveryCyrillicLetterMatchesPythonCodecs) {
  std::string win;
  for (int c = 0xC0; c <= 0xFF; ++c) win += static_cast<char>(c);
  win += "\xa8\xb8";
  char f[80];
  ASSERT_TRUE(EdTextToField(win, {fbtStrn, 80, f}));
  const std::string dos(f + 1, static_cast<std::uint8_t>(f[0]));
  const std::string cmd = "/usr/bin/python3 -c \"import sys; sys.stdout.write(bytes(range(0xC0,0x100)).decode('cp1251')"
                          ".encode('cp866').hex() + 'f0f1')\"";
  std::string want;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) want += buf;
    ::pclose(p);
  }
  EXPECT_EQ(Hex(dos.data(), dos.size()), want);
  EXPECT_EQ(DosToWinStr(EdFieldText({fbtStrn, 80, f}, 0, 0)), win);
}

TEST(EdConv, EmptyMeansAZeroLengthOrAllZeroBytesOfTheType) {
  std::uint8_t rec[8] = {0, 0, 0, 0, 9, 9, 9, 9};
  EXPECT_TRUE(EdFieldEmpty({fbtLint, 0, rec}));  // the bytes after the value do not count
  EXPECT_FALSE(EdFieldEmpty({fbtInt8, 0, rec}));
  std::uint8_t s[4] = {0, 'a', 'b', 'c'};
  EXPECT_TRUE(EdFieldEmpty({fbtStrn, 4, s}));
  s[0] = 1;
  EXPECT_FALSE(EdFieldEmpty({fbtStrn, 4, s}));
  std::string l;
  EXPECT_TRUE(EdFieldEmpty({fbtLStr, 0, &l}));
  BZDATEL d{};
  EXPECT_TRUE(EdFieldEmpty({fbtDate, 0, &d}));
  EXPECT_EQ(EdFieldText({fbtDate, 0, &d}, 8, 0), "");
  d = {5, 3, 2021};
  EXPECT_EQ(EdFieldText({fbtDate, 0, &d}, 8, 0), "05.03.21");
}

}  // namespace
