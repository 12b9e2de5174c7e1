// Record access over server cursors and tables, against a real turvsqld.
#include "localdata/ubina.h"

#include "foundation/cp1251.h"
#include "foundation/shortstr.h"
#include "localdata/frames.h"
#include "localdata/nyrflat.h"
#include "testing/localdata/nyrtest.h"
#include "localdata/ubn.h"

namespace {

// Opens cursors and tables through the record access routines and checks the handle's fields, the
// records read back and what the test rig saw at the server. A handle goes through open,
// parameters or seeks, reads or appends, and close, while Rig().ServerCount shows which rows
// really arrived. GOODS has keys from 1 to 3000 without gaps, so in an unfiltered select a key
// equals its position. Boxes are recorded in boxes_, where a refusal is checked by its text.
const std::string kSmall = "select ID, NAME, PRICE from SMALL order by ID";
const std::string kGoodsSel = "select ID, NAME, PRICE from GOODS order by ID";
// Flag sets are bit masks and doplNotOpen is a bit number, hence the shift.
const std::uint8_t kNotOpen = 1u << doplNotOpen;

using ServerRecords = NyrTest;

TEST_F(ServerRecords, SelectTextIsMarkedAsAViewAndItsRecordsRead) {
  struct Case {
    std::string text, sent;
  } cases[] = {{"?" + kSmall, "?" + kSmall}, {kSmall, "?" + kSmall}};
  for (const Case& c : cases) {
    BDSK dat;
    ASSERT_TRUE(SelectUbnNyr(db, c.text, dat, 0)) << c.text;
    EXPECT_EQ(Rig().OpenTexts().back(), c.sent);
    EXPECT_EQ(dat.jes->tpd, cldNyr);
    EXPECT_TRUE(InSet(dat.jes->bmsa, cnyrSelectSource));
    EXPECT_FALSE(InSet(dat.jes->bmsa, cnyrSelSrcAdd));
    EXPECT_EQ(dat.rq, 3);
    EXPECT_EQ(dat.jes->rz, kGoodsSize);
    EXPECT_EQ(IdOf(AtRecNyr(dat)), 1);  // record 1 fetched at the open
    // The universal record routines reach the cursor: last, relative, first.
    std::string rec(kGoodsSize, '\0');
    // The order matters: from record 1 the first read goes forward by 2, and the next two go back
    // by 1.
    for (std::int32_t n : {3, 2, 1}) {
      ASSERT_TRUE(InpRecBlk(n, dat, rec.data())) << n;
      EXPECT_EQ(IdOf(rec.data()), n);
      EXPECT_EQ(NameOf(rec.data()), "g" + std::to_string(n));
      EXPECT_EQ(PriceOf(rec.data()), n * 0.5);
    }
    CloseUbnNyr(dat);
    EXPECT_EQ(dat.jes, nullptr);
  }
  // An empty text is sent as "?" alone, which the service refuses.
  BDSK dat;
  EXPECT_FALSE(SelectUbnNyr(db, "", dat, 0));
  EXPECT_EQ(Rig().OpenTexts().back(), "?");
  EXPECT_EQ(dat.jes, nullptr);
  // The code lies in the BDSK itself, not in the store behind jes, so it can still be read after
  // the failed open has set jes to null.
  EXPECT_EQ(dat.crex, 341);
  const std::vector<std::string> log = LogLines("err_data.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("OpenUbnNyr: Не открыть курсор [?]. Ошибка 341"_w), std::string::npos) << log.back();
}

TEST_F(ServerRecords, FailedOpenClosesTheStoreAndReportsOnlyWhenAsked) {
  BDSK dat;
  EXPECT_FALSE(SelectUbnNyr(db, "select NOPE from SMALL", dat, 0));
  EXPECT_EQ(dat.jes, nullptr);
  EXPECT_NE(dat.crex, 0);
  BDSK quiet;
  EXPECT_FALSE(SelectUbnNyr(db, "select NOPE from SMALL", quiet, 1u << doplNoErrMess));
  EXPECT_EQ(quiet.jes, nullptr);
  // With doplNoErrMess crex stays 0 although the open failed, so such a caller has to go by the
  // result or by a null jes.
  EXPECT_EQ(quiet.crex, 0);
  // The local store enters the list of open handles before the server is asked, so a failed open
  // has to take it out again.
  EXPECT_EQ(OpenBlkCount(), 0);
}

TEST_F(ServerRecords, ParametersReloadTheCountAndKeepThePosition) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, "select ID, NAME, PRICE from GOODS where ID > ? order by ID", dat, 0));
  EXPECT_EQ(dat.rq, 0);  // no parameter yet: nothing is greater than null
  ASSERT_TRUE(SetParamsUbnNyr(dat, "2990"));
  EXPECT_EQ(dat.rq, 10);
  ASSERT_TRUE(SeekRecNyr(1, dat));
  EXPECT_EQ(IdOf(AtRecNyr(dat)), 2991);
  ASSERT_TRUE(SeekRecNyr(4, dat));
  ASSERT_TRUE(SetParamsUbnNyr(dat, "2995"));
  EXPECT_EQ(dat.rq, 5);
  // The position is kept as a number, not as a key: record 4 was ID 2994 and is ID 2999 under the
  // new parameter.
  EXPECT_EQ(dat.ntek, 4);
  // A refused parameter text: the box names the cursor but shows no value.
  EXPECT_FALSE(SetParamsUbnNyr(dat, "'ivanov','Quartz-7781,x'"));
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  const RecordingBoxes::Box box = boxes_->Boxes()[0];
  EXPECT_EQ(box.caption, "SetParamsUbnNyr");
  EXPECT_EQ(box.text.find("Quartz"), std::string::npos) << box.text;
  EXPECT_EQ(box.text.find("ivanov"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("Параметры [?,?]"_w), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("Курсор [?select ID"_w), std::string::npos) << box.text;
  CloseUbnNyr(dat);
}

TEST_F(ServerRecords, CountingSwitchedOffTakesATrialFetch) {
  struct Case {
    std::string select;
    DSOPEL flags;
    // With counting off this is no row count: the trial fetch gives 1 when it finds a record and 0
    // when the select is empty, so the 3000 rows of GOODS give 1.
    std::int32_t rq;
  } cases[] = {
      {kGoodsSel, (1u << doplNoCounter) | (1u << doplNoSeekOne), 1},
      {kGoodsSel, 1u << doplNoCounter, 1},
      {"select ID, NAME, PRICE from GOODS where ID < 0", 1u << doplNoCounter, 0},
  };
  for (const Case& c : cases) {
    BDSK dat;
    ASSERT_TRUE(SelectUbnNyr(db, c.select, dat, c.flags)) << c.select;
    EXPECT_EQ(dat.rq, c.rq) << c.select;
    EXPECT_TRUE(InSet(dat.jes->bmsa, cnyrNoCounter));
    CountUbnNyr(dat);
    EXPECT_EQ(dat.rq, c.rq) << c.select;
    CloseUbnNyr(dat);
  }
}

TEST_F(ServerRecords, FailedRelativeFetchKeepsThePosition) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, kGoodsSel, dat, 0));
  ASSERT_EQ(dat.rq, kGoodsRows);
  ASSERT_TRUE(SeekRecNyr(5, dat));
  EXPECT_FALSE(SeekRecNyr(kGoodsRows + 10, dat));
  // The next move is relative, so ntek must agree with the server's own place. From 5 a seek to 6
  // is a step of 1; had ntek gone to 3010, the step would be -3004.
  EXPECT_EQ(dat.ntek, 5);
  ASSERT_TRUE(SeekRecNyr(6, dat));  // relative again, from where the server still stands
  EXPECT_EQ(IdOf(AtRecNyr(dat)), 6);
  ASSERT_TRUE(SeekRecNyr(kGoodsRows, dat));
  EXPECT_EQ(IdOf(AtRecNyr(dat)), kGoodsRows);
  CloseUbnNyr(dat);
}

TEST_F(ServerRecords, SharedHandleIsClosedByItsLastUser) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, kSmall, dat, 0));
  const std::int32_t remote = Rig().RemoteOf(dat.jes->crux);
  ASSERT_TRUE(SelectUbnNyr(db, kSmall, dat, kNotOpen));
  // Sharing goes by neither text nor kind: a table name given with kNotOpen on an open cursor just
  // adds a user. qNotOpen counts these extra users, so 2 means three closes in all.
  ASSERT_TRUE(TempTableUbnNyr(db, "TMPG", &Rig().Goods(), kNotOpen, dat));
  EXPECT_EQ(dat.jes->qNotOpen, 2);
  for (int user = 1; user <= 2; ++user) {
    CloseUbnNyr(dat);
    ASSERT_NE(dat.jes, nullptr) << user;
    EXPECT_EQ(Rig().CursorCloses(), 0);
    EXPECT_TRUE(Rig().ServerKnowsCursor(remote));
  }
  CloseUbnNyr(dat);
  EXPECT_EQ(dat.jes, nullptr);
  EXPECT_EQ(Rig().CursorCloses(), 1);
  EXPECT_FALSE(Rig().ServerKnowsCursor(remote));
  // Sharing a handle that is not open gives nothing to share.
  EXPECT_FALSE(SelectUbnNyr(db, kSmall, dat, kNotOpen));
  EXPECT_EQ(dat.jes, nullptr);
}

TEST_F(ServerRecords, AppendToASelectHandleOnlyWhenOpenedForIt) {
  const std::string rec = GoodsRec(0, "new", 7.5);
  BDSK plain;
  ASSERT_TRUE(SelectUbnNyr(db, kSmall, plain, 0));
  EXPECT_FALSE(AddBlk(plain, rec.data()));
  EXPECT_EQ(plain.rq, 3);
  CloseUbnNyr(plain);
  EXPECT_EQ(Rig().ServerCount("select ID from SMALL"), 3);

  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, kSmall, dat, 1u << doplNyrCurAdd));
  EXPECT_TRUE(InSet(dat.jes->bmsa, cnyrSelSrcAdd));
  ASSERT_TRUE(AddBlk(dat, rec.data()));
  EXPECT_EQ(dat.rq, 4);
  EXPECT_EQ(IdOf(AtRecNyr(dat)), 4);  // a zero key went as -3: the server gave the next key
  EXPECT_EQ(NameOf(AtRecNyr(dat)), "new");
  EXPECT_EQ(Rig().ServerCount("select ID from SMALL where ID = 4 and NAME = 'new'"), 1);
  // 188 from the service counts as a saved record.
  struct Says188 : TNyrFlat {
    explicit Says188(TNyrFlat& in) : in_(in) {}
    bool SaveCursor(std::int32_t h, const void* ke, std::int32_t z, void* bo, std::int32_t zb, std::int32_t& ren,
                    std::int32_t& err, CUTYS cut) override {
      // The real save runs first and its result is then overwritten, so the row is stored although
      // the caller sees false with 188. AddNyr must then count the record and show no box.
      in_.SaveCursor(h, ke, z, bo, zb, ren, err, cut);
      err = 188;
      return false;
    }
    TNyrFlat& in_;
  } says188(Rig().Flat());
  // Says188 passes on SaveCursor alone; other calls would end in the TNyrFlat base, not in the
  // rig. So it stands in for one append and is taken out again before the next request.
  SetNyrFlat(&says188);
  EXPECT_TRUE(AddNyr(dat, GoodsRec(0, "next", 1).data()));
  SetNyrFlat(&Rig().Flat());
  EXPECT_EQ(dat.rq, 5);
  EXPECT_EQ(Rig().ServerCount("select ID from SMALL"), 5);
  EXPECT_TRUE(boxes_->Boxes().empty());
  // A save the server refuses (a key that is taken) shows the code.
  EXPECT_FALSE(AddNyr(dat, GoodsRec(1, "bad", 1).data()));
  EXPECT_EQ(dat.rq, 5);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].caption, "UBINA.AddNyr");
  EXPECT_NE(boxes_->Boxes()[0].text.find("Код "_w + std::to_string(dat.jes->crex)), std::string::npos);
  EXPECT_NE(dat.jes->crex, 0);
  CloseUbnNyr(dat);
}

TEST_F(ServerRecords, BatchedAppendsReachTheServerInBlocksOfTheBuffer) {
  struct Case {
    std::int32_t records;
    // Expected blocks, in records. With a buffer of 1000, 2500 appends make two full blocks and a
    // rest of 500; 2000 make two with no empty block after them.
    std::vector<std::int32_t> blocks;
  } cases[] = {{2500, {1000, 1000, 500}}, {2000, {1000, 1000}}, {0, {}}};
  // TMPG keeps its rows between the cases, so the keys run on: the second case starts at 2501 and
  // the third finds 4500 rows.
  std::int32_t before = 0;
  for (const Case& c : cases) {
    BDSK dat;
    ASSERT_TRUE(TempTableUbnNyr(db, "TMPG", &Rig().Goods(), 0, dat));
    EXPECT_TRUE(InSet(dat.jes->bmsa, cnyrInsertToAdd) && InSet(dat.jes->bmsa, cnyrRemoteTemp));
    const std::size_t sent = Rig().BlockSizes().size();
    ASSERT_TRUE(BatchAddNyr(dat, 0, 1000));
    for (std::int32_t i = 1; i <= c.records; ++i) {
      ASSERT_TRUE(AddBlk(dat, GoodsRec(before + i, "b" + std::to_string(i % 100), i).data())) << i;
      if (c.records == 2500 && (i == 1000 || i == 1001 || i == 2500)) {
        // A full buffer is sent by the append that finds no room, not by the one that fills it.
        // The integer division gives 0 for i = 1000, 1000 for 1001 and 2000 for 2500, whose last
        // 500 are still local.
        EXPECT_EQ(Rig().ServerCount("select ID from TMPG"), before + (i - 1) / 1000 * 1000) << i;
      }
    }
    ASSERT_TRUE(BatchAddNyr(dat, 1, 0));
    EXPECT_EQ(dat.rq, before + c.records);  // the table's rows when it was opened, and the new ones
    const std::vector<std::int32_t> all = Rig().BlockSizes();
    std::vector<std::int32_t> got(all.begin() + static_cast<std::ptrdiff_t>(sent), all.end());
    // The rig records sizes in bytes, so they are brought back to numbers of records.
    for (std::int32_t& z : got) z /= kGoodsSize;
    EXPECT_EQ(got, c.blocks) << c.records;
    before += c.records;
    EXPECT_EQ(Rig().ServerCount("select ID from TMPG"), before);
    CloseUbnNyr(dat);
  }
  // The rows read back as they were written.
  BDSK back;
  ASSERT_TRUE(SelectUbnNyr(db, "select ID, NAME, PRICE from TMPG order by ID", back, 0));
  ASSERT_EQ(back.rq, 4500);
  std::string rec(kGoodsSize, '\0');
  for (std::int32_t n : {1, 1000, 1001, 2500, 2501, 4500}) {
    ASSERT_TRUE(InpRecBlk(n, back, rec.data()));
    // Keys ran on in the second case, but names and prices started again at 1: row 2501 has i = 1
    // and the name b1, row 4500 has i = 2000 and the name b0.
    const std::int32_t i = n <= 2500 ? n : n - 2500;
    EXPECT_EQ(rec, GoodsRec(n, "b" + std::to_string(i % 100), i)) << n;
  }
  CloseUbnNyr(back);
}

TEST_F(ServerRecords, ClosingATableSendsWhatItsBatchHolds) {
  BDSK dat;
  ASSERT_TRUE(TempTableUbnNyr(db, "TMPG", &Rig().Goods(), 0, dat));
  ASSERT_TRUE(BatchAddNyr(dat, 0, 1000));
  for (std::int32_t i = 1; i <= 10; ++i) ASSERT_TRUE(AddNyr(dat, GoodsRec(i, "c", i).data()));
  // Ten records do not fill the buffer of 1000, so the server has none of them until the close.
  EXPECT_EQ(Rig().ServerCount("select ID from TMPG"), 0);
  CloseUbnNyr(dat);
  EXPECT_EQ(Rig().ServerCount("select ID from TMPG"), 10);
  // Without batching each record goes at once; the table reads by number.
  ASSERT_TRUE(TempTableUbnNyr(db, "TMPG", &Rig().Goods(), 0, dat));
  EXPECT_EQ(dat.rq, 10);
  ASSERT_TRUE(AddNyr(dat, GoodsRec(11, "d", 11).data()));
  EXPECT_EQ(Rig().ServerCount("select ID from TMPG"), 11);
  CountUbnNyr(dat);
  EXPECT_EQ(dat.rq, 11);
  std::string rec(kGoodsSize, '\0');
  ASSERT_TRUE(InpRecBlk(11, dat, rec.data()));
  EXPECT_EQ(rec, GoodsRec(11, "d", 11));
  CloseUbnNyr(dat);
}

// The general opener without a window: a cursor that is no SELECT handle.
TEST_F(ServerRecords, GeneralOpenerWithoutWindow) {
  BDSK cur;
  ASSERT_TRUE(SourceNyr(db, 1, 0, "?" + kSmall, ZeroStructInif, 0, cur, 0));
  EXPECT_EQ(cur.rq, 3);
  EXPECT_FALSE(InSet(cur.jes->bmsa, cnyrSelectSource));
  EXPECT_EQ(IdOf(AtRecNyr(cur)), 1);
  CloseUbnNyr(cur);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(ServerRecords, OpensThatCannotWorkAreRefused) {
  struct Case {
    std::uint8_t method, kind;
    std::string text;
  } cases[] = {{1, 1, "Режим GDR не поддерживается."_w}, {1, 2, "Режим DBF не поддерживается."_w},
               {1, 4, "Режим BLK не поддерживается."_w}, {1, 9, "Режим ??? не поддерживается."_w},
               {2, 0, "Способ открытия CREATE не поддерживается."_w}};
  for (const Case& c : cases) {
    BDSK dat;
    EXPECT_FALSE(SourceNyrIn(db, c.method, c.kind, "?" + kSmall, 0, ZeroStructInif, 0, dat, 0));
    EXPECT_EQ(dat.jes, nullptr);
    ASSERT_FALSE(boxes_->Boxes().empty());
    EXPECT_EQ(boxes_->Boxes().back().text, c.text + "          \r\n");
    EXPECT_EQ(boxes_->Boxes().back().caption, "SourceNyrIn");
  }
  // A table name one character longer than a short string is refused, not cut
  // to another name.
  BDSK dat;
  // The name has 4 + (kMax - 3) = kMax + 1 characters, the shortest that no longer fits.
  EXPECT_FALSE(TempTableUbnNyr(db, "TMPG" + std::string(ShortStr::kMax - 3, 'X'), &Rig().Goods(), 0, dat));
  EXPECT_EQ(dat.jes, nullptr);
  EXPECT_EQ(boxes_->Boxes().back().caption, "OpenUbnTableNyr");
  EXPECT_EQ(OpenBlkCount(), 0);
}

TEST_F(ServerRecords, KeysAndNoticesReachTheCursor) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, kGoodsSel, dat, 0));
  EXPECT_EQ(PosKeyUbn(dat, 1500), 1500);
  EXPECT_EQ(PosKeyUbn(dat, 999999), 1);  // no such key
  // A data notice for the cursor reloads its count on the owning thread.
  BDSK other;
  ASSERT_TRUE(SelectUbnNyr(db, kGoodsSel, other, 1u << doplNyrCurAdd));
  ASSERT_TRUE(AddNyr(other, GoodsRec(0, "x", 1).data()));
  // An append through another handle leaves dat at its old figure; RegenDataVoskoCur finds dat by
  // its cursor and brings it to 3001.
  EXPECT_EQ(dat.rq, kGoodsRows);
  EXPECT_TRUE(BdskList()->RegenDataVoskoCur(dat.jes->crux));
  EXPECT_EQ(dat.rq, kGoodsRows + 1);
  CloseUbnNyr(other);
  CloseUbnNyr(dat);
}

// The program's road: the record access over the database access service itself.
TEST_F(ServerRecords, ServiceOfTheProcessServesTheRecordAccess) {
  const std::int32_t h = Rig().StartService();
  ASSERT_NE(h, 0);
  SetNyrFlat(&ZuvFlat());
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(h, "select ID, NAME, PRICE from GOODS where ID > ? order by ID", dat, 0)) << dat.crex;
  ASSERT_TRUE(SetParamsUbnNyr(dat, "2000"));
  EXPECT_EQ(dat.rq, 1000);
  // Raised before each comparison, so the first record must be ID 2001; ending at 3000 shows that
  // the scan passed all 1000 records in order.
  std::int32_t expect = 2000;
  ASSERT_TRUE(BegScanUbn(dat, 99));
  while (const std::uint8_t* r = NextScanUbn(dat)) ASSERT_EQ(IdOf(r), ++expect);
  EndScanUbn(dat);
  EXPECT_EQ(expect, kGoodsRows);
  // A position counts within the filtered select: after ID > 2000, key 2500 is record 500.
  EXPECT_EQ(PosKeyUbn(dat, 2500), 500);
  CloseUbnNyr(dat);

  BDSK tmp;
  ASSERT_TRUE(TempTableUbnNyr(h, "TMPG", &Rig().Goods(), 0, tmp));
  ASSERT_TRUE(BatchAddNyr(tmp, 0, 1000));
  for (std::int32_t i = 1; i <= 1500; ++i) ASSERT_TRUE(AddNyr(tmp, GoodsRec(i, "z", i).data()));
  ASSERT_TRUE(BatchAddNyr(tmp, 1, 0));
  EXPECT_EQ(tmp.rq, 1500);
  CloseUbnNyr(tmp);
  EXPECT_EQ(Rig().ServerCount("select ID from TMPG where NAME = 'z'"), 1500);
  // Both handles were closed through the process's own service; the rig's is set back before that
  // service is freed.
  SetNyrFlat(&Rig().Flat());
  Rig().FreeService();
}

}  // namespace
