// Typed text into fields by base type: what converts (a real with a decimal
// point or comma), what is refused with the field untouched (ranges, commas in
// integers, stray characters), what a cleared edit stores, the code-page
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
      {fbtDoub, "1,5", true, "000000000000f83f"},  // a Russian keyboard's decimal key
      {fbtDoub, " 1,5e0 ", true, "000000000000f83f"},
      {fbtDoub, "1,5,0", false, "a5a5a5a5a5a5a5a5"},
      {fbtDoub, "1.5,0", false, "a5a5a5a5a5a5a5a5"},
      {fbtDoub, "1 500,75", false, "a5a5a5a5a5a5a5a5"},
      {fbtDoub, ",", false, "a5a5a5a5a5a5a5a5"},
      {fbtSing, "-0,25", true, "000080be"},
      {fbtLint, "7,5", false, "a5a5a5a5"},  // never 7
      {fbtLint, "7,", false, "a5a5a5a5"},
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

// A real goes to the server as the shortest text that reads back as the
// same value of its own width: a single-precision 0.1 is "0.1", not the
// double it widens to; a negative zero is 0.
// A cleared number, date or time edit stores zero, the value it then shows as
// empty; a cleared text stores an empty text; a type that takes no text stays.
TEST(EdConv, ABlankTypedTextStoresTheFieldsEmptyValue) {
  const Case cases[] = {
      {fbtByte, "", true, "00"},          {fbtLint, "  ", true, "00000000"},
      {fbtInt8, "", true, "0000000000000000"}, {fbtDoub, "", true, "0000000000000000"},
      {fbtSing, " ", true, "00000000"},   {fbtDate, "", true, "00000000"},
      {fbtTime, "", true, "00000000"},    {fbtDaTi, "", true, "00000000"},
      {fbtStrn, "", true, "00000000"},    {fbtBool, "", false, "a5"},
      {fbtDoub, "7,5", true, "0000000000001e40"}, {fbtLint, "x", false, "a5a5a5a5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fbt) + " [" + c.text + "]");
    std::uint8_t f[8];
    std::memset(f, 0xA5, sizeof f);
    EXPECT_EQ(EdTypedToField(c.text, {c.fbt, 4, f}), c.stored);
    EXPECT_EQ(Hex(f, std::strlen(c.hex) / 2), c.hex);
  }
}

TEST(EdConv, ARealsLiteralIsItsOwnShortestText) {
  const struct {
    float single;
    std::string text;
  } singles[] = {{0.1f, "0.1"}, {16777216.f, "16777216"}, {3.4028235e38f, "3.4028235e+38"}, {1e-45f, "1e-45"},
                 {-0.0f, "0"}};
  for (const auto& c : singles) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EdFieldLiteral(&c.single, fbtSing), c.text);
  }
  const double d = 0.1;
  EXPECT_EQ(EdFieldLiteral(&d, fbtDoub), "0.1");
  const double widened = 0.1f;
  EXPECT_EQ(EdFieldLiteral(&widened, fbtDoub), "0.10000000149011612");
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

// Typed text for an 866 field: what the code page lacks takes its look-alike
// or is named, never a byte that means another character there.
TEST(EdConv, TypedTextTakesLookAlikesAndNamesWhatHasNone) {
  struct FitCase {
    const char* typed;  // UTF-8
    std::size_t maxLen, caret;
    const char* text;   // UTF-8
    const char* unfit;  // UTF-8
    std::size_t caretAfter;
  };
  const FitCase cases[] = {
      {"«Здоровье» — 3 €", 0, 0, "\"Здоровье\" - 3 EUR", "", 0},
      {"„a“ ‚b‘ c’ ”", 0, 0, "\"a\" 'b' c' \"", "", 0},
      {"a–b\u00ADc\u00A0d ‹e› …", 0, 0, "a-b-c d <e> ...", "", 0},
      {"™©®±", 0, 0, "TM(C)(R)+-", "", 0},
      {"§a‰§b†", 0, 0, "ab", "§‰†", 0},
      {"Ёё№•Жж", 0, 0, "Ёё№•Жж", "", 0},
      {"", 0, 0, "", "", 0},
      {"ab€", 4, 3, "ab", "€", 2},     // EUR would pass the field's four characters
      {"ab€", 5, 3, "abEUR", "", 5},
      {"€€", 4, 0, "EUR", "€", 0},     // the first look-alike takes the room
      {"«x»", 3, 3, "\"x\"", "", 3},  // one character for one keeps any length
      {"a«b", 0, 2, "a\"b", "", 2},
      {"€x", 0, 1, "EURx", "", 3},
      {"§x", 0, 1, "x", "§", 0},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const TEdFit r = EdFitTo866(cp1251::Utf8To1251(c.typed), c.maxLen, c.caret);
    EXPECT_EQ(r.text, cp1251::Utf8To1251(c.text));
    EXPECT_EQ(r.unfit, cp1251::Utf8To1251(c.unfit));
    EXPECT_EQ(r.caret, c.caretAfter);
  }
}

// Every byte alone, against Python's codecs: a byte that stays is one whose
// character 866 has at the byte the conversion writes (the bullet excepted,
// which the system keeps as 866's small square); any other becomes ASCII or is named.
TEST(EdConv, EveryByteThatStaysIsTheSameCharacterIn866) {
  const std::string cmd =
      "/usr/bin/python3 -c \"import sys\n"
      "for b in range(256):\n"
      "  try: sys.stdout.write(bytes([b]).decode('cp1251').encode('cp866').hex())\n"
      "  except Exception: sys.stdout.write('--')\n\"";
  std::string want;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[1024];
    while (std::fgets(buf, sizeof buf, p)) want += buf;
    ::pclose(p);
  }
  ASSERT_EQ(want.size(), 512u);
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string one(1, static_cast<char>(b));
    const TEdFit r = EdFitTo866(one, 0, 0);
    if (r.text == one) {
      if (b == 0x95) continue;
      const std::string dos = WinToDosStr(one);
      EXPECT_EQ(Hex(dos.data(), 1), want.substr(static_cast<std::size_t>(b) * 2, 2));
    } else {
      EXPECT_TRUE(r.unfit == one || (r.unfit.empty() && !r.text.empty()));
      for (char c : r.text) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    }
  }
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
