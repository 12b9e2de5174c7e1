// The record-source writer over a real local block table: both layouts byte for
// byte for every base type, the encodings of short strings, a structure taken
// from a structure function, the writer reached through an address parameter,
// and a table whose records cannot all be read.
#include "launcher/jsonrecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/heaps.h"
#include "localdata/blktab.h"
#include "localdata/expsource.h"
#include "localdata/frames.h"
#include "localdata/ubina.h"
#include "testing/localdata/testenv.h"

namespace {

// The text of a source that reads whole.
std::string Whole(BDSK* dat, TFormatJsonTbl layout, TEncodeJsonTbl encode) {
  std::int32_t err = -1;
  std::string text = JsonRecords(dat, layout, encode, err);
  EXPECT_EQ(err, 0);
  return text;
}

class JsonRecordsTest : public RecordLayerTest {
 protected:
  void SetUp() override {
    RecordLayerTest::SetUp();
    setenv("TMPDIR", dir_.c_str(), 1);
    InitHeapJes();
    InitHeapData();
  }
  void TearDown() override {
    if (dat_.jes) CloseBlkSys(dat_, true);
    SetJsonStruFuncOf(nullptr);
    SetExportReaders({});
    DoneHeapData();
    DoneHeapJes();
    unsetenv("TMPDIR");
    RecordLayerTest::TearDown();
  }

  void Field(const std::string& name, FINBAT t, int len, char typ = 0) {
    FIPRA f;
    f.tit = name;
    f.tfbs = t;
    f.typ = typ;
    f.lenf = static_cast<std::uint16_t>(len);
    f.ofset = static_cast<std::uint16_t>(fis_.siz + 1);
    f.ordn = static_cast<std::uint16_t>(fis_.paf.size() + 1);
    fis_.siz = static_cast<std::uint16_t>(fis_.siz + len);
    fis_.paf.push_back(f);
    fis_.qfl = static_cast<std::uint16_t>(fis_.paf.size());
  }
  template <class T> void Put(std::vector<std::uint8_t>& rec, int field, T v) {
    std::memcpy(rec.data() + fis_.paf[field].ofset - 1, &v, sizeof v);
  }
  void PutStrn(std::vector<std::uint8_t>& rec, int field, const std::string& s) {
    rec[fis_.paf[field].ofset - 1] = static_cast<std::uint8_t>(s.size());
    std::memcpy(rec.data() + fis_.paf[field].ofset, s.data(), s.size());
  }
  // A memory-only block table holding the records.
  BDSK* Table(const std::vector<std::vector<std::uint8_t>>& recs, bool withStructure = true) {
    EXPECT_TRUE(CreateBlkSys("", fis_.siz, dat_, cldBLK, true, false, 1u << opelCreateTmp, 0));
    for (const auto& r : recs) EXPECT_TRUE(AddBlk(dat_, r.data()));
    if (withStructure) dat_.jes->fids = &fis_;
    return &dat_;
  }

  FISA fis_;
  BDSK dat_;
};

// Every base type the writer knows and one it does not, over three rows.
class EveryType : public JsonRecordsTest {
 protected:
  void SetUp() override {
    JsonRecordsTest::SetUp();
    Field("C", fbtChar, 1);
    Field("B", fbtByte, 1);
    Field("W", fbtWord, 2);
    Field("L", fbtLint, 4);
    Field("LD", fbtLint, 4, 'D');
    Field("LT", fbtLint, 4, 'T');
    Field("LM", fbtLint, 4, 'M');
    Field("S", fbtStrn, 11);
    Field("O", fbtBool, 1);
    Field("F", fbtSing, 4);
    Field("R", fbtDoub, 8);
    Field("I", fbtInt8, 8);
    Field("D", fbtDate, 4);
    Field("T", fbtTime, 4);
    Field("M", fbtDaTi, 4);
    Field("X", fbtExtd, 10);
    BZDATIM moment = 0;
    std::uint8_t h = 17, mi = 37, s = 5, mo = 3, d = 5;
    std::uint16_t y = 2021;
    CodeDaTi(moment, h, mi, 1, y, mo, d, s);
    const BZDATEL date{5, 3, 2021};
    const BZTIMEL time{0, 5, 7, 9};

    std::vector<std::uint8_t> r(fis_.siz, 0);
    Put(r, 0, 'A'), Put(r, 1, std::uint8_t{255}), Put(r, 2, std::uint16_t{65535});
    Put(r, 3, std::int32_t{-7}), Put(r, 4, date), Put(r, 5, time), Put(r, 6, moment);
    PutStrn(r, 7, "\x8F\xE0\"\\\t");  // "Пр" in 866, a quote, a backslash, a tab
    Put(r, 8, std::uint8_t{1}), Put(r, 9, 2.5f), Put(r, 10, -1.0 / 3), Put(r, 11, std::int64_t{-9876543210123});
    Put(r, 12, date), Put(r, 13, time), Put(r, 14, moment);
    recs_.push_back(r);
    std::vector<std::uint8_t> r2(fis_.siz, 0);
    PutStrn(r2, 7, "ab"), Put(r2, 10, 1e6);
    recs_.push_back(r2);
    recs_.emplace_back(fis_.siz, 0);
  }
  std::vector<std::vector<std::uint8_t>> recs_;
};

TEST_F(EveryType, StructLayoutByteForByte) {
  BDSK* dat = Table(recs_);
  const std::string want =
      R"({"encode":"UTF-8","struct":[{"name":"C"},{"name":"B"},{"name":"W"},{"name":"L"},{"name":"LD"},)"
      R"({"name":"LT"},{"name":"LM"},{"name":"S"},{"name":"O"},{"name":"F"},{"name":"R"},{"name":"I"},)"
      R"({"name":"D"},{"name":"T"},{"name":"M"},{"name":"X"}],"records":[)"
      R"(["65",255,65535,-7,"5.03.2021","9:07:05","5.03.2021 17:37:05","Пр\"\\ ",TRUE,2.5000,-0.3333,)"
      R"(-9876543210123,"5.03.2021","9:07:05","5.03.2021 17:37:05","fbt_Extd"],)"
      R"(["0",0,0,0,"NULL","0:00:00","NULL","ab",FALSE,0.0000,1000000.0000,0,"NULL","0:00:00","NULL","fbt_Extd"],)"
      R"(["0",0,0,0,"NULL","0:00:00","NULL","",FALSE,0.0000,0.0000,0,"NULL","0:00:00","NULL","fbt_Extd"]]})";
  EXPECT_EQ(Whole(dat, jsonftStruct, jsoncoUTF), want);
  EXPECT_EQ(Whole(dat, jsonftStruct, jsoncoUTF), want);  // a second scan gives the same text
}

TEST_F(EveryType, NumberedLayoutByteForByte) {
  recs_.resize(2);
  BDSK* dat = Table(recs_);
  const std::string want =
      R"({"1":{"C":"65","B":255,"W":65535,"L":-7,"LD":"5.03.2021","LT":"9:07:05","LM":"5.03.2021 17:37:05",)"
      R"("S":"\u041F\u0440\"\\\u0009","O":TRUE,"F":2.5000,"R":-0.3333,"I":-9876543210123,"D":"5.03.2021",)"
      R"("T":"9:07:05","M":"5.03.2021 17:37:05","X":"fbt_Extd"},)"
      R"("2":{"C":"0","B":0,"W":0,"L":0,"LD":"NULL","LT":"0:00:00","LM":"NULL","S":"ab","O":FALSE,)"
      R"("F":0.0000,"R":1000000.0000,"I":0,"D":"NULL","T":"0:00:00","M":"NULL","X":"fbt_Extd"}})";
  EXPECT_EQ(Whole(dat, jsonftFieldNamesARec, jsoncoUNI), want);
  EXPECT_EQ(Whole(dat, jsonftNIL, jsoncoUNI), "{}");
}

// A short string by encoding: 866 bytes become 1251, then the encoding's escape;
// "ascii" writes the stored bytes untouched.
TEST_F(JsonRecordsTest, ShortStringEncodings) {
  Field("S", fbtStrn, 8);
  std::vector<std::uint8_t> r(fis_.siz, 0);
  PutStrn(r, 0, "\x86\"\t");  // "Ж" in 866
  BDSK* dat = Table({r});
  const struct { TEncodeJsonTbl enc; std::string want; } cases[] = {
      {jsoncoUNI, "\"\\u0416\\\"\\u0009\""},
      {jsoncoANS, "\"" + std::string("Ж"_w) + "\\\" \""},
      {jsoncoACI, "\"\x86\"\t\""},
      {jsoncoUTF, "\"Ж\\\" \""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JsonFieldValue(fis_.paf[0], {reinterpret_cast<const char*>(r.data()), r.size()}, c.enc), c.want)
        << int(c.enc);
  // A length byte beyond the field and a record shorter than the field stay inside.
  r[0] = 200;
  EXPECT_EQ(JsonFieldValue(fis_.paf[0], {reinterpret_cast<const char*>(r.data()), r.size()}, jsoncoACI),
            std::string("\"\x86\"\t\0\0\0\0\"", 9));
  EXPECT_EQ(JsonFieldValue(fis_.paf[0], {reinterpret_cast<const char*>(r.data()), 2}, jsoncoACI),
            std::string("\"\x86\0\0\0\0\0\0\"", 9));
  (void)dat;
}

void DescribeTwo(int mode, BZSTRUPAR& par, std::vector<BZUNISTR>& fields) {
  if (mode == 0) return fields.clear();
  par.nStruct = "TWO";
  par.zStruct = 6;
  fields.resize(3);
  fields[0].usta.ofset = 1, fields[0].usta.len = 4, fields[0].usta.tfbs = fbtLint;
  fields[1].usta.ofset = 5, fields[1].usta.len = 2, fields[1].usta.tfbs = fbtWord;
}

// Without a structure of its own a handle is described by its structure function;
// without one either the text is "{}".
TEST_F(JsonRecordsTest, StructureFromStructureFunction) {
  Field("A", fbtLint, 4);
  Field("B", fbtWord, 2);
  std::vector<std::uint8_t> r(fis_.siz, 0);
  Put(r, 0, std::int32_t{12}), Put(r, 1, std::uint16_t{34});
  BDSK* dat = Table({r, r}, false);
  EXPECT_EQ(Whole(dat, jsonftStruct, jsoncoANS), "{}");
  EXPECT_EQ(Whole(nullptr, jsonftStruct, jsoncoANS), "{}");
  SetJsonStruFuncOf([](const BDSK&) -> TStruFunc { return DescribeTwo; });
  const std::string text = Whole(dat, jsonftStruct, jsoncoANS);
  EXPECT_NE(text.find(R"("records":[[12,34],[12,34]])"), std::string::npos) << text;
}

// The writer of a tree writes an address parameter as the records of that handle,
// and a scan of the record-access layer takes the place of the record reads.
TEST_F(JsonRecordsTest, AddressParameterAndScanSeam) {
  Field("A", fbtLint, 4);
  std::vector<std::uint8_t> r(fis_.siz, 0);
  Put(r, 0, std::int32_t{5});
  BDSK* dat = Table({r});
  TJsonObjeList tree("");
  tree.SValue("func", "rows");
  tree.SValueA("data", reinterpret_cast<std::uintptr_t>(dat));
  tree.FTablesFormat = jsonftFieldNamesARec;
  EXPECT_EQ(tree.AsJSON(), R"({"func":"rows","data":{"1":{"A":5}}})");

  static int begun, ended;
  static std::int32_t frameRows;
  static std::uint8_t seamRec[4] = {9, 0, 0, 0};
  begun = ended = 0;
  ExportReaders seam;
  seam.BegScan = [](BDSK&, std::int32_t n) { frameRows = n; return ++begun == 1; };
  seam.NextScan = [](BDSK&) -> std::uint8_t* { return ended || begun > 1 ? nullptr : (ended = -1, seamRec); };
  seam.EndScan = [](BDSK&) { ended = 1; };
  SetExportReaders(seam);
  EXPECT_EQ(tree.AsJSON(), R"({"func":"rows","data":{"1":{"A":9}}})");
  EXPECT_EQ(frameRows, 100);
  EXPECT_EQ(ended, 1);
  // A scan that cannot begin fails the text rather than passing for a source
  // without records, and is not ended.
  ended = 0;
  std::int32_t err = 0;
  EXPECT_EQ(JsonRecords(dat, jsonftFieldNamesARec, jsoncoANS, err), "");
  EXPECT_EQ(err, kScanMoveFailed);
  EXPECT_EQ(ended, 0);
}

// Blocks of 2 KiB hold one record of 1 KiB, so the second record comes from the
// table's spill file; when that read fails, the text fails with the scan's code
// instead of ending at the first record as if that were all, whether the records
// are read one by one or through the record access's scan.
TEST_F(JsonRecordsTest, ARecordThatCannotBeReadFailsTheText) {
  Field("A", fbtLint, 4);
  ASSERT_TRUE(CreateBlkSys("", 1024, dat_, cldBLK, true, false, 1u << opelCreateTmp, 2));
  std::vector<std::uint8_t> r(1024, 0);
  for (std::int32_t n : {1, 2}) {
    Put(r, 0, n);
    ASSERT_TRUE(AddBlk(dat_, r.data()));
  }
  dat_.jes->fids = &fis_;
  TJsonObjeList tree("");
  tree.SValueA("data", reinterpret_cast<std::uintptr_t>(&dat_));
  tree.FTablesFormat = jsonftFieldNamesARec;
  for (bool recordAccess : {false, true}) {
    SCOPED_TRACE(recordAccess);
    if (recordAccess) InstallRecordAccess();
    ASSERT_NE(AtBlk(1, dat_), nullptr);  // the first record's block in the buffer
    SetFileFault([](FileOp op) { return op == FileOp::Read ? 5u : 0u; });
    std::int32_t err = 0;
    EXPECT_EQ(JsonRecords(&dat_, jsonftFieldNamesARec, jsoncoANS, err), "");
    EXPECT_EQ(err, kScanMoveFailed);
    EXPECT_EQ(tree.AsJSON(), "");
    EXPECT_EQ(tree.FError, kScanMoveFailed);
    SetFileFault(nullptr);
    EXPECT_EQ(tree.AsJSON(), R"({"data":{"1":{"A":1},"2":{"A":2}}})");
    EXPECT_EQ(tree.FError, 0);
    RemoveRecordAccess();
  }
}

}  // namespace
