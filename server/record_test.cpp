// Record bytes in the client's layout, for every base type the server writes.
#include "server/record.h"

#include <gtest/gtest.h>

#include "testing/iconvtext.h"

namespace {

// Checks the record codec against bytes written out by hand, then against iconv. Field builds one
// field description, which the tests pass to EncodeField and DecodeField or gather into a FISA for
// MapFields, FisaFitsRecord and EncodeRecord. Hex turns the resulting bytes into text, so that a
// mismatch can be read in the failure message. The tests share no state and may run in any order.
FIPRA Field(const char* name, FINBAT t, std::uint16_t ofset, std::uint16_t lenf, char typ = 'C') {
  FIPRA f;
  f.tit = name;
  f.tfbs = t;
  f.ofset = ofset;
  f.lenf = lenf;
  f.typ = typ;
  return f;
}

std::string Hex(const std::string& s, std::size_t from, std::size_t n) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = from; i < from + n; ++i) {
    // Without the cast a byte from 0x80 up could be negative as a char, and the shift would index
    // before the digits.
    auto c = static_cast<unsigned char>(s[i]);
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

TEST(RecordTest, FieldsHaveTheirExactBytes) {
  struct Case { FIPRA f; TSqlValue v; std::string hex; };
  // Some of the bytes worked out: -2.5 is -1.25 * 2, so the six-byte real has exponent byte 129 +
  // 1 = 0x82 and a top byte of 0x20 for the fraction .25 plus 0x80 for the sign. Currency counts
  // ten-thousandths, so 1.5 is 15000 = 0x3A98.
  const Case cases[] = {
      {Field("B", fbtByte, 1, 1), TSqlValue::MakeInt(200), "C8"},
      {Field("S", fbtSint, 1, 1), TSqlValue::MakeInt(-2), "FE"},
      {Field("W", fbtWord, 1, 2), TSqlValue::MakeInt(0x1234), "34 12"},
      {Field("I", fbtIntr, 1, 2), TSqlValue::MakeInt(-2), "FE FF"},
      {Field("L", fbtLint, 1, 4), TSqlValue::MakeInt(-3), "FD FF FF FF"},
      {Field("K", fbtInt8, 1, 8), TSqlValue::MakeInt(0x0102030405060708), "08 07 06 05 04 03 02 01"},
      {Field("R", fbtReal, 1, 6), TSqlValue::MakeReal(1.0), "81 00 00 00 00 00"},
      {Field("R", fbtReal, 1, 6), TSqlValue::MakeReal(-2.5), "82 00 00 00 00 A0"},
      {Field("F", fbtSing, 1, 4), TSqlValue::MakeReal(1.5), "00 00 C0 3F"},
      {Field("D", fbtDoub, 1, 8), TSqlValue::MakeReal(-2.0), "00 00 00 00 00 00 00 C0"},
      {Field("E", fbtExtd, 1, 10), TSqlValue::MakeReal(1.0), "00 00 00 00 00 00 00 80 FF 3F"},
      {Field("Y", fbtCurr, 1, 8), TSqlValue::MakeReal(1.5), "98 3A 00 00 00 00 00 00"},
      {Field("Q", fbtBool, 1, 1), TSqlValue::MakeInt(1), "01"},
      {Field("C", fbtChar, 1, 3), TSqlValue::MakeText("ab"), "61 62 00"},
      {Field("N", fbtStrn, 1, 4), TSqlValue::MakeText("abcdef"), "03 61 62 63"},
      {Field("N", fbtStrn, 1, 4), TSqlValue::MakeText("Ж"), "01 86 00 00"},
      {Field("DT", fbtDate, 1, 4), TSqlValue::MakeText("2026-12-14"), "0E 0C EA 07"},
      {Field("DL", fbtLint, 1, 4, 'D'), TSqlValue::MakeText("2026-12-14"), "0E 0C EA 07"},
      {Field("TM", fbtTime, 1, 4), TSqlValue::MakeText("13:45:07"), "00 07 2D 0D"},
      // 2001-02-03 04:05:06: 3 | 2<<6 | 3<<10 | 6<<15 | 5<<21 | 4<<27
      {Field("MO", fbtLint, 1, 4, 'M'), TSqlValue::MakeText("2001-02-03 04:05:06"), "83 0C A3 20"},
      {Field("BL", fbtBlob, 1, 8), TSqlValue::MakeBlob("12345"), "05 00 00 00 00 00 00 00"},
      {Field("NL", fbtLint, 1, 4), TSqlValue{}, "00 00 00 00"},
  };
  for (const Case& c : cases) {
    // Filled with 0x55 rather than zeros, so a byte that EncodeField leaves unwritten shows up,
    // such as the tail of a short string.
    std::string rec(c.f.lenf, '\x55');
    EncodeField(c.f, c.v, rec);
    EXPECT_EQ(Hex(rec, 0, c.f.lenf), c.hex) << c.f.tit;
    // A blob slot holds only the length, and the zeros written for a null cannot be told from the
    // number 0, so neither can come back as it went in.
    if (c.f.tfbs == fbtBlob || c.v.kind == TSqlValue::Null) continue;
    if (c.f.tfbs == fbtStrn && c.v.s.size() > 3) continue;  // cut on the way in
    TSqlValue back = DecodeField(c.f, rec);
    if (c.v.kind == TSqlValue::Real) {
      EXPECT_DOUBLE_EQ(back.r, c.v.r) << c.f.tit;
    } else {
      EXPECT_EQ(back, c.v) << c.f.tit;
    }
  }
}

TEST(RecordTest, RecordsFollowTheStructureAndItsBounds) {
  FISA fi;
  // The fields take bytes 1-4, 5-15 and 16-17, so 17 is the smallest size that holds them.
  fi.paf = {Field("ID", fbtLint, 1, 4), Field("NAME", fbtStrn, 5, 11), Field("GONE", fbtWord, 16, 2)};
  fi.qfl = 3;
  fi.siz = 17;
  EXPECT_TRUE(FisaFitsRecord(fi));
  TFieldMap map = MapFields(fi, {"name", "Id"});
  EXPECT_EQ(map, (TFieldMap{1, 0, -1}));
  std::string rec;
  EncodeRecord(fi, map, {TSqlValue::MakeText("Ivan"), TSqlValue::MakeInt(7)}, rec);
  EXPECT_EQ(Hex(rec, 0, rec.size()), "07 00 00 00 04 49 76 61 6E 00 00 00 00 00 00 00 00");
  fi.siz = 16;  // the last field no longer fits
  EXPECT_FALSE(FisaFitsRecord(fi));
  // The size is put back first, so that only the short length can make the next check fail.
  fi.siz = 17;
  fi.paf[0].lenf = 2;  // a longint cannot live in two bytes
  EXPECT_FALSE(FisaFitsRecord(fi));
}

// Every byte of code page 866 is its own character in the store and comes
// back as itself, through the conversion and through a string field.
TEST(RecordTest, CodePage866RoundTripsEveryByte) {
  // An int counter, because an unsigned char would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    const std::string dos(1, static_cast<char>(b));
    const std::string utf8 = IconvText("CP866", "UTF-8", dos);
    EXPECT_EQ(RecTextToUtf8(dos), utf8) << b;
    EXPECT_EQ(Utf8ToRecText(utf8), dos) << b;
    const FIPRA f = Field("N", fbtStrn, 1, 2);
    // For byte 0 the field is 01 00: the length byte alone tells a one-character string from an
    // empty one.
    std::string rec = "\x01" + dos, back(2, '\0');
    EncodeField(f, DecodeField(f, rec), back);
    EXPECT_EQ(back, rec) << b;
  }
  // A character the code page lacks is no letter of it.
  EXPECT_EQ(Utf8ToRecText("\xE2\x82\xAC"), "?");  // the euro sign
}

}  // namespace
