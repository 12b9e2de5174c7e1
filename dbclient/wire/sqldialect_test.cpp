// SQL texts of the dialect: escapes, literals, column declarations, CREATE texts, dBASE header.
#include "dbclient/wire/sqldialect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include <iterator>
#include <random>
#include <vector>

#include "dbclient/wire/fidoma.h"
#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/syserr.h"

namespace {

// Checks the dialect's texts against tables of expected strings, and the dBASE writer by reading
// its files back from disk. The escape tests run through this helper, which returns the result as
// a value so that encoding and decoding can be nested. The table tests use EXPECT, so one bad row
// does not hide the rows after it. The file tests write into the test temp directory under names
// holding the process id and remove what they created; one of them sets a global file fault, which
// has to be cleared again.
std::string Esc(std::string_view s, std::uint8_t mode) {
  std::string r;
  SqlEscape(s, mode, r);
  return r;
}

// Rows cover the places where escapes meet: digits after a quote, a backslash after an escape, an
// escape cut off by the end, and text too short to be a literal. The last row shows that an
// unknown mode copies its input.
TEST(SqlEscape, Table) {
  struct Case {
    std::string text;
    std::uint8_t mode;
    std::string want;
  } cases[] = {
      {"a'1", sqlQuoted, "'a\\39\\49'"},
      {"a\\b", sqlQuoted, "'a\\\\b'"},
      {"a'1", sqlBare, "a\\39\\49"},
      {"''12x3", sqlBare, "\\39\\39\\49\\50x3"},
      {"'\\5", sqlBare, "\\39\\\\5"},
      {"'a\\39\\49'", sqlDecode, "a'1"},
      {"'x\\'", sqlDecode, "x\\"},
      {"'\\39\\\\'", sqlDecode, "'\\"},   // quote then backslash
      {"'\\0651'", sqlDecode, "A1"},      // three digits at most
      {"'\\300'", sqlDecode, "\\300"},    // no byte value: digits kept
      {"'\\\\\\\\'", sqlDecode, "\\\\"},
      {"x", sqlDecode, ""},
      {"as is", 7, "as is"},
  };
  for (const auto& c : cases) EXPECT_EQ(Esc(c.text, c.mode), c.want) << c.text << " mode " << int(c.mode);
}

TEST(SqlEscape, QuotedLiteralRoundTripsEveryByteString) {
  std::string all;
  // Each byte value once in ascending order. Here the quote is followed by an opening parenthesis,
  // not a digit, so this string alone does not reach the digit rule; the random strings below do.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Esc(Esc(all, sqlQuoted), sqlDecode), all);
  const std::string literal = Esc(all, sqlQuoted);
  // The search starts after the opening quote, so the first one found must be the closing one.
  EXPECT_EQ(literal.find('\'', 1), literal.size() - 1);  // no raw quote inside

  // Strings of quotes, backslashes and digits are where escapes meet.
  const char alphabet[] = "'\\0123456789a";
  // A fixed seed gives the same strings on every run, so a failure can be repeated.
  std::mt19937 rng(42);
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 11, which includes the empty string.
    std::string s(rng() % 12, ' ');
    // The subtraction leaves out the terminating zero of the array.
    for (char& c : s) c = alphabet[rng() % (sizeof alphabet - 1)];
    ASSERT_EQ(Esc(Esc(s, sqlQuoted), sqlDecode), s) << s;
  }
}

TEST(SqlValueText, Forms) {
  const unsigned char date[4] = {5, 3, 0xE5, 0x07};  // 5 March 2021
  // Serves as the empty value for several codes: no date, no moment and false.
  const unsigned char zero[8] = {};
  const unsigned char time[4] = {0, 7, 5, 9};  // 9:05:07
  // 2 January 2003 4:05:06 packed: year-1998 in bits 0-5, month 6-9, day 10-14, s 15-20, m 21-26, h 27-31.
  const std::uint32_t um = 5u | 1u << 6 | 2u << 10 | 6u << 15 | 5u << 21 | 4u << 27;
  unsigned char umb[4];
  std::memcpy(umb, &um, 4);
  const unsigned char flag = 1;
  // The leading 3 is the length byte, so the text is a'1 and its last digit must come out as \49.
  const unsigned char shortStr[] = {3, 'a', '\'', '1'};
  const char ch = '\'';
  // Its bytes from high to low are 3F F8 and six zeros, so the expected hex shows them reversed.
  const double real = 1.5;
  const std::string xql = "a = 'b'";
  struct Case {
    const void* value;
    const char* code;
    const char* want;
  } cases[] = {
      {date, "D", "'5.03.2021'"},  {date, "DP", "5.03.2021"},   {zero, "D", "'NULL'"},
      {zero, "DP", "NULL"},        {umb, "UM", "'2.01.2003 4:05:06'"}, {umb, "UMP", "2.01.2003 4:05:06"},
      {zero, "UM", "'NULL'"},      {time, "T", "'9:05:07'"},    {time, "TP", "9:05:07"},
      {&flag, "L", "TRUE"},        {zero, "L", "FALSE"},        {shortStr, "S", "'a\\39\\49'"},
      {&ch, "C", "'\\39'"},        {&real, "RD", "#000000000000F83F"},
      {&xql, "XQL", "a = 'b'"},    {zero, "d", "unknown"},
  };
  for (const auto& c : cases) {
    std::string t;
    SqlValueText(c.value, c.code, t);
    EXPECT_EQ(t, c.want) << c.code;
  }
}

// Shows that parens brackets negative numbers only, 65535 staying bare, and that noquotes drops
// the quotes but keeps the escapes. Base types without a literal form give a question mark.
TEST(SqlFieldValue, ByBaseType) {
  const std::int32_t neg = -5;
  const std::int64_t big = -9000000000LL;
  const unsigned short w = 65535;
  // One third checks the cut to 15 significant digits.
  const double d = -1.5, third = 1.0 / 3;
  const float f = 100;
  // The percent sign must pass unchanged; only the quote is escaped.
  const std::string ls = "50%'s";
  struct Case {
    const void* value;
    FINBAT t;
    bool noquotes, parens;
    const char* want;
  } cases[] = {
      {&neg, fbtLint, false, false, "-5"},   {&neg, fbtLint, false, true, "(-5)"},
      {&big, fbtInt8, false, true, "(-9000000000)"}, {&w, fbtWord, false, true, "65535"},
      {&d, fbtDoub, false, false, "-1.5"},   {&d, fbtDoub, false, true, "(-1.5)"},
      {&f, fbtSing, false, true, "100"},     {&third, fbtDoub, false, false, "0.333333333333333"},
      {&ls, fbtLStr, false, false, "'50%\\39s'"}, {&ls, fbtLStr, true, false, "50%\\39s"},
      {&neg, fbtSint, false, false, "?"},    {&neg, fbtExtd, false, false, "?"},
  };
  for (const auto& c : cases) {
    std::string t;
    SqlFieldValue(c.value, c.t, c.noquotes, c.parens, t);
    EXPECT_EQ(t, c.want) << int(c.t);
  }
}

// The default type letter C is none of D, M and T, so an fbtLint field is declared LONGINT unless
// a test passes another letter. A domain has to be attached afterwards.
FIPRA Field(std::string name, FINBAT t, std::uint16_t len, LOGBAT k = lbtNONE, char typ = 'C') {
  FIPRA f;
  f.tit = std::move(name);
  f.tfbs = t;
  f.lenf = len;
  f.logf = k;
  f.typ = typ;
  return f;
}

TEST(SqlTypeName, Declarations) {
  // The fields only point to this domain, so it has to stay alive until the loop has built the
  // last declaration.
  FIDOMA* kinds = NewDomain("KINDS", {{"1", "one"}});
  FIPRA cls = Field("KIND", fbtByte, 1, lbtCLASS);
  cls.doma = kinds;
  // The logical kind makes the difference: the same base type without lbtBITSET is expected as
  // UNKNOWN further down.
  FIPRA bits = Field("FLAGS", fbtBits, 2, lbtBITSET);
  bits.doma = kinds;
  struct Case {
    FIPRA f;
    const char* want;
  } cases[] = {
      {Field("NAME", fbtStrn, 31), "NAME STRING(30)"},
      {Field("ID", fbtLint, 4, lbtKEY, 'N'), "ID LONGINT PRIMARY KEY"},
      {Field("DT", fbtLint, 4, lbtMOMEDT, 'M'), "DT TIMESTAMP DEFAULT UPDATE_TIME"},
      {cls, "KIND CLASS KINDS"},
      {bits, "FLAGS BITSET(2) KINDS"},
      {Field("X", fbtBits, 2), "X UNKNOWN"},
      {Field("C", fbtChar, 1), "C CHAR"},
      {Field("C2", fbtChar, 3), "C2 CHAR(3)"},
      {Field("M", fbtInt8, 8, lbtMEMOF), "M MEMO"},
      {Field("B", fbtInt8, 8, lbtBLOBS), "B BLOB"},
      {Field("R", fbtInt8, 8, lbtRAD), "R INT64 REPLICAS ID"},
  };
  for (const auto& c : cases) {
    std::string t;
    SqlTypeName(c.f, t);
    EXPECT_EQ(t, c.want);
  }
  delete kinds;
}

TEST(SqlCreate, TableAndIndexTexts) {
  // Starts with a stale name to show that the call replaces it.
  std::string ts = "old", text;
  bool grouped = false;
  // The tablespace stands between two keyed items, so its position must not matter.
  SqlCreateTable("GOODS", "T_GOODS", "U=60,TS1,G=IDX", false, ts, grouped, text);
  EXPECT_EQ(text, "CREATE TABLE T_GOODS STRUCTURE GOODS TABLESPACE TS1 PCTFREE 10 PCTUSED 60 "
                  "INITPAGES 1 FREELISTS 1 GROUP-INDEX IDX");
  EXPECT_EQ(ts, "TS1");
  EXPECT_TRUE(grouped);
  // grouped is still true from the call before, so the false below proves that it is reset. Empty
  // options leave the tablespace name empty, hence the two spaces in the expected text.
  SqlCreateTable("S", "T", "", true, ts, grouped, text);
  EXPECT_EQ(text, "CREATE TEMPORARY TABLE T STRUCTURE S TABLESPACE  PCTFREE 10 PCTUSED 40 INITPAGES 1 FREELISTS 1");
  EXPECT_FALSE(grouped);

  std::string fields;
  // Must be empty here, since a name passed in would win over the S option.
  ts.clear();
  SqlCreateIndex("I1", "T", "S=IX\\F=20\\NAME,ID", "DEF", -1, ts, fields, text);
  EXPECT_EQ(text, "CREATE INDEX I1 ON T (NAME,ID) TABLESPACE IX PCTFREE 20 PCTUSED 50 INITPAGES 1 FREELISTS 1");
  EXPECT_EQ(fields, "NAME,ID");
  // Now the caller's name has to survive S=IX, and the page count 8 replaces the 1 that -1 stands
  // for.
  ts = "KEEP";
  SqlCreateIndex("I2", "T", "S=IX\\ID", "DEF", 8, ts, fields, text);
  EXPECT_EQ(text, "CREATE INDEX I2 ON T (ID) TABLESPACE KEEP PCTFREE 50 PCTUSED 50 INITPAGES 8 FREELISTS 1");
}

TEST(FisaToDbf, EmptyFileOfTwoFields) {
  FISA x;
  x.paf.push_back(Field("name", fbtStrn, 31));
  x.paf.push_back(Field("price", fbtDoub, 8));
  // FisaToDbf takes its field count from the size of paf, not from this member.
  x.qfl = 2;
  const std::string path = ::testing::TempDir() + "fisatodbf" + std::to_string(getpid()) + ".dbf";
  // Preset to a non-zero value so that the check for 0 proves the call wrote it.
  std::int32_t err = -1;
  // Four kinds of item: length with decimals, a name no field has, a name without a length, which
  // is ignored, and a length alone, which sets decimals to 0. Names are lower case on both sides
  // and must still match.
  ASSERT_TRUE(FisaToDbf(path, "price:14:2,nosuch:3,name,name:40", x, err));
  EXPECT_EQ(err, 0);
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 32 bytes of header, two descriptors of 32 and two closing bytes.
  ASSERT_EQ(b.size(), 98u);
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[8] | b[9] << 8, 97);
  // One byte for the deletion mark plus the widths the options set, 55 in all.
  EXPECT_EQ(b[10] | b[11] << 8, 1 + 40 + 14);
  // Reads up to the first zero, which works because the name is shorter than its place in the
  // descriptor.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[32])), "NAME");
  EXPECT_EQ(b[32 + 11], 'C');
  EXPECT_EQ(b[32 + 12], 1);
  EXPECT_EQ(b[32 + 16], 40);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[64])), "PRICE");
  EXPECT_EQ(b[64 + 11], 'N');
  EXPECT_EQ(b[64 + 12], 41) << "after the wider name";
  EXPECT_EQ(b[64 + 16], 14);
  EXPECT_EQ(b[64 + 17], 2);
  EXPECT_EQ(b[96], 13);
  EXPECT_EQ(b[97], 10);
  std::remove(path.c_str());

  // The folder does not exist and is not created, so the call fails at the first step and hands
  // back the code.
  EXPECT_FALSE(FisaToDbf(::testing::TempDir() + "no/such/folder/x.dbf", "", x, err));
  EXPECT_EQ(err, 3);
}

// A step of the file that fails gives the file layer's code for it: an open
// that is refused, a write that fails (a full disk), a close that reports what
// the system could not write.
TEST(FisaToDbf, AFailedStepOfTheFileGivesItsCode) {
  FISA x;
  x.paf.push_back(Field("n", fbtStrn, 2));
  x.qfl = 1;
  const std::string path = ::testing::TempDir() + "fisatodbf_fault" + std::to_string(getpid()) + ".dbf";
  const struct {
    FileOp op;
    std::uint32_t code;
  } faults[] = {{FileOp::Open, kErrAccessDenied}, {FileOp::Write, kErrDiskFull}, {FileOp::Close, 29}};
  for (const auto& f : faults) {
    SCOPED_TRACE(static_cast<int>(f.op));
    // Returns the code at the chosen step and 0, meaning no fault, at the others, so the steps
    // before it really run.
    SetFileFault([f](FileOp at) { return at == f.op ? f.code : 0u; });
    std::int32_t err = 0;
    EXPECT_FALSE(FisaToDbf(path, "", x, err));
    // Cleared before the next round, as the hook is global and would otherwise reach later file
    // calls.
    SetFileFault(nullptr);
    EXPECT_EQ(err, static_cast<std::int32_t>(f.code));
  }
  // Write and close faults strike after the file was created, so one may be left behind.
  std::remove(path.c_str());
}

// The name is the system's (1251), made UTF-8 at the system call as every file name is.
TEST(FisaToDbf, ANameIn1251IsTheFileOfThatName) {
  FISA x;
  x.paf.push_back(Field("n", fbtStrn, 2));
  x.qfl = 1;
  const std::string dir = ::testing::TempDir() + "fisatodbf" + std::to_string(getpid());
  // The folder has to exist first, since FisaToDbf creates only the file.
  std::filesystem::create_directories(dir);
  std::int32_t err = -1;
  // Also passes a backslash as the separator, which must lead to the same file as the slash used
  // below.
  ASSERT_TRUE(FisaToDbf(cp1251::Utf8To1251(dir + "\\ё.dbf"), "", x, err));
  std::error_code ec;
  // One field gives 32 + 32 + 2 bytes. With an error code argument a missing file fails the
  // comparison instead of throwing, so the folder is still removed.
  EXPECT_EQ(std::filesystem::file_size(dir + "/ё.dbf", ec), 66u);
  std::filesystem::remove_all(dir);
}

}  // namespace
