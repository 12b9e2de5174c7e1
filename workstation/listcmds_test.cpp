// The supplier's settings row and the buyer deletion against turvsqld with the demo data.
#include "workstation/listcmds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "localdata/frames.h"
#include "localdata/recutil.h"
#include "foundation/cp1251.h"
#include "server/hooks.h"
#include "workstation/dblog.h"
#include "testing/workstation/wstest.h"

namespace {

// Exercises the settings read, the clearing of its record and the buyer deletion over a real
// server connection, with the database log going to a file that the cases read back. Failures are
// provoked from outside the routines: an unusable connection handle, extra rows, a trigger that
// aborts a delete, or a server reply patched by a hook. The checks then look at the error code
// together with what is left behind in the record, the log or the tables. Logging starts after the
// base fixture is up, because the log path needs its directory, and stops before that fixture is
// taken down.
class ListCmdsTest : public WsServerTest {
 protected:
  void SetUp() override {
    WsServerTest::SetUp();
    log_ = dir_ + "/db.txt";
    SetDbLog(1, log_, nullptr);
  }
  void TearDown() override {
    SetDbLog(0, "", nullptr);
    WsServerTest::TearDown();
  }
  // A log file that was never created reads as empty text, which is how a run without errors shows
  // up.
  std::string Log() {
    std::ifstream f(log_, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static std::string W(const char* utf8) { return cp1251::Utf8To1251(utf8); }
  std::string log_;
};

TEST_F(ListCmdsTest, SupplierSettingsComeWithBlobsAndTextsIn1251) {
  sSETSEL s;
  // Stale content put in beforehand shows that the read replaces a blob rather than adding to it.
  s.SETREF = "stale";
  std::int32_t err = 0;
  ASSERT_TRUE(GETSETSEL(conn_, 100, err, s)) << err;
  EXPECT_TRUE(s.ySEL && s.yGENWAY && s.yPRL && s.yFLS && s.yORD && s.yINV && !s.yTWO && s.yREF);
  EXPECT_EQ(s.pSELID, 100);
  EXPECT_EQ(s.SRCPRL, SRCFLN);
  // 0x13 is 1 + 2 + 16, so bits 0, 1 and 4 are set; SetCLT's 0x05 below is bits 0 and 2.
  EXPECT_EQ(s.SetPRL, 0x13u);
  EXPECT_EQ(s.SERNUM, 3);
  EXPECT_EQ(s.CRCFLS, 0x1234ABCD);
  EXPECT_EQ(s.SetCLT, 0x05u);
  EXPECT_EQ(s.GENWAY, "/srv/exchange/100");
  EXPECT_EQ(s.MSKFLIB, "b*.dbf");
  EXPECT_FALSE(s.SELNamTT.empty());
  // Blobs stay as the server holds them: 866 bytes.
  std::string ref = W("Отказы: r*.dbf");
  WinToDosK(ref);
  EXPECT_EQ(s.SETREF, ref);
  std::string ord = W("Заявки: ord*.dbf");
  WinToDosK(ord);
  EXPECT_EQ(s.SETORD, ord);
  EXPECT_TRUE(Log().empty());
}

TEST_F(ListCmdsTest, SettingsFailuresClearTheRecordAndAreLogged) {
  struct Case {
    std::int32_t db;
    std::int32_t seller;
    std::int32_t err;
  };
  // 300 has no settings row; two rows for one supplier are made below.
  std::int32_t e = 0;
  ASSERT_TRUE(data_.Run("insert into LISTSETSELBas (Kyy, pSELID, SRCPRL, SETUPD) values (9, 200, 0, 1)", {}, e));
  // A db of -1 stands for the fixture's connection; the 0 is passed on as it is, and for that case
  // the record's contents are not checked.
  for (const Case& c : {Case{0, 100, 9999994}, Case{-1, 300, 310007}, Case{-1, 200, 310008}}) {
    sSETSEL s;
    s.yPRL = true;
    s.GENWAY = "x";
    std::int32_t err = 0;
    EXPECT_FALSE(GETSETSEL(c.db < 0 ? conn_ : c.db, c.seller, err, s));
    EXPECT_EQ(err, c.err);
    if (c.db < 0) {
      EXPECT_FALSE(s.yPRL);
      EXPECT_TRUE(s.GENWAY.empty());
      EXPECT_EQ(s.SRCPRL, SRCFLN);
      EXPECT_EQ(s.SETUPD, suHand);
    }
    // The log grows over the three cases and the whole of it is searched, so the code in brackets
    // is what ties an entry to its case.
    EXPECT_NE(Log().find("TurvUtils`GETSETSEL       | " + W("Ошибка [") + std::to_string(c.err) + "]"),
              std::string::npos);
  }
  // A pending error is reported by the clearing itself.
  sSETSEL s;
  std::int32_t err = 5;
  // Clearing returns err == 0, so the pending 5 makes it return false although there is nothing
  // wrong with the record.
  EXPECT_FALSE(CleanSETSEL(err, s));
  EXPECT_NE(Log().find("TurvUtils`CleanSETSEL     | "), std::string::npos);
}

TEST_F(ListCmdsTest, AParameterThatCannotBeSetIsAFailure) {
  // The reply to the parameters says the server refused them.
  srv_.Hooks().Arm(TFault::Patch(rcmParamsCursor, 4, 0));
  sSETSEL s;
  std::int32_t err = 0;
  EXPECT_FALSE(GETSETSEL(conn_, 100, err, s));
  EXPECT_NE(err, 0);
  EXPECT_FALSE(s.ySEL);
  EXPECT_FALSE(boxes_->Boxes().empty()) << "the record access shows its own warning";
}

TEST_F(ListCmdsTest, ARowThatCannotBeReadIsALoggedFailure) {
  srv_.Hooks().Arm(TFault::Patch(rcmFrameCursor, 4, 0));  // the row's frame is refused
  sSETSEL s;
  std::int32_t err = 0;
  EXPECT_FALSE(GETSETSEL(conn_, 100, err, s));
  // The same code appears as 526 in the log entry checked below.
  EXPECT_EQ(err, kScanMoveFailed);
  EXPECT_FALSE(s.ySEL);
  EXPECT_TRUE(s.GENWAY.empty());
  EXPECT_NE(Log().find("TurvUtils`GETSETSEL       | " + W("Ошибка [526]")), std::string::npos);
}

TEST_F(ListCmdsTest, BuyerDeletionIsRolledBackWhenTheSecondDeleteFails) {
  std::int32_t err = 0;
  ASSERT_TRUE(data_.Run("create trigger NoBuyerDelete before delete on LISTCLTSELBas "
                        "begin select raise(abort, 'refused'); end",
                        {}, err));
  EXPECT_FALSE(DeleteClientRecord(conn_, 2, err));
  // The trigger's refusal comes from the server, so its code is shifted above 1000000, away from
  // the routines' own codes such as 200000.
  EXPECT_GT(err, 1000000);
  // The trigger guards only the buyer row, so an assignment still present shows that both deletes
  // share one transaction.
  EXPECT_EQ(Int("select count(*) from LISTCLTPRLBas where pCLTSEL = 2"), 1) << "assignments kept";
  ASSERT_TRUE(data_.Run("drop trigger NoBuyerDelete", {}, err));
  err = 0;
  EXPECT_TRUE(DeleteClientRecord(conn_, 2, err)) << err;
  EXPECT_EQ(Int("select count(*) from LISTCLTPRLBas where pCLTSEL = 2"), 0);
  EXPECT_EQ(Int("select count(*) from LISTCLTSELBas where Kyy = 2"), 0);
  EXPECT_FALSE(DeleteClientRecord(0, 2, err));
  EXPECT_EQ(err, 9999994);
}

}  // namespace
