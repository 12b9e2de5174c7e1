// dBASE records through the dBASE view: every field kind written into the
// dBASE record and read back, unreadable dates and logical letters, and steps
// without an index.
#include "localdata/dbu.h"

#include <limits>
#include <string>

#include "foundation/cp1251.h"
#include "testing/localdata/blktest.h"
#include "localdata/valtext.h"

namespace {

std::vector<std::string> gMess;

FIPRA Field(char typ, std::uint16_t ofset, std::uint16_t lenf, FINBAT t) {
  FIPRA f;
  f.typ = typ, f.ofset = ofset, f.lenf = lenf, f.tfbs = t;
  return f;
}

class DbaseRecords : public BlockTables {
 protected:
  void SetUp() override {
    BlockTables::SetUp();
    gMess.clear();
    SetMessK4([](const std::string& t) { gMess.push_back(t); });
    // Program record: string[10] @1, char[3] @12, date @15, DOS date @19, bool @21,
    // long @22, double @26, time @34, moment @38, moment @42 (45 bytes).
    fis_.paf = {Field('s', 1, 11, fbtStrn), Field('c', 12, 3, fbtChar),  Field('D', 15, 4, fbtDate),
                Field('j', 19, 2, fbtWord), Field('L', 21, 1, fbtBool),  Field('l', 22, 4, fbtLint),
                Field('y', 26, 8, fbtDoub), Field('T', 34, 4, fbtLint),  Field('M', 38, 4, fbtLint),
                Field('M', 42, 4, fbtDaTi)};
    fis_.qfl = static_cast<std::uint16_t>(fis_.paf.size());
    fis_.siz = 45;
    // dBASE record: mark, C10 @1, C3 @11, D @14, D @22, L @30, N6 @31, N9.2 @37, C8 @46, C14 @54,
    // C20 @68 holding value text (88 bytes).
    ASSERT_TRUE(CreateBlkSys((dir_ / "d.dbf").string(), 88, dat_, cldDBF, true, false, 1u << opelCreateTmp, 1));
    auto* v = new UbnDbuView(cldDBF);
    v->fis = &fis_;
    v->prec.resize(45);
    v->map = {{'C', 1, 10},  {'C', 11, 3},    {'D', 14, 8},  {'D', 22, 8},  {'L', 30, 1},
              {'N', 31, 6},  {'N', 37, 9, 2}, {'C', 46, 8},  {'C', 54, 14}, {'C', 68, 20}};
    v->map.back().valText = true;
    dat_.jes->stox = v;
  }
  void TearDown() override {
    CloseDbfUbn(dat_, true);
    SetMessK4(nullptr);
    BlockTables::TearDown();
  }
  std::string StoredText() {
    return std::string(reinterpret_cast<const char*>(dat_.jes->dbuf + dat_.jes->pbuf), 88);
  }
  FISA fis_;
  BDSK dat_;
};

struct Prog {
  std::uint8_t b[45] = {};
  template <class T> void Set(int ofs, T v) { std::memcpy(b + ofs - 1, &v, sizeof v); }
};

TEST_F(DbaseRecords, EveryFieldKindIsWrittenAndReadBack) {
  Prog p;
  p.b[0] = 5;
  std::memcpy(p.b + 1, "Hello", 5);
  std::memcpy(p.b + 11, "xyz", 3);
  BZDATEL d;
  d.d = 5, d.m = 3, d.j = 2021;
  p.Set(15, d);
  p.Set(19, static_cast<std::uint16_t>(((2020 - 1980) << 9) | (12 << 5) | 31));
  p.b[20] = 1;
  p.Set(22, static_cast<std::int32_t>(-4321));
  p.Set(26, 1234.5);
  BZTIMEL t;
  t.h = 13, t.m = 5, t.s = 9;
  p.Set(34, t);
  BZTIDAT parts;
  parts.d = d, parts.t = t;
  BZDATIM m = 0;
  MomParts(m, parts, 1);
  p.Set(38, m);
  p.Set(42, m);

  ASSERT_TRUE(AddBlk(dat_, p.b));
  const std::string s = StoredText();
  EXPECT_EQ(s.substr(0, 14), " Hello     xyz");
  EXPECT_EQ(s.substr(14, 16), "2021030520201231");
  EXPECT_EQ(s.substr(30, 1), "T");
  EXPECT_EQ(s.substr(31, 6).find_first_not_of(' '), 6 - std::string("-4321").size()) << s.substr(31, 6);
  EXPECT_EQ(s.substr(46, 22), "13:05:0920210305130509");
  EXPECT_EQ(s.substr(68), "5.03.2021 13:05:09  ");

  Prog back;
  ASSERT_TRUE(InpRecBlk(1, dat_, back.b));
  EXPECT_EQ(std::vector<std::uint8_t>(back.b, back.b + 45), std::vector<std::uint8_t>(p.b, p.b + 45));

  // A record marked deleted keeps its mark when the program writes it.
  dat_.jes->dbuf[dat_.jes->pbuf] = '*';
  OutRecUbn(dat_, p.b);
  EXPECT_EQ(StoredText()[0], '*');
  // An empty moment is the empty value text, read back as no moment.
  p.Set(42, BZDATIM{0});
  OutRecUbn(dat_, p.b);
  EXPECT_EQ(StoredText().substr(68), "NULL                ");
  InpRecUbn(dat_, back.b);
  EXPECT_EQ(std::vector<std::uint8_t>(back.b, back.b + 45), std::vector<std::uint8_t>(p.b, p.b + 45));
}

TEST_F(DbaseRecords, UnreadableDatesAndLettersGiveZero) {
  Prog p;
  ASSERT_TRUE(AddBlk(dat_, p.b));
  std::uint8_t* rec = dat_.jes->dbuf + dat_.jes->pbuf;
  struct Case {
    const char* date;
    char logical;
    std::uint32_t date4;
    std::uint8_t flag;
    bool message;
  } cases[] = {{"20210305", 'Y', 0x07E50305u, 1, false},
               {"2021030X", 'N', 0, 0, true},
               {"        ", '1', 0, 1, false},
               {"20210305", '?', 0x07E50305u, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    gMess.clear();
    std::memcpy(rec + 14, c.date, 8);
    rec[30] = static_cast<std::uint8_t>(c.logical);
    Prog got;
    InpRecUbn(dat_, got.b);
    BZDATEL d;
    std::memcpy(&d, got.b + 14, 4);
    EXPECT_EQ(d.j << 16 | d.m << 8 | d.d, c.date4);
    EXPECT_EQ(got.b[20], c.flag);
    ASSERT_EQ(gMess.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(gMess[0], "MoveDbu: ошибка преобразования даты из dbf"_w.view());
    }
  }
}

// A changed value its field cannot take whole leaves the field as it was and
// is noted for the save; the widest value that fits goes in, and a value that
// fits again takes the note away. Each case changes one field of record 1.
TEST_F(DbaseRecords, ValuesTheirFieldsCannotTakeLeaveTheFieldAndAreNoted) {
  auto* v = static_cast<UbnDbuView*>(dat_.jes->stox);
  v->cp1251 = true;
  Prog base;
  base.b[0] = 3;
  std::memcpy(base.b + 1, "Old", 3);
  ASSERT_TRUE(AddBlk(dat_, base.b));
  const std::string before = StoredText();
  struct Case {
    const char* what;
    void (*change)(Prog&);
    bool fits;
  } cases[] = {
      {"ten characters in C10", [](Prog& p) { p.b[0] = 10, std::memcpy(p.b + 1, "0123456789", 10); }, true},
      {"a character 1251 lacks", [](Prog& p) { p.b[0] = 1, p.b[1] = 0xB0; }, false},
      {"-99999 in N6", [](Prog& p) { p.Set(22, std::int32_t{-99999}); }, true},
      {"1234567 in N6", [](Prog& p) { p.Set(22, std::int32_t{1234567}); }, false},
      {"999999.99 in N9.2", [](Prog& p) { p.Set(26, 999999.99); }, true},
      {"1000000 in N9.2", [](Prog& p) { p.Set(26, 1000000.0); }, false},
      {"999999.996 in N9.2: its rounding is one digit wider", [](Prog& p) { p.Set(26, 999999.996); }, false},
      {"-99999.99 in N9.2", [](Prog& p) { p.Set(26, -99999.99); }, true},
      {"-999999.99 in N9.2", [](Prog& p) { p.Set(26, -999999.99); }, false},
      {"an infinity in N9.2", [](Prog& p) { p.Set(26, std::numeric_limits<double>::infinity()); }, false},
      {"a NaN in N9.2", [](Prog& p) { p.Set(26, std::numeric_limits<double>::quiet_NaN()); }, false},
      {"three characters in C3", [](Prog& p) { std::memcpy(p.b + 11, "abc", 3); }, true},
      {"logical 2", [](Prog& p) { p.b[20] = 2; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prog p;
    InpRecUbn(dat_, p.b);
    c.change(p);
    OutRecUbn(dat_, p.b);
    EXPECT_EQ(v->unfit.empty(), c.fits);
    EXPECT_EQ(StoredText() == before, !c.fits);
    Prog back;
    InpRecUbn(dat_, back.b);
    OutRecUbn(dat_, base.b);  // the old values fit again
    EXPECT_TRUE(v->unfit.empty());
    EXPECT_EQ(StoredText(), before);
    if (c.fits) {
      EXPECT_EQ(std::vector<std::uint8_t>(back.b, back.b + 45), std::vector<std::uint8_t>(p.b, p.b + 45));
    }
  }
}

// An integer goes into a number field with decimals with zeros after its
// point, as every dBASE number field is written, and reads back whole.
TEST_F(DbaseRecords, AnIntegerInAFieldWithDecimalsReadsBack) {
  auto* v = static_cast<UbnDbuView*>(dat_.jes->stox);
  v->map[5].dec = 2;  // the long at 22 in N6.2
  Prog p;
  ASSERT_TRUE(AddBlk(dat_, p.b));
  for (const std::int32_t n : {123, -12, 0}) {
    SCOPED_TRACE(n);
    p.Set(22, n);
    OutRecUbn(dat_, p.b);
    Prog back;
    InpRecUbn(dat_, back.b);
    EXPECT_EQ(std::memcmp(back.b + 21, &n, 4), 0);
    EXPECT_TRUE(v->unfit.empty());
  }
  EXPECT_EQ(StoredText().substr(31, 6), "  0.00");
  p.Set(22, std::int32_t{1234});  // "1234.00": one character more than the field
  OutRecUbn(dat_, p.b);
  EXPECT_EQ(StoredText().substr(31, 6), "  0.00");
  EXPECT_FALSE(v->unfit.empty());
}

TEST_F(DbaseRecords, StepsWithoutAnIndexFollowRecordNumbers) {
  Prog p;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(AddBlk(dat_, p.b));
  ASSERT_TRUE(SeekBlk(3, dat_));
  EXPECT_EQ(NextRecDbu(dat_), 4);
  EXPECT_EQ(PrevRecDbu(dat_), 2);
  EXPECT_EQ(MoveByUbn(dat_, 0), AtRecUbn(dat_));
  EXPECT_EQ(MoveByUbn(dat_, 3), nullptr);
  for (std::int32_t far : {INT32_MAX, INT32_MIN}) EXPECT_EQ(MoveByUbn(dat_, far), nullptr) << far;
  ExpectTagRoundTrip(FixPosUbn, TagFixPosUbn, dat_, 4);
  ClearRecUbn(dat_);
  EXPECT_EQ(StoredText(), std::string(88, ' '));
}

}  // namespace
