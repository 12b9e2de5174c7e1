// Command rows for the application side against turvsqld with the demo data.
#include "workstation/aplserv.h"

#include <gtest/gtest.h>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/retryclock.h"
#include "localdata/recutil.h"
#include "server/aplside.h"
#include "server/hooks.h"
#include "workstation/listcmds.h"
#include "workstation/sqlobjs.h"
#include "testing/workstation/wstest.h"

namespace {

// Checks the parameter text, the registered record types, and the command rows sent through a live
// test server. The first two tests need no connection; the others use a fixture that registers the
// types after the server is up. Waiting is tested without real delay: FakeClock replaces the retry
// clock, counts the pauses and, when given the data store, runs the application side's commands
// inside each pause. Faults armed on the server's hooks and a database trigger make chosen steps
// fail, after which the tests look at the rows left behind.
TEST(AddCmdParam, AppendsTheUpperCasedNameAndCutsTheWhole) {
  struct Case {
    const char* before;
    std::int32_t maxLen;
    const char* name;
    const char* value;
    const char* after;
  };
  const Case cases[] = {
      {"", 255, "ordkey", "12", "ORDKEY=12;"},
      {"ORDKEY=12;", 255, "selKey", "aBc", "ORDKEY=12;SELKEY=aBc;"},
      {"A=1;", 6, "bb", "xyz", "A=1;BB"},
  };
  for (const Case& c : cases) {
    ShortStr p(c.before);
    AddCmdParam(p, c.maxLen, c.name, c.value);
    EXPECT_EQ(p.view(), c.after);
  }
}

TEST(AplServTypes, RegisteredWithTheirLayoutsCaptionsAndTheTablesCreator) {
  InitSQLObjCreators();
  InitAplServ();
  InitAplServ();  // a second user registers nothing again
  struct Case {
    const char* name;
    int size;
    const char* caption;  // UTF-8
    const char* last;
    // Offsets in the descriptor count from 1: MOM in DKLSRCMD has 1 + 4 + 4 + 17 + 17 + 256 + 1 =
    // 300 bytes before it, so it stands at 301.
    int lastAt;
  };
  const Case cases[] = {{"DKLSRCMD", 304, "Таблица для передачи команд", "MOM", 301},
                        {"DKLSRMSG", 269, "Таблица для обмена сообщениями", "MES", 14},
                        {"KLTHRLST", 50, "Список потоков прикладного сервера", "MOM", 47},
                        {"DKLSRSIG", 286, "Таблица для передачи сигналов", "PARAM", 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FISA* x = AplServType(c.name);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->siz, c.size);
    EXPECT_EQ(x->paf.back().tit, c.last);
    EXPECT_EQ(x->paf.back().ofset, c.lastAt);
    ASSERT_NE(x->kem, nullptr);
    EXPECT_EQ(x->kem->tit, "KYY");
    TObjeList* o = Structures()->GetObjek(c.name);
    // The registry holds the caption in another code page, so the expected text takes the same two
    // steps: UTF-8 to 1251, then WinToDosK.
    std::string dos = cp1251::Utf8To1251(c.caption);
    WinToDosK(dos);
    EXPECT_EQ(o->GetValue("caption"), dos);
    EXPECT_EQ(o->GetValue("unit"), "AplServ");
    EXPECT_EQ(o->GetValue("cluster"), "SYS2");
  }
  const FISA* cmd = AplServType("DKLSRCMD");
  // The + 1 turns the zero-based offsetof into the descriptor's one-based offset; this ties the
  // field table to the packed struct.
  EXPECT_EQ(cmd->paf[3].ofset, offsetof(DKLSRCMD, SRV) + 1);
  EXPECT_EQ(cmd->paf[5].ofset, offsetof(DKLSRCMD, PARAM) + 1);
  EXPECT_EQ(cmd->paf[6].ofset, offsetof(DKLSRCMD, WAIT) + 1);
  // InitAplServ ran twice, yet the creator was added once.
  ASSERT_EQ(SQLObjCreators()->Items().size(), 1u);
  const TObjCrtItem& item = SQLObjCreators()->Items()[0];
  EXPECT_EQ(item.module.view(), "APLSERV");
  // Outside the structure export nothing is declared.
  EXPECT_FALSE(item.creator(0, item.module, 0, 0));
  // One call for each InitAplServ above, which brings the user count back to 0 for the next test.
  DoneAplServ();
  DoneAplServ();
  DoneSQLObjCreators();
}

// A clock whose pauses only count, and may let the application side work.
class FakeClock : public RetryClock {
 public:
  // With a null side the pauses only move the time on, so a command is never carried out and the
  // wait must run out.
  explicit FakeClock(TSqlStore* side) : side_(side) {}
  std::int64_t NowMs() override { return now_; }
  void SleepMs(std::uint32_t ms) override {
    now_ += ms;
    ++sleeps;
    int done = 0;
    std::int32_t err = 0;
    // The work is done on the calling thread within the pause, so the next read finds its outcome
    // and the tests do not depend on timing.
    if (side_) {
      EXPECT_TRUE(RunApplicationCommands(*side_, done, err)) << err;
    }
  }
  int sleeps = 0;

 private:
  TSqlStore* side_;
  std::int64_t now_ = 0;
};

class AplServTest : public WsServerTest {
 protected:
  void SetUp() override {
    WsServerTest::SetUp();
    InitAplServ();
  }
  void TearDown() override {
    // The clock may hold a raw pointer to the fixture's data_, so it is dropped before the base
    // class tears down and does not reach the next test.
    SetRetryClock(nullptr);
    DoneAplServ();
    WsServerTest::TearDown();
  }
  std::int64_t Commands() { return Int("select count(*) from DKLSRCMDd"); }
};

TEST_F(AplServTest, ACommandWithoutWaitingLeavesItsExactRow) {
  ShortStr p;
  AddCmdParam(p, 255, "selkey", "100");
  EXPECT_EQ(SendServerCommand(conn_, "Qoz", "GETPLLIST2_AND_MORE", p, false), cmdDone);
  auto rows = Query("select SRV, TAG, PARAM, WAIT, MOM, WS from DKLSRCMDd");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].s, "Qoz");
  EXPECT_EQ(rows[0][1].s, "GETPLLIST2_AND_M") << "the name is cut to 16 characters";
  EXPECT_EQ(rows[0][2].s, "SELKEY=100;");
  // WAIT is 0 because the command was sent with wait false.
  EXPECT_EQ(rows[0][3].i, 0);
  EXPECT_EQ(rows[0][4].s.size(), 19u) << rows[0][4].s;  // 'YYYY-MM-DD HH:MM:SS'
}

TEST_F(AplServTest, AWaitedCommandIsDeletedOnceTheApplicationSideMarksIt) {
  auto clock = std::make_shared<FakeClock>(&data_);
  SetRetryClock(clock);
  EXPECT_EQ(SendServerCommand(conn_, "DUSKOCMD", "RESENDORD2", "ORDKEY=3;", true), cmdDone);
  // The first read finds the row unmarked, the one pause lets the application side mark it, and
  // the second read sees '*'.
  EXPECT_EQ(clock->sleeps, 1);
  EXPECT_EQ(Commands(), 0);
  EXPECT_EQ(Int("select STSORD from LISTHEADORDBas where Kyy = 3"), 1) << "the application side did the work";
}

TEST_F(AplServTest, AnUnmarkedCommandTimesOutAfterTwiceTheTimeoutReadsAndIsWithdrawn) {
  auto clock = std::make_shared<FakeClock>(nullptr);
  SetRetryClock(clock);
  EXPECT_EQ(PutServerCommand(conn_, "Qoz", "GETINV2", "INVKEY=1;", 4), cmdTimedOut);
  // Timeout 4 means 2 x 4 reads with a pause after each, the last included; 8 x 500 ms gives the
  // 4000 below.
  EXPECT_EQ(clock->sleeps, 8);
  EXPECT_EQ(clock->NowMs(), 4000);
  EXPECT_EQ(Commands(), 0);
}

TEST_F(AplServTest, FailedStatementsInsertNothing) {
  // The transaction's CALL fails: rolled back.
  srv_.Hooks().Arm(TFault::Patch(rcmExecuteSQL, 4, 0));
  EXPECT_EQ(PutServerCommand(conn_, "Qoz", "GETINV2", "INVKEY=1;", 0), cmdNotInserted);
  EXPECT_EQ(Commands(), 0);
  // The insert reports no row: not accepted, and no wait.
  auto clock = std::make_shared<FakeClock>(nullptr);
  SetRetryClock(clock);
  TFault f = TFault::Patch(rcmExecuteSQL, 86, 0);
  // The opening CALL is an executed statement too, so the fault has to last for two of them to
  // reach the insert. The CALL still passes, since BeginAplTransaction does not look at its row
  // count.
  f.count = 2;
  srv_.Hooks().Arm(f);
  EXPECT_EQ(PutServerCommand(conn_, "Qoz", "GETINV2", "INVKEY=1;", 5), cmdNotInserted);
  // A timeout of 5 was given, so no pause at all shows that the wait was never entered.
  EXPECT_EQ(clock->sleeps, 0);
}

TEST_F(AplServTest, DocumentCommandsWriteTheirRowAndMarkTheDocument) {
  std::int32_t err = 0;
  EXPECT_TRUE(ResendOrder(conn_, 7, err)) << err;
  EXPECT_TRUE(RereadInvoice(conn_, 2, err)) << err;
  // Sorting by KYY puts the rows in the order they were inserted, the order command first.
  auto rows = Query("select SRV, TAG, PARAM from DKLSRCMDd order by KYY");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].s + "/" + rows[0][1].s + "/" + rows[0][2].s, "DUSKOCMD/RESENDORD2/ORDKEY=7;");
  EXPECT_EQ(rows[1][0].s + "/" + rows[1][1].s + "/" + rows[1][2].s, "Qoz/GETINV2/INVKEY=2;");
  EXPECT_EQ(Int("select STSORD from LISTHEADORDBas where Kyy = 7"), 5);
  EXPECT_EQ(Int("select STSEPD from LISTHEADEPDBas where Kyy = 2"), 1);
}

TEST_F(AplServTest, DocumentCommandsFailWithTheirCodes) {
  const std::int64_t before = Int("select STSORD from LISTHEADORDBas where Kyy = 7");
  struct Case {
    // Both document commands share this signature, so one loop runs them and only the refusal code
    // differs.
    bool (*run)(std::int32_t, std::int32_t, std::int32_t&);
    std::int32_t refused;
  };
  for (const Case& c : {Case{ResendOrder, 300004}, Case{RereadInvoice, 300005}}) {
    std::int32_t err = 0;
    // Handle 0 stands for no connection and gives the same code for both commands, before anything
    // reaches the server.
    EXPECT_FALSE(c.run(0, 7, err));
    EXPECT_EQ(err, 9999994);
    err = 0;
    // Armed anew in each pass, so that each command meets the failing statement itself.
    srv_.Hooks().Arm(TFault::Patch(rcmExecuteSQL, 4, 0));
    EXPECT_FALSE(c.run(conn_, 7, err));
    EXPECT_EQ(err, c.refused);
  }
  EXPECT_EQ(Commands(), 0) << "nothing sent";
  EXPECT_EQ(Int("select STSORD from LISTHEADORDBas where Kyy = 7"), before) << "status untouched";
  // The status statement fails after the command row was committed: the row stays.
  std::int32_t err = 0;
  // The trigger refuses only updates of STSORD, so the insert of the command row goes through and
  // just the second step fails.
  ASSERT_TRUE(data_.Run("create trigger NoStatus before update of STSORD on LISTHEADORDBas "
                        "begin select raise(abort, 'refused'); end",
                        {}, err));
  EXPECT_FALSE(ResendOrder(conn_, 7, err));
  EXPECT_GT(err, 1000000);
  EXPECT_EQ(Commands(), 1);
  EXPECT_EQ(Int("select STSORD from LISTHEADORDBas where Kyy = 7"), before);
}

// The link breaks as the command's commit is answered. The read loop that
// reports the break marks the table sources under the table lock while the
// command's status step asks the server: the step fails with its code instead
// of waiting for ever, and the repaired link serves the next command.
TEST_F(AplServTest, ADocumentCommandWhoseLinkBreaksAtTheCommitFailsAndTheNextGoesThrough) {
  // Read while the link still works, to compare with the status after the break.
  const std::int64_t before = Int("select STSORD from LISTHEADORDBas where Kyy = 7");
  std::int32_t err = 0;
  srv_.Hooks().Arm(TFault::Of(rcmCommitTransaction, TFaultKind::DropBefore));
  EXPECT_FALSE(ResendOrder(conn_, 7, err));
  // Only a non-zero code is required here; which one is left open.
  EXPECT_NE(err, 0);
  EXPECT_EQ(Int("select STSORD from LISTHEADORDBas where Kyy = 7"), before) << "status untouched";
  err = 0;
  // The same conn_ is used again without a new sign-in.
  EXPECT_TRUE(ResendOrder(conn_, 7, err)) << err;
  EXPECT_EQ(Int("select STSORD from LISTHEADORDBas where Kyy = 7"), 5);
}

}  // namespace
