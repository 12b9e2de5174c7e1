#include "localdata/expconv.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/logfile.h"
#include "localdata/datafile.h"
#include "testing/localdata/exptest.h"

namespace {

class ExpConv : public ExportTest {};

TEST_F(ExpConv, CodePagesAgreeWithPythonsCodecs) {
  std::string all;
  for (int b = 128; b < 256; ++b) all += static_cast<char>(b);
  Spit(P("dos.bin"), Cp866ToWin1251(all));
  Spit(P("win.bin"), Win1251ToCp866(all));
  // Letters and signs by the published tables; shades keep their bytes, typographic
  // characters are folded, everything else is dropped.
  EXPECT_EQ(Py(R"(
import sys
d = open(sys.argv[1], 'rb').read(); w = open(sys.argv[2], 'rb').read()
shade = set(range(0xB1, 0xB7)) | set(range(0xBB, 0xBF))
exp = b''
for b in range(128, 256):
  if b in shade: exp += bytes([b]); continue
  c = bytes([b]).decode('cp866')
  if b == 0xFE: c = '\u2022'
  if b == 0xF9: continue
  try: exp += c.encode('cp1251')
  except UnicodeEncodeError: pass
print(d == exp)
fold = {0x91: b"'", 0x92: b"'", 0x93: b'"', 0x94: b'"', 0x96: b'-', 0x97: b'-', 0x8B: b'<', 0xAB: b'<',
        0x9B: b'>', 0xBB: b'>', 0x82: b',', 0xA3: b'J', 0x98: b' '}
exp = b''
for b in range(128, 256):
  if b in fold: exp += fold[b]; continue
  if b in shade: exp += bytes([b]); continue
  c = bytes([b]).decode('cp1251', errors='replace')
  if b == 0x95: exp += b'\xfe'; continue
  if b == 0xB7: exp += b'\xfa'; continue
  try: exp += c.encode('cp866')
  except UnicodeEncodeError: pass
print(w == exp)
)", P("dos.bin") + " " + P("win.bin")),
            "True\nTrue\n");
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string there = Cp866ToWin1251(one);
    if (!there.empty() && b != 0xBB) {
      EXPECT_EQ(Win1251ToCp866(there), one) << b;
    }
  }
}

TEST_F(ExpConv, ValueTexts) {
  Field("L", fbtLint);
  Field("X", fbtDoub);
  Field("B", fbtBool);
  Field("D", fbtDate);
  Field("T", fbtTime);
  Field("N", fbtInt8);
  Field("M", fbtMemo);
  Rec(), Put<std::int32_t>(0, 1234567), Put<double>(1, 2.5), Put<std::uint8_t>(2, 1), PutDate(3, 2021, 3, 5);
  BZTIMEL t;
  t.h = 9, t.m = 5, t.s = 7;
  Put(4, t), Put<std::int64_t>(5, -9007199254740993);
  struct Case { int field; const char* sep; int letters, decimals; bool ok; std::string text; };
  const Case cases[] = {
      {0, ".", 11, 0, true, "1234567"}, {1, ",", 0, 4, true, "2,5000"}, {1, ".", 23, 5, true, "2.50000"},
      {2, "", 0, 0, true, "yes"},       {3, "", 0, 0, true, "05.03.2021"}, {4, "", 0, 0, true, "09:05:07"},
      {5, ".", 20, 0, true, "-9007199254740993"}, {6, "", 0, 0, false, ""},
  };
  for (const Case& c : cases) {
    sOUTDATA out;
    out.DecimalSeparator = c.sep, out.Letters = c.letters, out.Decimal = c.decimals;
    out.yTRUE = "yes", out.yFALSE = "no";
    std::int32_t err = 7;
    std::string text = "junk";
    EXPECT_EQ(ValueToTextX(recs_[0].data(), fis_.paf[c.field], err, "", mopNone, out, text), c.ok) << c.field;
    EXPECT_EQ(text, c.text) << c.field;
    EXPECT_EQ(err, 7);
  }
  std::memset(recs_[0].data() + fis_.paf[1].ofset - 1, 0, 8);
  Put<double>(1, -0.00001);
  sOUTDATA out;
  out.Decimal = 4;
  std::int32_t err = 0;
  std::string text;
  ValueToTextX(recs_[0].data(), fis_.paf[1], err, "", mopNone, out, text);
  EXPECT_EQ(text, "0.0000");
}

// The fixed-point text of v from the C library's digits: its exact expansion
// (every digit it has), rounded by its digits at a half or above away from
// zero, as dBASE programs and spreadsheets round; or, where that text would
// hold more than 18 significant digits, the library's first 18 and zeros
// after them. No sign on a text that rounds to zero.
std::string Printf(double v, int decimals) {
  char sci[40];
  std::snprintf(sci, sizeof sci, "%.17e", v);
  const int exponent = std::atoi(std::strchr(sci, 'e') + 1);
  std::string s;
  if (exponent + 1 + decimals > 18) {
    std::string digits;
    for (const char* c = sci; *c != 'e'; ++c)
      if (*c >= '0' && *c <= '9') digits += *c;
    const int whole = exponent + 1;
    s = v < 0 ? "-" : "";
    if (whole <= 0) digits = "0" + std::string(static_cast<std::size_t>(-whole), '0') + digits;
    else digits.resize(std::max<std::size_t>(digits.size(), static_cast<std::size_t>(whole)), '0');
    const std::size_t w = whole <= 0 ? 1 : static_cast<std::size_t>(whole);
    s += digits.substr(0, w);
    if (decimals > 0) s += "." + digits.substr(w).append(static_cast<std::size_t>(decimals), '0').substr(0, static_cast<std::size_t>(decimals));
  } else {
    // A double has at most 1074 fraction digits, and one above 1e-30 at most 153.
    std::vector<char> buf(1200);
    std::snprintf(buf.data(), buf.size(), "%.*f", std::fabs(v) < 1e-30 ? 1080 : 160, v);
    s = buf.data();
    const std::size_t point = s.find('.');
    const bool up = s[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
    s.resize(point + (decimals > 0 ? 1 + static_cast<std::size_t>(decimals) : 0));
    for (std::size_t i = s.size(); up; --i) {
      if (i == 0 || s[i - 1] == '-') {
        s.insert(i, "1");
        break;
      }
      if (s[i - 1] == '.') continue;
      if (s[i - 1] != '9') {
        ++s[i - 1];
        break;
      }
      s[i - 1] = '0';
    }
  }
  if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

// Fixed-point texts against the C library's digits, over magnitudes,
// decimals, exact halves, values near a half and values too large for the
// short route.
TEST(ExpConvNumbers, FixedPointTextsMatchPrintf) {
  std::mt19937_64 gen(20261215);
  std::vector<double> values = {0.0, -0.0, 0.125, 2.675, 1.005, -1.005, 0.5, 1.5, 2.5, -2.5, 1e-320, -1e-320,
                                -0.00001, 4503599627370495.5, 4503599627370497.0, 1e20, -1e22, 123456789.123456789};
  for (int i = 0; i < 20000; ++i) {
    const double m = std::uniform_real_distribution<double>(-1, 1)(gen);
    values.push_back(m * std::pow(10.0, static_cast<int>(gen() % 26) - 9));
    values.push_back(static_cast<double>(static_cast<std::int64_t>(gen() % 2000001) - 1000000) / 8);
  }
  for (const double v : values)
    for (const int d : {0, 1, 2, 4, 5, 6, 9, 15, 16, 17}) {  // 15: the last of the quick path
      char got[kNumberChars];
      const std::string w = Printf(v, d);
      const std::size_t n = NumberChars(reinterpret_cast<const std::uint8_t*>(&v), fbtDoub, d, '.', got);
      ASSERT_EQ(std::string(got, n), w) << v << " " << d;
    }
  // The short route never writes wider than its bound, for the extremes of every type.
  struct Extreme { FINBAT t; std::vector<double> values; };
  const Extreme extremes[] = {
      {fbtByte, {0, 255}}, {fbtSint, {-128, 127}}, {fbtWord, {0, 65535}}, {fbtIntr, {-32768, 32767}},
      {fbtLint, {-2147483648.0, 2147483647}}, {fbtInt8, {-9223372036854775808.0, 1e18}},
      {fbtDoub, {-4503599627370495.0, 4503599627370495.0, -0.1, 9.99999999999}},
      {fbtSing, {-16777215.0f, 0.5f, -3.25e-3f}}};
  for (const Extreme& e : extremes)
    for (const double x : e.values)
      for (int d = 0; d <= 15; ++d) {
        std::uint8_t raw[8] = {};
        double shown = x;  // the value as stored
        std::string whole;  // an integer's every digit
        const auto put = [&](auto typed) {
          std::memcpy(raw, &typed, sizeof typed);
          shown = static_cast<double>(typed);
          whole = std::to_string(+typed);
        };
        switch (e.t) {
          case fbtByte: put(static_cast<std::uint8_t>(x)); break;
          case fbtSint: put(static_cast<std::int8_t>(x)); break;
          case fbtWord: put(static_cast<std::uint16_t>(x)); break;
          case fbtIntr: put(static_cast<std::int16_t>(x)); break;
          case fbtLint: put(static_cast<std::int32_t>(x)); break;
          case fbtInt8: put(static_cast<std::int64_t>(x)); break;
          case fbtSing: put(static_cast<float>(x / std::pow(10.0, d))); break;
          default: put(x / std::pow(10.0, d)); break;
        }
        char quick[64];
        const char* start = QuickNumberBefore(raw, e.t, d, '.', quick + sizeof quick);
        if (!start) continue;
        const auto n = static_cast<std::size_t>(quick + sizeof quick - start);
        EXPECT_LE(n, QuickNumberWidth(e.t, d)) << e.t << " " << x << " " << d;
        const bool fixed = e.t == fbtDoub || e.t == fbtSing;
        const std::string want = fixed ? Printf(shown, d) : whole + (d > 0 ? "." + std::string(d, '0') : "");
        EXPECT_EQ(std::string(start, n), want) << e.t << " " << x << " " << d;
      }

  // A separator other than the point, on the short route (two decimals) and
  // the general one (sixteen): a text that rounds to zero has no sign
  // whatever the separator.
  char got[kNumberChars];
  for (const int d : {2, 16}) {
    const double v = -1e-20;
    const std::string zeros(static_cast<std::size_t>(d), '0');
    EXPECT_EQ(std::string(got, NumberChars(reinterpret_cast<const std::uint8_t*>(&v), fbtDoub, d, ',', got)), "0," + zeros);
    EXPECT_EQ(std::string(got, NumberChars(reinterpret_cast<const std::uint8_t*>(&v), fbtDoub, d, ' ', got)), "0 " + zeros);
  }
}

// The one rule of dBASE number fields, on both routes of the text: reals
// rounded to the field's decimals, integers with zeros after the point,
// right-aligned after blanks; a value whose whole part does not fit (once
// rounded too), a non-finite one or no number at all leaves the field as it
// was and is named at the field's decimals.
TEST(ExpConvNumbers, DbaseNumberFieldsTakeValuesRoundedToTheirDecimals) {
  struct Case {
    FINBAT t;
    double v;
    int len, dec;
    const char* field;  // null: refused
    const char* text;   // what a refusal names
  } cases[] = {
      {fbtDoub, 0.1 + 0.2, 8, 2, "    0.30", ""},
      {fbtDoub, 10.0 / 3, 8, 2, "    3.33", ""},
      {fbtDoub, 2.675, 8, 2, "    2.67", ""},  // the double nearest 2.675 lies below it
      // An exact half goes away from zero; a double just beside it keeps its side.
      {fbtDoub, 0.5, 8, 0, "       1", ""},
      {fbtDoub, 2.5, 8, 0, "       3", ""},
      {fbtDoub, -2.5, 8, 0, "      -3", ""},
      {fbtDoub, 0.125, 8, 2, "    0.13", ""},
      {fbtDoub, -0.125, 8, 2, "   -0.13", ""},
      {fbtDoub, 1.25, 8, 1, "     1.3", ""},
      {fbtDoub, std::nextafter(2.5, 0.0), 8, 0, "       2", ""},
      {fbtDoub, std::nextafter(0.125, 0.0), 8, 2, "    0.12", ""},
      {fbtDoub, 4503599627370494.5, 16, 0, "4503599627370495", ""},
      {fbtDoub, 1.5, 1, 0, "2", ""},
      {fbtDoub, 9.5, 2, 0, "10", ""},  // the carry adds a digit
      {fbtDoub, 9.5, 1, 0, nullptr, "10"},
      {fbtDoub, -99.5, 4, 0, "-100", ""},
      {fbtDoub, 9.75, 5, 1, "  9.8", ""},
      {fbtDoub, 9.95, 5, 1, "  9.9", ""},  // below the half as a double
      {fbtSing, 0.5, 3, 0, "  1", ""},
      {fbtDoub, 99999.99, 8, 2, "99999.99", ""},
      {fbtDoub, 99999.996, 8, 2, nullptr, "100000.00"},
      {fbtDoub, -9999.99, 8, 2, "-9999.99", ""},
      {fbtDoub, -10000, 8, 2, nullptr, "-10000.00"},
      {fbtDoub, -0.001, 4, 2, "0.00", ""},
      {fbtDoub, 1.5, 18, 16, "1.5000000000000000", ""},  // past the short route's decimals
      {fbtDoub, 1.5, 17, 16, nullptr, "1.5000000000000000"},
      {fbtDoub, 1e300, 30, 5, nullptr, nullptr},
      {fbtDoub, std::numeric_limits<double>::infinity(), 20, 2, nullptr, "+Inf"},
      {fbtDoub, std::numeric_limits<double>::quiet_NaN(), 20, 2, nullptr, "Nan"},
      {fbtSing, 0.1, 5, 2, " 0.10", ""},
      {fbtLint, 12, 8, 2, "   12.00", ""},
      {fbtLint, -2147483648.0, 11, 0, "-2147483648", ""},
      {fbtLint, -2147483648.0, 10, 0, nullptr, "-2147483648"},
      {fbtComp, 12345, 5, 0, "12345", ""},
      {fbtComp, 123456, 5, 0, nullptr, "123456"},
      {fbtStrn, 0, 20, 0, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t) + " " + std::to_string(c.v) + " N" + std::to_string(c.len) + "." +
                 std::to_string(c.dec));
    std::uint8_t raw[8] = {};
    const auto put = [&](auto typed) { std::memcpy(raw, &typed, sizeof typed); };
    switch (c.t) {
      case fbtSing: put(static_cast<float>(c.v)); break;
      case fbtLint: put(static_cast<std::int32_t>(c.v)); break;
      case fbtComp: put(static_cast<std::int64_t>(c.v)); break;
      default: put(c.v); break;
    }
    std::string field(static_cast<std::size_t>(c.len), 'x'), text;
    const bool put_ = PutDbfNumber(raw, c.t, c.dec, reinterpret_cast<std::uint8_t*>(field.data()), field.size(), text);
    EXPECT_EQ(put_, c.field != nullptr);
    EXPECT_EQ(field, c.field ? c.field : std::string(field.size(), 'x'));
    if (!c.field && c.text) { EXPECT_EQ(text, c.text); }
  }
}

// A text goes into a character field whole, blanks after it, up to the field's
// length; one byte more leaves the field as it was.
TEST_F(ExpConv, TextsFillTheirCharacterFieldUpToItsLengthAndNoFurther) {
  const struct {
    std::string text;
    const char* field;  // nullptr: refused
  } cases[] = {{"", "   "}, {"ab", "ab "}, {"abc", "abc"}, {"abcd", nullptr}, {std::string(256, 'a'), nullptr}};
  for (const auto& c : cases) {
    std::string field(3, 'x');
    EXPECT_EQ(PutDbfText(c.text, reinterpret_cast<std::uint8_t*>(field.data()), field.size()), c.field != nullptr)
        << c.text;
    EXPECT_EQ(field, c.field ? c.field : "xxx") << c.text;
  }
}

TEST_F(ExpConv, SmallConversions) {
  std::string out;
  InvertBoolText("Да"_w, encWIN1251, encWIN1251, out);
  EXPECT_EQ(out, "F");
  InvertBoolText("нЕт"_w, encWIN1251, encWIN1251, out);
  EXPECT_EQ(out, "T");
  InvertBoolText("maybe", encWIN1251, encWIN1251, out);
  EXPECT_EQ(out, "maybe");
  EXPECT_EQ(IntPartOf("27,6"), 27);
  EXPECT_EQ(FracPartOf("27,6"), 6);
  EXPECT_EQ(FracPartOf("27"), 0);
  EXPECT_EQ(IntPartOf("13.4"), 13);
  Recode("\x80", encCP866, encWIN1251, out);
  EXPECT_EQ(out, "\xC0");
  Recode("x", encCP866, encUTF8, out);
  EXPECT_EQ(out, "[cp866] to [UTF] не реализовано"_w.view());
  out = "kept";
  Recode("x", encNone, encCP866, out);
  EXPECT_EQ(out, "kept");
  std::int32_t err = 0;
  std::string d = "05.03.2021";
  EXPECT_TRUE(ReformatDate(d, "DD.MM.YYYY", "YYYYMMDD", err));
  EXPECT_EQ(d, "20210305");
  TListFieldFormat list;
  list.AddRec({3, "fmtInt"});
  const sFieldFormat* f = nullptr;
  ASSERT_TRUE(list.SearchByName("FMTint", f));
  EXPECT_EQ(f->SerNum, 3);
  EXPECT_FALSE(list.SearchByName("fmtExt", f));
}

TEST_F(ExpConv, ProtocolLinesByMode) {
  SetLogStamp([] { return std::string("STAMP"); });
  struct Case { TEnumModeOutProt mode; const char* file; std::string want; };
  const Case cases[] = {
      {mopNone, "p.txt", ""},
      {mopServ, "p.txt", ""},
      {mopFull, "", ""},
      {mopErr, "p.txt", "STAMP: TAG                  | bad\r\n"},
      {mopFull, "p.txt", "STAMP: TAG                  | good\r\nSTAMP: TAG                  | bad\r\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(P("p.txt"));
    ExpProt p{c.mode, *c.file ? P(c.file) : "", true, 20};
    p.Line("TAG", "good", false);
    p.Line("TAG", "bad", true);
    EXPECT_EQ(Slurp(P("p.txt")), c.want) << int(c.mode);
  }
  SetLogStamp(nullptr);
}

TEST_F(ExpConv, FrontDispatchesOnTheExtension) {
  Field("ID", fbtLint);
  Rec(), Put<std::int32_t>(0, 5);
  struct Case { const char* name; std::int32_t err; const char* magic; };
  const Case cases[] = {
      {"x.DBF", 0, "\x03"}, {"x.Xlsx", 0, "PK"}, {"x.xls", 0, "PK"},
      {"x.csv", 9999996, ""}, {"x", 9999996, ""}, {"x.xlsm", 9999996, ""},
  };
  for (const Case& c : cases) {
    TDATAFILE f(mopNone, "");
    EXPECT_EQ(f.ExportToFile(Handle(), &fis_, P(c.name), true), c.err == 0) << c.name;
    EXPECT_EQ(f.Error(), c.err) << c.name;
    EXPECT_EQ(Slurp(P(c.name)).substr(0, std::strlen(c.magic)), c.magic) << c.name;
    EXPECT_EQ(FileExist(P(c.name)), c.err == 0) << c.name;
  }
}

// One LibreOffice run opens a dBASE file and two workbooks, one named ".xls".
TEST_F(ExpConv, LibreOfficeOpensTheExports) {
  Field("ID", fbtLint);
  Field("NAME", fbtStrn, 21);
  Field("X", fbtDoub);
  Rec(), Put<std::int32_t>(0, 1), PutStrn(1, "\x8F\xE0\xA8\xA2\xA5\xE2"), Put<double>(2, 2.5);
  Rec(), Put<std::int32_t>(0, 2), PutStrn(1, "AB"), Put<double>(2, -1);
  for (const char* n : {"a.dbf", "b.xlsx", "c.xls"}) {
    TDATAFILE f(mopNone, "");
    ASSERT_TRUE(f.ExportToFile(Handle(), &fis_, P(n), true)) << n;
  }
  std::filesystem::create_directory(P("csv"));
  const std::string cmd = "cd " + P("") + " && HOME=" + P("") + " soffice -env:UserInstallation=file://" +
                          P("lo") + " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " +
                          P("csv") + " a.dbf b.xlsx c.xls >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // LibreOffice reads dBASE texts in its own default code page, not by the
  // language driver; the 866 texts are checked with dbfread instead.
  const std::string a = Slurp(P("csv/a.csv"));
  EXPECT_TRUE(a.starts_with("\"ID,N,11,0\",\"NAME,C,20\",\"X,N,23,5\"\n1,")) << a;
  EXPECT_TRUE(a.ends_with(",2.50000\n2,AB,-1.00000\n")) << a;
  EXPECT_EQ(Slurp(P("csv/b.csv")), "ID,NAME,X\n2,AB,-1.0000\n1,Привет,2.5000\n");
  EXPECT_EQ(Slurp(P("csv/c.csv")), Slurp(P("csv/b.csv")));
}

}  // namespace
