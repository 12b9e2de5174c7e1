// The database log, the application server's log files and the message ring.
#include "workstation/dblog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "dbclient/wire/protocol.h"
#include "foundation/cp1251.h"
#include "foundation/logfile.h"
#include "server/hooks.h"
#include "workstation/aplserv.h"
#include "workstation/msgring.h"
#include "testing/toolkit/data/lockprobe.h"
#include "testing/workstation/wstest.h"

namespace {

// Tests the logs from file names up to the rows of the ring table on a test server. Most file
// checks search the text that ReadFile returns; it is empty for a file that does not exist, so a
// mode that writes nothing needs no special case. The database log's settings are shared by the
// whole process, so the tests that set them switch back to mode 0 before their local AplLogState
// goes.
std::string ReadFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(AplLog, FileNamesCountPartsAndRestartOnANewDay) {
  AplLogState log;
  log.prefix = "apl";
  BZDATEL d;
  d.d = 5;
  d.m = 3;
  d.j = 2021;
  EXPECT_EQ(AplLogFileNameOn(log, d).view(), "apl20210305_01.txt");
  // The call above stored 5 March as the log's day, so this part survives the next call and falls
  // back to 1 only when the day becomes 6.
  log.part = 3;
  EXPECT_EQ(AplLogFileNameOn(log, d).view(), "apl20210305_03.txt");
  d.d = 6;
  EXPECT_EQ(AplLogFileNameOn(log, d).view(), "apl20210306_01.txt");
}

TEST(AplLog, LinesCarryTheThreadAndMoveToTheNextPartPastTheLimit) {
  const std::string dir = "/tmp/ws1_apl_" + std::to_string(getpid()) + "/";
  std::filesystem::create_directories(dir);
  AplLogState log;
  log.prefix = dir + "apl";
  // With a five-digit thread id, "[12345] first" counts 13 + 24 = 37, which stays within 40. The
  // second line adds 45 + 24 = 69, and the total of 106 moves the log to part 2.
  log.limit = 40;
  AplLogLine(log, "first");
  // Kept now, while the log is still on part 1; the same call after the second line names part 2.
  const std::string first = std::string(AplLogFileName(log).view());
  EXPECT_NE(ReadFile(first).find("[" + std::to_string(gettid()) + "] first"), std::string::npos);
  AplLogLine(log, "second, long enough to pass the limit");
  EXPECT_EQ(log.part, 2);
  AplLogLine(log, "third");
  EXPECT_NE(ReadFile(std::string(AplLogFileName(log).view())).find("] third"), std::string::npos);
  EXPECT_EQ(ReadFile(first).find("third"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(DbLog, ModesChooseTheLinesAndTheirPlace) {
  const std::string dir = "/tmp/ws1_dblog_" + std::to_string(getpid()) + "/";
  std::filesystem::create_directories(dir);
  AplLogState apl;
  apl.prefix = dir + "apl";
  apl.limit = 1 << 20;
  struct Case {
    std::uint8_t mode;
    // The two levels are looked for in the plain file, toApl in the application server's log.
    bool level0, level1, toApl;
  };
  // Mode 3 has to come last: all rounds share one apl log, and its line would still be found there
  // in a later round.
  for (const Case& c : {Case{0, false, false, false}, Case{1, true, true, false}, Case{2, false, true, false},
                        Case{3, false, false, true}}) {
    SCOPED_TRACE(int(c.mode));
    const std::string file = dir + "db" + std::to_string(c.mode) + ".txt";
    SetDbLog(c.mode, file, &apl);
    WriteDbLog("zero", 0, "here");
    WriteDbLog("one", 1, "here");
    const std::string text = ReadFile(file);
    // "here" has 4 characters and gets 21 spaces to reach 25, then " | " follows.
    EXPECT_EQ(text.find("here                      | zero") != std::string::npos, c.level0);
    EXPECT_EQ(text.find("here                      | one") != std::string::npos, c.level1);
    EXPECT_EQ(ReadFile(std::string(AplLogFileName(apl).view())).find("| one") != std::string::npos, c.toApl);
  }
  SetDbLog(0, "", nullptr);
  std::filesystem::remove_all(dir);
}

class MessageRingTest : public WsServerTest {
 protected:
  void SetUp() override {
    WsServerTest::SetUp();
    InitAplServ();
  }
  // Undone in the reverse order of SetUp, while the base fixture is still up.
  void TearDown() override {
    DoneAplServ();
    WsServerTest::TearDown();
  }
  // The ring of n rows on the test's connection, rebuilt blank.
  void MakeRing(std::int32_t n) {
    ring_.db = &conn_;
    ring_.n = n;
    ring_.enabled = RebuildMessageRing(conn_, n);
    // A fatal failure leaves only this helper, so the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(ring_.enabled);
  }

  MessageRingState ring_;
};

TEST_F(MessageRingTest, MessagesOverwriteTheSlotsInTurn) {
  ASSERT_NO_FATAL_FAILURE(MakeRing(3));
  EXPECT_EQ(Int("select count(*) from DKLSRMSGd where MES = ?", {TSqlValue::MakeText(std::string(255, ' '))}), 3);
  WriteRingMarker(ring_);
  EXPECT_EQ(ring_.slot, 2);
  // After the marker the next slot is 2, so "a" goes to row 2, "b" to row 3, and "c" wraps round
  // to row 1. The slot is then 2 again, and the counter stands at 4, one past the number 3 that
  // "c" carries.
  for (const char* m : {"a", "b", "c"}) WriteRingMessage(ring_, m);
  EXPECT_EQ(ring_.slot, 2);
  EXPECT_EQ(ring_.counter, 4);
  auto rows = Query("select KYY, NUM, MES from DKLSRMSGd order by KYY");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][1].i, 3);
  EXPECT_EQ(rows[0][2].s, "c");
  EXPECT_EQ(rows[1][2].s, "a");
  EXPECT_EQ(rows[2][2].s, "b");
  // A second rebuild starts from blank rows again.
  EXPECT_TRUE(RebuildMessageRing(conn_, 3));
  EXPECT_EQ(Int("select count(*) from DKLSRMSGd where NUM = 0"), 3);
}

// A ring table the server does not open leaves the ring empty and disabled;
// the warning comes after the transaction, which holds every other writer.
TEST_F(MessageRingTest, ARingTableThatDoesNotOpenIsReportedAfterItsTransaction) {
  ASSERT_NO_FATAL_FAILURE(MakeRing(3));
  auto probe = std::make_shared<LockProbeBoxes>(opt_.dataFile);
  boxes_ = probe;
  SetMesBoxProvider(boxes_);
  // Armed only after MakeRing, whose own rebuild has to open the table.
  srv_.Hooks().Arm(TFault::Refuse(rcmOpenTableName, 126));
  EXPECT_FALSE(RebuildMessageRing(conn_, 3));
  const auto boxes = probe->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Не открыть таблицу [DKLSRMSGt]          \r\n"_w);
  EXPECT_EQ(boxes[0].caption, "OpenUbnTableNyr");
  EXPECT_EQ(probe->Free(), std::vector<bool>{true});
  EXPECT_EQ(Int("select count(*) from DKLSRMSGd"), 0) << "the ring's rows went with the commit";
}

// The database log in mode 3 hands its lines of level 1 and 2 to the
// application server's log, which stamps each and writes it to the ring too.
TEST_F(MessageRingTest, TheDatabaseLogReachesTheRingThroughTheApplicationServersLog) {
  ASSERT_NO_FATAL_FAILURE(MakeRing(2));
  AplLogState apl;
  apl.prefix = dir_ + "/apl";
  apl.limit = 1 << 20;
  apl.ring = &ring_;
  SetDbLog(3, dir_ + "/db.txt", &apl);
  WriteDbLog(cp1251::Utf8To1251("Накладная принята"), 1, "here");
  WriteDbLog("quiet", 0, "here");
  // Switched off before the checks, as a failing ASSERT below returns at once and would leave the
  // log pointing at the destroyed apl.
  SetDbLog(0, "", nullptr);

  auto rows = Query("select NUM, MES from DKLSRMSGd where NUM > 0");
  // One row of the two: the level 0 line was dropped before it reached the ring, and the unused
  // row still has NUM 0.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].i, 1);
  // turvsqld keeps the record text (866) as UTF-8.
  const std::string tail = "] here                      | Накладная принята", mes = rows[0][1].s;
  // What stands before the tail must be "[" and the moment alone, as the closing bracket belongs
  // to the tail. The min keeps the length from wrapping below zero when the message is shorter
  // than the tail.
  EXPECT_TRUE(std::regex_match(mes.substr(0, mes.size() - std::min(mes.size(), tail.size())),
                               std::regex(R"(\[\d\d\.\d\d\.\d{2,4} \d\d:\d\d(:\d\d)?)")))
      << mes;
  EXPECT_TRUE(mes.ends_with(tail)) << mes;
  // The file keeps the line in code page 1251, since only the ring's copy is converted, so the
  // text sought is converted here too.
  EXPECT_NE(ReadFile(std::string(AplLogFileName(apl).view())).find("| " + cp1251::Utf8To1251("Накладная")),
            std::string::npos);
}

}  // namespace
