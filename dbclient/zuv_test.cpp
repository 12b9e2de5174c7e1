// The flat routines end to end: the service against turvsqld on loopback, the
// service's protocol, and every routine without a service.
#include "dbclient/zuv.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "dbclient/wire/fisatext.h"
#include "dbclient/errsguard.h"
#include "dbclient/odblist.h"
#include "dbclient/zuvscan.h"
#include "foundation/blkpool.h"
#include "foundation/cp1251.h"
#include "foundation/lebytes.h"
#include "foundation/msgbox.h"
#include "testing/foundation/spawnfed.h"
#include "testing/foundation/testdir.h"
#include "foundation/thrbase.h"
#include "foundation/threads.h"
#include "foundation/winmsg.h"
#include "server/access.h"
#include "server/catalog.h"
#include "testing/dbclient/linkcut.h"
#include "testing/localdata/testenv.h"
#include "testing/servertest.h"
#include "testing/foundation/waits.h"

namespace {

constexpr int kRows = 500;
// A trailing "~" is part of the password: the first connect, the clones and the
// reconnects all send it whole.
const std::string kPsw = "Velvet-Otter-2931~";
const std::string kSelect = "?select ID, NAME, PRICE, NOTE from GOODS where PRICE >= ? order by ID";

// A structure without fields: the server gives the cursor its own.
bool NoFields(int mode, BZSTRUPAR& par, std::vector<BZUNISTR>&) {
  if (mode == 1) par.nStruct = ShortStr("-E2EVIEW");
  return true;
}

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A service in a scratch folder that is also the current folder and the log root;
// the suite's server starts on demand.
class ZuvTest : public ServerTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    TUserStore users(store, 1000);
    ASSERT_TRUE(users.AddUser("PETROV", kPsw, err));
    ASSERT_TRUE(users.SetRole("PETROV", kRoleAdmin, err));
    ASSERT_TRUE(users.AddUser("SIDOROV", kPsw, err));
    ASSERT_TRUE(CreateDialectTable(store, "GOODS",
                                   "ID LONGINT PRIMARY KEY, NAME STRING(20), PRICE DOUBLE, NOTE MEMO", err));
    ASSERT_TRUE(store.Run("begin", {}, err));
    for (int i = 1; i <= kRows; ++i)
      ASSERT_TRUE(store.Run("insert into GOODS values (?, ?, ?, ?)",
                            {TSqlValue::MakeInt(i), TSqlValue::MakeText("g" + std::to_string(i)),
                             TSqlValue::MakeReal(i * 0.5), TSqlValue::MakeText("note " + std::to_string(i))},
                            err));
    ASSERT_TRUE(store.Run("commit", {}, err));
    ASSERT_TRUE(CreateDialectTable(store, "TMPG", "ID LONGINT PRIMARY KEY, NAME STRING(10), PRICE DOUBLE", err));
  }
  void SetUp() override {
    ServerTest::SetUp();
    opt_.name = "E" + std::to_string(getpid());
    opt_.sqlLog = dir_ + "/sql.log";
    opt_.hashIterations = 1000;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::filesystem::create_directories(dir_ + "/Vontel/Zuv/SYS");
    setenv("BRENMOOR_ROOT", dir_.c_str(), 1);
    ZuvRegistryBlock = "VoskoT" + std::to_string(getpid());
    boxes_ = std::make_shared<RecordingBoxes>();
    SetMesBoxProvider(boxes_);
  }
  void TearDown() override {
    ZuvFree();
    SetRetryClock(nullptr);
    SetWinMsgSeam(nullptr);
    ZuvNoProtocol = false;
    SetMesBoxProvider(nullptr);
    srv_.Stop();
    // No file the suite wrote holds the password.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_)) {
      if (!e.is_regular_file()) continue;
      EXPECT_EQ(Slurp(e.path()).find(kPsw), std::string::npos) << e.path();
    }
    std::filesystem::current_path(old_);
    shm_unlink(SharedMemOsName(ZuvRegistryBlock).c_str());
    shm_unlink((SharedMemOsName(ZuvRegistryBlock + "_mux") + ".mutex").c_str());
    ServerTest::TearDown();
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(srv_.Port()); }
  // Starts the server and the service and connects; the user handle.
  std::int32_t Connect() {
    StartServer();
    EXPECT_TRUE(ZuvCreate("E2E_cli", &errs_, false));
    std::int32_t kod = 0, err = 0;
    const std::int32_t h = ZuvConnToDB("supply", opt_.name, Address(), nepTcpIP, "PETROV", kPsw, kod, err);
    EXPECT_NE(h, 0) << err;
    return h;
  }
  // The service and PETROV's sign-in through relay; the user handle.
  std::int32_t ConnectThrough(const TLinkCut& relay) {
    EXPECT_TRUE(ZuvCreate("E2E_cli", &errs_, false));
    std::int32_t kod = 0, err = 0;
    const std::int32_t h = ZuvConnToDB("supply", opt_.name, relay.Address(), nepTcpIP, "PETROV", kPsw, kod, err);
    EXPECT_NE(h, 0) << err;
    return h;
  }
  std::string Protocol() { return Slurp(dir_ + "/" + ZuvServTbl->ProtocolFile()); }
  int Lines(const std::string& part) {
    const std::string all = Slurp(dir_ + "/" + LogDateCode() + "ServerTables.txt");
    int n = 0;
    for (std::size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) ++n;
    return n;
  }

  TServErrs errs_;
  std::shared_ptr<RecordingBoxes> boxes_;
  std::filesystem::path old_;
};

// A cursor's record layout as the server reported it.
struct Layout {
  std::int32_t size = 0, id = 0, name = 0, price = 0, note = 0;
};

Layout LayoutOf(std::int32_t c) {
  std::int32_t err = 0;
  FISA* f = ZuvFisaCursor(c, err);
  EXPECT_NE(f, nullptr) << err;
  Layout l;
  if (!f) return l;
  l.size = f->siz;
  for (const FIPRA& p : f->paf) {
    std::int32_t at = p.ofset - 1;
    if (p.tit == "ID") l.id = at;
    if (p.tit == "NAME") l.name = at;
    if (p.tit == "PRICE") l.price = at;
    if (p.tit == "NOTE") l.note = at;
  }
  ZuvFreeFisaCursor(f);
  EXPECT_EQ(f, nullptr);
  return l;
}

// Every row of the cursor through frames of q rows, as the record layer scans.
std::vector<std::int32_t> Scan(std::int32_t c, std::int32_t q, const Layout& l) {
  std::vector<std::int32_t> ids;
  std::int32_t err = 0;
  EXPECT_TRUE(ZuvScanFrames(c, q, err, [&](const unsigned char* row) { ids.push_back(GetI32(row + l.id)); })) << err;
  return ids;
}

TEST_F(ZuvTest, ConnectCursorFramesSqlBlobAndDisconnect) {
  std::int32_t h = Connect(), err = 0;
  ASSERT_NE(h, 0);
  std::int32_t c = ZuvOpenCursor(h, err, "  " + kSelect, 0, NoFields);
  ASSERT_NE(c, 0) << err;
  EXPECT_NE(ZuvServerHndCursor(c), 0);
  const Layout l = LayoutOf(c);
  ASSERT_GT(l.size, 0);
  ASSERT_TRUE(ZuvParamsCursor(c, "100", err)) << err;
  EXPECT_EQ(ZuvCountCursor(c, err), kRows - 199);
  std::vector<unsigned char> rec(static_cast<std::size_t>(l.size));
  ASSERT_TRUE(ZuvFetchCursor(c, rec.data(), l.size, err, fetFirst, 0)) << err;
  EXPECT_EQ(GetI32(rec.data() + l.id), 200);
  // A receiver of another size: 131, zero-filled, nothing asked.
  std::vector<unsigned char> small(static_cast<std::size_t>(l.size - 1), 0xAB);
  EXPECT_FALSE(ZuvFetchCursor(c, small.data(), l.size - 1, err, fetFirst, 0));
  EXPECT_EQ(err, kErrDbRecSize);
  EXPECT_EQ(std::count(small.begin(), small.end(), 0), l.size - 1);
  // Frame-wise, every row once and in order, in frames of several sizes.
  for (std::int32_t q : {7, 64, 400}) {
    std::vector<std::int32_t> ids = Scan(c, q, l);
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(kRows - 199)) << q;
    for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], static_cast<std::int32_t>(200 + i)) << q;
  }
  EXPECT_EQ(ZuvPosKeyCursor(c, 250, err), 51);
  // A new record through the cursor: key 0 takes the next one.
  std::vector<unsigned char> add(static_cast<std::size_t>(l.size), 0);
  std::int32_t key = 0, ren = 0;
  ASSERT_TRUE(ZuvSaveCursor(c, &key, 4, add.data(), l.size, ren, err, cutNEW)) << err;
  EXPECT_EQ(GetI32(add.data() + l.id), kRows + 1);
  EXPECT_FALSE(ZuvSaveCursor(c, &key, 4, add.data(), l.size + 1, ren, err, cutNEW));
  EXPECT_EQ(err, kErrDbRecSize);

  // SQL needs a transaction; joined begins are counted and only the last commit sends.
  std::int32_t raf = -1;
  EXPECT_FALSE(ZuvExecuteSQL(h, "insert into GOODS (ID, NAME, PRICE) values (9001, 'x', 1)", err, raf));
  EXPECT_EQ(err, kErrDbNoTransaction);
  const std::int64_t t1 = ZuvBeginTransaction(h, false, err);
  ASSERT_NE(t1, 0) << err;
  EXPECT_EQ(ZuvBeginTransaction(h, false, err), t1);
  ASSERT_TRUE(ZuvExecuteSQL(h, "insert into GOODS (ID, NAME, PRICE, NOTE) values (9001, 'new', 999, 'n')", err, raf))
      << err;
  EXPECT_EQ(raf, 1);
  EXPECT_EQ(ZuvLastInsertKey(h, err), 9001);
  EXPECT_FALSE(ZuvCommitTransaction(h, err));
  EXPECT_EQ(err, 0);
  ASSERT_TRUE(ZuvCommitTransaction(h, err)) << err;
  EXPECT_FALSE(ZuvCommitTransaction(h, err));
  EXPECT_EQ(err, kErrDbNoTraId);
  // A rolled-back change stays away.
  ASSERT_NE(ZuvBeginTransaction(h, false, err), 0);
  ASSERT_TRUE(ZuvExecuteSQL(h, "delete from GOODS", err, raf)) << err;
  ZuvRollbackTransaction(h, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(ZuvCountCursor(c, err), kRows - 198);

  // Blob of a record by key, written as text and read back.
  EXPECT_EQ(ZuvReadKyStringCursor(c, 300, "note", err), "note 300");
  ASSERT_TRUE(ZuvUpdateKyStringCursor(c, 300, "Note", "changed text", err)) << err;
  void* a = nullptr;
  std::int32_t z = 0;
  ASSERT_TRUE(ZuvReadKyBlobCursor(c, 300, "NOTE", a, z, err)) << err;
  EXPECT_EQ(std::string(static_cast<char*>(a), static_cast<std::size_t>(z)), "changed text");
  CountedFree(MemRsv, a, static_cast<std::size_t>(z));
  EXPECT_FALSE(ZuvReadKyBlobTable(1, 300, "NOTE", a, z, err));
  EXPECT_EQ(err, -1);

  ZuvCloseCursor(c, err);
  EXPECT_EQ(c, 0);
  ZuvCloseCursor(c, err);
  EXPECT_EQ(err, kErrDbNoCursor);
  ZuvDisConnDB(h, err);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(ZuvServTbl->FLOdb->Count(), 0);
  EXPECT_EQ(ZuvServTbl->FLRsv->Count(), 0);
  EXPECT_EQ(ZuvServTbl->FLCur->Count(), 0);
  EXPECT_GT(Lines("TServTbl"), 0);
}

// SQLite may end a transaction on its own (here by a conflict clause), and
// with it those begun inside: the server's 153 marks both rolled back, so their
// statements answer 153 without a request (a request would meet the armed
// faults), a commit answered 153 ends the inner one, and a rollback the outer.
TEST_F(ZuvTest, ATransactionSqliteEndedAnswers153WithoutAskingUntilItEnds) {
  const std::int32_t h = Connect();
  std::int32_t err = 0, raf = 0;
  const std::int64_t outer = ZuvBeginTransaction(h, false, err);
  ASSERT_NE(outer, 0) << err;
  ASSERT_TRUE(ZuvExecuteSQL(h, "insert into GOODS (ID, NAME) values (9001, 'outer')", err, raf)) << err;
  const std::int64_t inner = ZuvBeginTransaction(h, true, err);
  ASSERT_NE(inner, 0) << err;
  EXPECT_FALSE(ZuvExecuteSQL(h, "insert or rollback into GOODS (ID, NAME) values (1, 'dup')", err, raf));
  EXPECT_EQ(err, kErrDbRolledBack);
  srv_.Hooks().Arm(TFault::Patch(rcmExecuteSQL, 98, 4242));
  srv_.Hooks().Arm(TFault::Patch(rcmLastInsertKey, 98, 4242));
  EXPECT_FALSE(ZuvExecuteSQL(h, "insert into GOODS (ID, NAME) values (9002, 'inner')", err, raf));
  EXPECT_EQ(err, kErrDbRolledBack);
  EXPECT_EQ(ZuvLastInsertKey(h, err), -1);
  EXPECT_EQ(err, kErrDbRolledBack);
  EXPECT_FALSE(ZuvCommitTransaction(h, err));
  EXPECT_EQ(err, kErrDbRolledBack);
  EXPECT_FALSE(ZuvExecuteSQL(h, "insert into GOODS (ID, NAME) values (9003, 'outer again')", err, raf));
  EXPECT_EQ(err, kErrDbRolledBack) << "the outer one is current now, lost as well";
  srv_.Hooks().Clear();
  ZuvRollbackTransaction(h, err);
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(ZuvCommitTransaction(h, err));
  EXPECT_EQ(err, kErrDbNoTraId) << "both are over";
  ASSERT_NE(ZuvBeginTransaction(h, false, err), 0) << err;
  ASSERT_TRUE(ZuvExecuteSQL(h, "delete from GOODS where ID > 9000", err, raf)) << err;
  EXPECT_EQ(raf, 0) << "nothing of the lost transactions stayed";
  ASSERT_TRUE(ZuvCommitTransaction(h, err)) << err;
}

// A full disk ends the transaction too, and the first reply says why (39):
// from then on it answers as a lost one, without a request, until it ends.
TEST_F(ZuvTest, ATransactionAFullDiskEndedSaysSoAndIsLost) {
  const std::int32_t h = Connect();
  std::int32_t err = 0, raf = 0;
  ASSERT_NE(ZuvBeginTransaction(h, false, err), 0) << err;
  ASSERT_TRUE(ZuvExecuteSQL(h, "insert into GOODS (ID, NAME) values (9001, 'before')", err, raf)) << err;
  srv_.Hooks().fullDisk = 1;
  EXPECT_FALSE(ZuvExecuteSQL(h, "insert into GOODS (ID, NAME, NOTE) values (9002, 'big', hex(zeroblob(100000)))", err, raf));
  EXPECT_EQ(err, kErrDbDiskFull);
  srv_.Hooks().Arm(TFault::Patch(rcmExecuteSQL, 98, 4242));
  EXPECT_FALSE(ZuvExecuteSQL(h, "insert into GOODS (ID, NAME) values (9003, 'after')", err, raf));
  EXPECT_EQ(err, kErrDbRolledBack);
  srv_.Hooks().Clear();
  ZuvRollbackTransaction(h, err);
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(ZuvCommitTransaction(h, err));
  EXPECT_EQ(err, kErrDbNoTraId) << "over";
}

TEST_F(ZuvTest, AnotherThreadIsServedByOneCloneConnection) {
  std::int32_t h = Connect(), err = 0;
  ASSERT_NE(h, 0);
  std::int32_t counted = 0, again = 0, c = 0;
  std::uint32_t otherId = 0;
  std::thread other([&] {
    otherId = CurThreadID();
    std::int32_t e = 0;
    c = ZuvOpenCursor(h, e, kSelect, 0, NoFields);
    EXPECT_NE(c, 0) << e;
    LayoutOf(c);
    ZuvParamsCursor(c, "0", e);
    counted = ZuvCountCursor(c, e);
    const std::int64_t t = ZuvBeginTransaction(h, false, e);
    std::int32_t raf = 0;
    EXPECT_TRUE(ZuvExecuteSQL(h, "update GOODS set NAME = 'b' where ID = 1", e, raf)) << e;
    EXPECT_NE(t, 0);
    EXPECT_TRUE(ZuvCommitTransaction(h, e)) << e;
    again = ZuvCountCursor(c, e);
    ZuvCloseCursor(c, e);
  });
  other.join();
  EXPECT_EQ(counted, kRows);
  EXPECT_EQ(again, kRows);
  // One more user and database entry, and one more connection; the clone was made once.
  EXPECT_EQ(ZuvServTbl->FLUsr->Count(), 2);
  EXPECT_EQ(ZuvServTbl->FLOdb->Count(), 2);
  EXPECT_EQ(ZuvServTbl->FLRsv->Count(), 2);
  EXPECT_EQ(ZuvServTbl->FLUsr->FindIf([&](const EUSR& u) { return u.phnd == h; }) != nullptr, true);
  EXPECT_EQ(Lines("Ошибка клонирования"_w), 0);
  // The end of the other thread drops its connection, its user and its database entry.
  std::int32_t qb = -1, qs = -1;
  ZuvServTbl->EndThreadEx(otherId, qb, qs);
  EXPECT_EQ(qb, 0);
  EXPECT_EQ(qs, 1);
  EXPECT_EQ(ZuvServTbl->FLUsr->Count(), 1);
  EXPECT_EQ(ZuvServTbl->FLOdb->Count(), 1);
  EXPECT_EQ(ZuvServTbl->FLRsv->Count(), 1);
  // The original thread still works over its own connection.
  EXPECT_NE(ZuvOpenCursor(h, err, kSelect, 0, NoFields), 0) << err;
}

TEST_F(ZuvTest, ABrokenLinkIsRepairedWithTheCursorAndItsFrame) {
  std::int32_t h = Connect(), err = 0, n = 0;
  ASSERT_NE(h, 0);
  // Without parameters: the reopened cursor is the same query.
  std::int32_t c = ZuvOpenCursor(h, err, "?select ID, NAME from GOODS order by ID", 0, NoFields);
  ASSERT_NE(c, 0);
  const Layout l = LayoutOf(c);
  ASSERT_TRUE(ZuvFrameInit(c, err, 20, n));
  ASSERT_TRUE(ZuvFrameFill(c, err, 1));
  const std::int32_t old = ZuvServerHndCursor(c);
  srv_.Hooks().Arm(TFault::Of(rcmCountCursor, TFaultKind::DropBefore));
  EXPECT_EQ(ZuvCountCursor(c, err), 0);
  EXPECT_EQ(err, errRsvNoServer);
  // The next request registers again, reconnects the database and reopens the cursor.
  EXPECT_EQ(ZuvCountCursor(c, err), kRows) << err;
  EXPECT_NE(ZuvServerHndCursor(c), old);
  EXPECT_EQ(GetI32(static_cast<unsigned char*>(ZuvFrameData(c, err, 20)) + l.id), 20);
  std::int32_t raf = 0;
  ASSERT_NE(ZuvBeginTransaction(h, false, err), 0) << err;
  EXPECT_TRUE(ZuvExecuteSQL(h, "update GOODS set PRICE = 1 where ID = 2", err, raf)) << err;
  EXPECT_TRUE(ZuvCommitTransaction(h, err)) << err;
  EXPECT_EQ(Lines("Повторная регистрация на"_w), 1);
  EXPECT_FALSE(boxes_->Boxes().empty());  // the break was told once, in a box
}

// A database the server asks to try again is tried kReConnTries times, a
// tenth of a second apart on the retry clock: after nine such answers the
// repair succeeds, after ten it fails with the server's code.
TEST_F(ZuvTest, ARepairTriesTheDatabaseUpToItsLimit) {
  const auto clock = std::make_shared<CountingClock>();
  SetRetryClock(clock);
  std::int32_t h = Connect(), err = 0;
  ASSERT_NE(h, 0);
  const std::int32_t c = ZuvOpenCursor(h, err, "?select ID, NAME from GOODS order by ID", 0, NoFields);
  ASSERT_NE(c, 0);
  for (int refusals : {kReConnTries - 1, kReConnTries}) {
    SCOPED_TRACE(refusals);
    clock->pauses = 0;
    srv_.Hooks().Arm(TFault::Of(rcmCountCursor, TFaultKind::DropBefore));
    EXPECT_EQ(ZuvCountCursor(c, err), 0);
    TFault retry = TFault::Refuse(rcmConnToDB, kErrDbRetry);
    retry.count = refusals;
    srv_.Hooks().Arm(retry);
    const std::int32_t n = ZuvCountCursor(c, err);
    EXPECT_EQ(clock->pauses, kReConnTries - 1);
    if (refusals < kReConnTries) {
      EXPECT_EQ(n, kRows) << err;
    } else {
      EXPECT_NE(n, kRows);
      EXPECT_NE(Protocol().find("ERROR * TODBObj.ReConn. Ошибка переоткрытия 262"_w), std::string::npos);
    }
  }
}

// What the tests of a cut link meet: the request the relay stopped, by its
// place among those the step sends, and its command; {0, 0} cuts none and
// counts the step's requests.
struct CutStep {
  int n;
  std::int32_t cmd;
};

// TMPG as a temporary table's structure.
FISA TmpgFisa() {
  FISA fi;
  std::string msg;
  EXPECT_TRUE(FisaFromText("v1,{SUPPLY,TMPG,3,23,1,[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}{PRICE,82,16,8,12,0,3}]}",
                           fi, msg))
      << msg;
  return fi;
}

// A client of the suite's server through a relay that cuts the link at each
// request of one step in turn.
class LinkCutTest : public ZuvTest {
 protected:
  void TearDown() override {
    FreeFisaDomains(tmpg_);
    ZuvTest::TearDown();
  }
  // For each step, with the link back and with the server gone after the cut:
  // body on a relay of its own, on a thread of its own (the thread signs in
  // and does the rest: another thread would be served by a clone connection),
  // armed at the step by body, which then takes the step and frees the
  // service. A body that never ends fails the run.
  template <std::size_t N>
  void ForEachCut(const CutStep (&steps)[N], const std::string& what,
                  const std::function<void(TLinkCut&, TLinkCut::TAfter, const CutStep&)>& body) {
    StartServer();
    for (TLinkCut::TAfter after : {TLinkCut::kBack, TLinkCut::kGone})
      for (const CutStep& k : steps) {
        const std::string name = what + (after == TLinkCut::kBack ? ", link back" : ", server gone") +
                                 (k.n ? ", request " + std::to_string(k.n) : ", no cut");
        TLinkCut relay(srv_.Port());
        RunsToItsEnd(
            [&] {
              SCOPED_TRACE(name);
              body(relay, after, k);
            },
            name);
      }
  }
  // After the step: the request cut was the step's, and the step without a cut
  // sent as many as it names.
  template <std::size_t N>
  static void CutAsNamed(const TLinkCut& relay, const CutStep (&)[N], const CutStep& k) {
    EXPECT_EQ(relay.IsCut(), k.cmd != 0);
    EXPECT_EQ(relay.CutCommand(), k.cmd);
    if (k.n == 0) {
      EXPECT_EQ(relay.Begun(), static_cast<int>(N) - 1);
    }
  }

  // Writes change into the server's data file beside the server, as another
  // program on its host would.
  void ChangeAccounts(const std::function<bool(TUserStore&, TSqlStore&, std::int32_t&)>& change) {
    TSqlStore store;
    std::int32_t err = 0;
    ASSERT_TRUE(store.Open(opt_.dataFile, err)) << err;
    TUserStore users(store, 1000);
    ASSERT_TRUE(change(users, store, err)) << err;
  }
  // PETROV with the suite's password again.
  void RestoreAccount() {
    ChangeAccounts([](TUserStore& u, TSqlStore&, std::int32_t& err) { return u.AddUser("PETROV", kPsw, err); });
  }

  FISA tmpg_ = TmpgFisa();
};

// A sign-out with a temporary table and two cursors open sends the table's
// close, the database's disconnect, each cursor's close and the connection's
// goodbye. The second cursor's close comes after the first one's failed and so
// waits for the read loop's verdict on the break. The sign-out ends: it is done,
// or, when the cut took the disconnect (before it, over a server that is gone),
// it fails with 2 and keeps the handle for the next sign-out, which ends the
// same way.
TEST_F(LinkCutTest, ASignOutEndsWhereverTheLinkIsCut) {
  const CutStep steps[] = {{1, rcmCloseTab},    {2, rcmDisConnDB},  {3, rcmCloseCursor},
                           {4, rcmCloseCursor}, {5, rcmDisconnect}, {0, 0}};
  ForEachCut(steps, "the sign-out", [&](TLinkCut& relay, TLinkCut::TAfter after, const CutStep& k) {
    std::int32_t h = ConnectThrough(relay), err = 0;
    EXPECT_NE(ZuvOpenTaFleName(h, err, "TMPG", &tmpg_, 0), 0) << err;
    EXPECT_NE(ZuvOpenCursor(h, err, "?select ID from GOODS", 0, NoFields), 0) << err;
    EXPECT_NE(ZuvOpenCursor(h, err, "?select NAME from GOODS", 0, NoFields), 0) << err;
    relay.CutAt(k.n, after);
    ZuvDisConnDB(h, err);
    CutAsNamed(relay, steps, k);
    const bool keeps = k.cmd == rcmDisConnDB || (after == TLinkCut::kGone && k.cmd == rcmCloseTab);
    if (keeps) {
      EXPECT_NE(h, 0);
      EXPECT_EQ(err, errRsvNoServer);
      ZuvDisConnDB(h, err);
    }
    if (keeps && after == TLinkCut::kGone) {
      EXPECT_NE(h, 0);
      EXPECT_EQ(err, errRsvNoServer);
    } else {
      EXPECT_EQ(h, 0) << err;
      EXPECT_EQ(ZuvServTbl->FLOdb->Count(), 0);
      EXPECT_EQ(ZuvServTbl->FLCur->Count(), 0);
      EXPECT_EQ(ZuvServTbl->FLRsv->Count(), 0);
    }
    EXPECT_EQ(ZuvServTbl->FLCot->OpenCount(), 0);
    ZuvFree();
  });
}

// A broken link is repaired by the next request: the registration, the read
// channel's opening, the database's reconnect, the cursor's reopening, the two
// tables' reopenings (a table opened for two windows has two server tables),
// then the request itself. The request ends, with its answer or -1. With the
// link back, the next requests count and read what they did before; with the
// server gone they fail.
TEST_F(LinkCutTest, ARepairEndsWhereverTheLinkIsCut) {
  const CutStep steps[] = {{1, rcmRegister},      {2, rcmOpenReadChannel}, {3, rcmConnToDB}, {4, rcmOpenCursor},
                           {5, rcmOpenTableName}, {6, rcmOpenTableName},   {7, rcmCountTab}, {0, 0}};
  std::int32_t id = 0;  // of the row each case adds
  ForEachCut(steps, "the repair", [&](TLinkCut& relay, TLinkCut::TAfter after, const CutStep& k) {
    std::int32_t h = ConnectThrough(relay), err = 0;
    const std::int32_t c = ZuvOpenCursor(h, err, "?select ID from GOODS", 0, NoFields);
    const std::int32_t t1 = ZuvOpenTaFleName(h, err, "TMPG", &tmpg_, 1);
    const std::int32_t t2 = ZuvOpenTaFleName(h, err, "TMPG", &tmpg_, 2);
    ASSERT_TRUE(c != 0 && t1 != 0 && t2 != 0) << err;
    std::string rec(23, '\0');
    PutI32(reinterpret_cast<unsigned char*>(rec.data()), ++id);
    ASSERT_TRUE(ZuvAddTbl(t2, rec.data()));
    const std::int32_t rows = ZuvRecordCountTbl(t1);
    std::string before(23, 'x'), now(23, 'y');
    ASSERT_TRUE(ZuvRdTbl(rows, t2, before.data()));
    relay.CutAt(1, TLinkCut::kBack);
    EXPECT_EQ(ZuvRecordCountTbl(t1), -1);
    relay.CutAt(k.n, after);
    const std::int32_t n = ZuvRecordCountTbl(t1);
    EXPECT_TRUE(n == -1 || n == rows) << n;
    CutAsNamed(relay, steps, k);
    if (after == TLinkCut::kBack) {
      EXPECT_EQ(ZuvRecordCountTbl(t1), rows);
      EXPECT_TRUE(ZuvRdTbl(rows, t2, now.data()));
      EXPECT_EQ(now, before);
      EXPECT_EQ(ZuvCountCursor(c, err), kRows) << err;
    } else if (k.cmd != 0) {
      EXPECT_EQ(ZuvRecordCountTbl(t1), -1);
      EXPECT_FALSE(ZuvRdTbl(rows, t2, now.data()));
    }
    ZuvFree();
  });
}

// The server refuses a sign-in's account itself at a repair: the account was
// removed (101) or its password changed (102) while the link was down. Each
// change comes into the data file as another program on the server's host
// would write it; restore puts PETROV's password back.
struct AccountChange {
  const char* what;
  std::int32_t code;
  std::function<bool(TUserStore&, TSqlStore&, std::int32_t&)> change;
};
const AccountChange kRefusedAccounts[] = {
    {"the account removed", kErrDbUnknownUser,
     [](TUserStore&, TSqlStore& s, std::int32_t& err) {
       return s.Run("delete from _USERS where LOGIN = 'PETROV'", {}, err);
     }},
    {"the password changed", kErrDbWrongPassword,
     [](TUserStore& u, TSqlStore&, std::int32_t& err) { return u.AddUser("PETROV", "Changed-While-Away-5", err); }},
};

// A sign-in whose account was refused at the repair's reconnect is left
// without a server handle. Its requests, the one that repaired among them,
// answer 104 without asking the server, and its sign-out ends it with its
// connection.
TEST_F(LinkCutTest, ASignInWhoseReconnectWasRefusedAnswers104AndSignsOut) {
  StartServer();
  for (const AccountChange& k : kRefusedAccounts) {
    SCOPED_TRACE(k.what);
    TLinkCut relay(srv_.Port());
    std::int32_t h = ConnectThrough(relay), err = 0;
    const std::int32_t c = ZuvOpenCursor(h, err, "?select ID from GOODS", 0, NoFields);
    ASSERT_NE(c, 0) << err;
    relay.CutAt(1, TLinkCut::kBack);
    EXPECT_EQ(ZuvCountCursor(c, err), 0);
    ChangeAccounts(k.change);
    relay.CutAt(0, TLinkCut::kBack);
    EXPECT_EQ(ZuvBeginTransaction(h, false, err), 0);
    EXPECT_EQ(err, kErrDbNoUser);
    EXPECT_NE(Protocol().find("Ошибка переоткрытия "_w + std::to_string(k.code)), std::string::npos);
    const int repair = relay.Begun();
    EXPECT_EQ(ZuvBeginTransaction(h, false, err), 0);
    EXPECT_EQ(err, kErrDbNoUser);
    EXPECT_EQ(ZuvCountCursor(c, err), 0);
    EXPECT_EQ(err, kErrDbNoUser);
    EXPECT_EQ(relay.Begun(), repair) << "nothing more was asked";
    ZuvDisConnDB(h, err);
    EXPECT_EQ(h, 0) << err;
    EXPECT_EQ(ZuvServTbl->FLUsr->Count(), 0);
    EXPECT_EQ(ZuvServTbl->FLOdb->Count(), 0);
    EXPECT_EQ(ZuvServTbl->FLCur->Count(), 0);
    EXPECT_EQ(ZuvServTbl->FLRsv->Count(), 0);
    ZuvFree();
    RestoreAccount();
  }
}

// Two sign-ins on one link, the second's password changed while the link was
// down: the repair reconnects the first and is refused the second, and later
// repairs leave the second out. Each repair asks for the registration, the read
// channel, the first sign-in's reconnect and its list's reopening, then the
// count that repaired; the first repair asked for the second sign-in too.
TEST_F(LinkCutTest, LaterRepairsLeaveOutASignInWhoseReconnectWasRefused) {
  StartServer();
  TLinkCut relay(srv_.Port());
  std::int32_t h1 = ConnectThrough(relay), err = 0, kod = 0;
  std::int32_t h2 = ZuvConnToDB("supply", opt_.name, relay.Address(), nepTcpIP, "SIDOROV", kPsw, kod, err);
  ASSERT_NE(h2, 0) << err;
  const std::int32_t c = ZuvOpenCursor(h1, err, "?select ID from GOODS", 0, NoFields);
  ASSERT_NE(c, 0) << err;
  std::vector<int> asked;
  for (int repair = 1; repair <= 2; ++repair) {
    SCOPED_TRACE(repair);
    relay.CutAt(1, TLinkCut::kBack);
    EXPECT_EQ(ZuvCountCursor(c, err), 0);
    if (repair == 1)
      ChangeAccounts([](TUserStore& u, TSqlStore&, std::int32_t& e) { return u.AddUser("SIDOROV", "Changed-5", e); });
    relay.CutAt(0, TLinkCut::kBack);
    EXPECT_EQ(ZuvCountCursor(c, err), kRows) << err;
    asked.push_back(relay.Begun());
    EXPECT_EQ(ZuvBeginTransaction(h2, false, err), 0);
    EXPECT_EQ(err, kErrDbNoUser);
  }
  EXPECT_EQ(asked, (std::vector<int>{6, 5}));
  EXPECT_EQ(Lines("Ошибка переоткрытия "_w), 1);
  ZuvDisConnDB(h2, err);
  EXPECT_EQ(h2, 0) << err;
  ZuvDisConnDB(h1, err);
  EXPECT_EQ(h1, 0) << err;
  EXPECT_EQ(ZuvServTbl->FLRsv->Count(), 0);
}

// A service freed with two cursors and a temporary table open closes the
// cursors, then the table, and says goodbye. It ends wherever the link is cut,
// with everything gone.
TEST_F(LinkCutTest, AFreedServiceEndsWhereverTheLinkIsCut) {
  const CutStep steps[] = {{1, rcmCloseCursor}, {2, rcmCloseCursor}, {3, rcmCloseTab}, {4, rcmDisconnect}, {0, 0}};
  ForEachCut(steps, "the freed service", [&](TLinkCut& relay, TLinkCut::TAfter after, const CutStep& k) {
    std::int32_t h = ConnectThrough(relay), err = 0;
    EXPECT_NE(ZuvOpenCursor(h, err, "?select ID from GOODS", 0, NoFields), 0) << err;
    EXPECT_NE(ZuvOpenCursor(h, err, "?select NAME from GOODS", 0, NoFields), 0) << err;
    EXPECT_NE(ZuvOpenTaFleName(h, err, "TMPG", &tmpg_, 0), 0) << err;
    relay.CutAt(k.n, after);
    ZuvFree();
    EXPECT_EQ(ZuvServTbl, nullptr);
    CutAsNamed(relay, steps, k);
  });
}

TEST_F(ZuvTest, TwoServersThatHandOutTheSameCursorHandleKeepTheirCursorsApart) {
  // A second server on a copy of the data; both number their cursors from 5.
  opt_.handleBase = 5;
  TServerOptions opt2 = opt_;
  opt2.name = opt_.name + "B";
  opt2.dataFile = dir_ + "/data2.db";
  opt2.sqlLog.clear();
  std::filesystem::copy_file(opt_.dataFile, opt2.dataFile);
  TTurvServer second;
  std::int32_t err = 0, kod = 0;
  ASSERT_TRUE(second.Start(opt2, err)) << err;
  const std::int32_t ha = Connect();
  const std::int32_t hb =
      ZuvConnToDB("supply", opt2.name, "127.0.0.1:" + std::to_string(second.Port()), nepTcpIP, "PETROV", kPsw, kod, err);
  ASSERT_NE(ha, 0);
  ASSERT_NE(hb, 0) << err;
  const std::int32_t ca = ZuvOpenCursor(ha, err, "?select ID from GOODS", 0, NoFields);
  const std::int32_t cb = ZuvOpenCursor(hb, err, "?select ID from GOODS", 0, NoFields);
  ASSERT_NE(ca, 0);
  ASSERT_NE(cb, 0);
  ASSERT_EQ(ZuvServerHndCursor(ca), ZuvServerHndCursor(cb));
  // The second link breaks; its repair reopens the cursor under a new handle,
  // which the very next request must carry.
  second.Hooks().Arm(TFault::Of(rcmCountCursor, TFaultKind::DropBefore));
  EXPECT_EQ(ZuvCountCursor(cb, err), 0);
  EXPECT_EQ(ZuvCountCursor(cb, err), kRows) << err;
  EXPECT_NE(ZuvServerHndCursor(cb), ZuvServerHndCursor(ca));
  EXPECT_EQ(ZuvCountCursor(ca, err), kRows) << err;
  ZuvFree();
}

TEST_F(ZuvTest, ACursorReopenedAfterABrokenLinkKeepsItsParameters) {
  std::int32_t h = Connect(), err = 0;
  ASSERT_NE(h, 0);
  std::int32_t c = ZuvOpenCursor(h, err, kSelect, 0, NoFields);
  ASSERT_NE(c, 0) << err;
  ASSERT_TRUE(ZuvParamsCursor(c, "100", err)) << err;
  EXPECT_EQ(ZuvCountCursor(c, err), 301);  // PRICE = ID / 2 >= 100
  srv_.Hooks().Arm(TFault::Of(rcmCountCursor, TFaultKind::DropBefore));
  EXPECT_EQ(ZuvCountCursor(c, err), 0);
  EXPECT_EQ(ZuvCountCursor(c, err), 301) << err;
  // The text is not in the protocol (a sign-in passes its password as a parameter).
  EXPECT_EQ(Lines("не восстановлены"_w), 0);
}

TEST_F(ZuvTest, TwoConnectsTwoEntriesAndARefusedDisconnectKeepsItsEntry) {
  std::int32_t h = Connect(), err = 0, kod = 0;
  std::int32_t h2 = ZuvConnToDB("SUPPLY", opt_.name, Address(), nepTcpIP, "PETROV", kPsw, kod, err);
  ASSERT_NE(h2, 0);
  EXPECT_NE(h2, h);
  EXPECT_EQ(ZuvServTbl->FLOdb->Count(), 2);
  srv_.Hooks().refuseDbDisconnect = true;
  ZuvDisConnDB(h2, err);
  EXPECT_NE(h2, 0);
  EXPECT_EQ(ZuvServTbl->FLOdb->Count(), 2);
  EXPECT_EQ(ZuvServTbl->FLRsv->Count(), 1);  // the connection still serves it
  srv_.Hooks().refuseDbDisconnect = false;
  ZuvDisConnDB(h2, err);
  EXPECT_EQ(h2, 0);
  EXPECT_EQ(ZuvServTbl->FLOdb->Count(), 1);
  // A wrong password and an unknown server are refused with codes.
  EXPECT_EQ(ZuvConnToDB("SUPPLY", opt_.name, Address(), nepTcpIP, "PETROV", "wrong", kod, err), 0);
  EXPECT_NE(err, 0);
  EXPECT_EQ(ZuvConnToDB("SUPPLY", opt_.name, "127.0.0.1:1", nepTcpIP, "PETROV", kPsw, kod, err), 0);
  EXPECT_EQ(err, kErrDbNoServer);
  EXPECT_EQ(ZuvConnToDB("SUPPLY", "", "", nepTcpIP, "PETROV", kPsw, kod, err), 0);
  EXPECT_NE(err, 0);
}

TEST_F(ZuvTest, TemporaryTablesOfADatabaseGoWithItsDisconnect) {
  std::int32_t h = Connect(), err = 0;
  FISA fi;
  std::string msg;
  ASSERT_TRUE(FisaFromText("v1,{SUPPLY,TMPG,3,23,1,[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}{PRICE,82,16,8,12,0,3}]}",
                           fi, msg)) << msg;
  std::int32_t t = ZuvOpenTaFleName(h, err, "TMPG", &fi, 0);
  ASSERT_NE(t, 0) << err;
  std::string rec(23, '\0');
  rec[0] = 1;
  EXPECT_TRUE(ZuvAddTbl(t, rec.data()));
  std::string block(2 * 23, '\0');
  block[0] = 2;
  block[23] = 3;
  EXPECT_TRUE(ZuvAddBlockTbl(t, block.data(), static_cast<std::int32_t>(block.size()), err)) << err;
  EXPECT_EQ(ZuvRecordCountTbl(t), 3);
  std::string got(23, 'x');
  ASSERT_TRUE(ZuvRdTbl(3, t, got.data()));
  EXPECT_EQ(got[0], 3);
  EXPECT_FALSE(ZuvRdTbl(3, t + 1, got.data()));
  // A structure from no procedure and none given: 111.
  EXPECT_EQ(ZuvOpenTableName(h, err, "TMPG", nullptr), 0);
  EXPECT_EQ(err, kErrDbNoStruct);
  EXPECT_EQ(ZuvOpenTaFleName(h + 100, err, "TMPG", &fi, 0), 0);
  EXPECT_EQ(err, kErrDbNoUser);
  ZuvDisConnDB(h, err);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(ZuvRecordCountTbl(t), -1);  // closed with its database
  EXPECT_EQ(Lines("Осталась открытой таблица h="_w), 1);
  FreeFisaDomains(fi);
}

TEST_F(ZuvTest, ProtocolLinesAndTheNoProtocolSwitch) {
  ASSERT_TRUE(ZuvCreate("X", &errs_, false));
  std::thread([] { ZuvOutProt("line of a thread"); }).join();
  const std::string all = Protocol();
  EXPECT_NE(all.find("Start TServTbl, частота таймера (такт/сек.) 1000000000"_w), std::string::npos);
  EXPECT_NE(all.find("                version 406.0.6.1"), std::string::npos);
  // stamp ": [" name "." pid "] [" thread id right-aligned in 6 "] " text
  std::smatch m;
  const std::regex line(": \\[X\\." + std::to_string(getpid()) + "\\] \\[( *)(\\d+)\\] line of a thread");
  ASSERT_TRUE(std::regex_search(all, m, line));
  EXPECT_EQ(m[1].length() + m[2].length(), std::max<std::ptrdiff_t>(6, m[2].length()));
  // Blank texts are refused before anything is asked.
  std::int32_t err = 0, raf = 7;
  EXPECT_EQ(ZuvOpenCursor(1, err, "   ", 0, NoFields), 0);
  EXPECT_EQ(err, 341);
  EXPECT_FALSE(ZuvExecuteSQL(1, "   ", err, raf));
  EXPECT_EQ(err, 341);
  EXPECT_EQ(raf, 0);
  ZuvFree();
  EXPECT_NE(Slurp(dir_ + "/" + LogDateCode() + "ServerTables.txt").find("Finish TServTbl"), std::string::npos);

  // Switched off: no protocol file, while the search timing still grows.
  std::filesystem::remove(dir_ + "/" + LogDateCode() + "ServerTables.txt");
  ZuvNoProtocol = true;
  ASSERT_TRUE(ZuvCreate("X", &errs_, false));
  std::int32_t n = 0;
  EXPECT_FALSE(ZuvSearchOrderCursor(5, "abc", seacTopAll, n, err));
  EXPECT_EQ(err, kErrDbNoCursor);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/" + LogDateCode() + "ServerTables.txt"));
  EXPECT_NE(Slurp(dir_ + "/DebugTime.txt").find("Поиск в курсоре [abc]: "_w), std::string::npos);
}

// A server without descriptions answers the structure catalogue's reads with no
// rows, as a client that compares its structures with the server's expects.
TEST_F(ZuvTest, TheStructureCatalogIsThereBeforeAnythingIsDescribed) {
  const std::int32_t h = Connect();
  for (const char* text : {"?SELECT KYY FROM _STRUCTURES WHERE nam='GOODS' ORDER BY KYY DESC",
                           "?SELECT * FROM _FIELDS WHERE sru=1 ORDER BY ord"}) {
    std::int32_t err = 0;
    std::int32_t c = ZuvOpenCursor(h, err, text, 0, NoFields);
    ASSERT_NE(c, 0) << text << " " << err;
    EXPECT_EQ(ZuvCountCursor(c, err), 0) << text;
    ZuvCloseCursor(c, err);
  }
}

// Messages of the service, recorded in place of the class library's queue.
struct WindowPosts {
  std::mutex mx;
  std::condition_variable cv;
  std::vector<std::pair<std::uint32_t, WPARAM>> got;  // (message, wParam)
  // Waits for message msg; its wParam.
  bool Await(std::uint32_t msg, WPARAM& w) {
    std::unique_lock<std::mutex> l(mx);
    return WaitOn(cv, l, [&] {
      for (const auto& [m, p] : got)
        if (m == msg) return w = p, true;
      return false;
    });
  }
} gWindow;

bool RecordWindowPost(HWND wnd, std::uint32_t msg, WPARAM w, LPARAM) {
  if (wnd != 7) return false;
  {
    std::lock_guard<std::mutex> g(gWindow.mx);
    gWindow.got.emplace_back(msg, w);
  }
  gWindow.cv.notify_all();
  return true;
}
const TWinMsgSeam kWindowSeam{RecordWindowPost, nullptr};

// With an application window the service beats the client-life message, which
// the window's thread answers with the life signal on its own connection, and
// announces a server's database-check states by number; without one it does
// neither.
TEST_F(ZuvTest, AnApplicationWindowGetsTheLifeBeatAndTheCheckStates) {
  const std::int32_t h = Connect();
  const std::vector<std::int32_t> regs = srv_.Registrations();
  ASSERT_EQ(regs.size(), 1u);
  {
    std::lock_guard<std::mutex> g(gWindow.mx);
    gWindow.got.clear();
  }
  SetWinMsgSeam(&kWindowSeam);
  const auto before = std::chrono::steady_clock::now();
  ZuvServTbl->SetApplicHandle(7);
  WPARAM w = 0;
  ASSERT_TRUE(gWindow.Await(kMsgClientLife, w));
  ZuvSetClientLife();  // what the window's message hook does with the beat
  std::int32_t err = 0;
  // Requests with a reply order the signal before them.
  EXPECT_NE(ZuvBeginTransaction(h, false, err), 0) << err;
  ZuvRollbackTransaction(h, err);
  std::chrono::steady_clock::time_point life;
  ASSERT_TRUE(srv_.LastLife(regs[0], life));
  EXPECT_GE(life, before);

  RSVHDR chk;
  chk.cmd = rntCheckDB;
  chk.CheckState() = cdckTable;
  chk.hnd = 40;
  chk.txt = "GOODS";
  ASSERT_TRUE(srv_.SendNotice(regs[0], chk, err)) << err;
  ASSERT_TRUE(gWindow.Await(kMsgCheckState, w));
  MECHKDB st;
  ZuvReadCheckState(static_cast<std::int32_t>(w), st);
  EXPECT_EQ(st.cdck, cdckTable);
  EXPECT_EQ(st.TableName.str(), "GOODS");
  EXPECT_EQ(st.pro, 40);

  // No window: no beat and no sender; a state is dropped.
  ZuvServTbl->SetApplicHandle(0);
  EXPECT_EQ(ZuvServTbl->FThrCliLife, nullptr);
  EXPECT_EQ(ZuvServTbl->FCtrMesCDB, nullptr);
  SetWinMsgSeam(nullptr);
  st = MECHKDB{};
  st.pro = 42;
  ZuvReadCheckState(static_cast<std::int32_t>(w), st);
  EXPECT_EQ(st.pro, 42);
}

TEST_F(ZuvTest, TheRegistryRefusesASecondServiceOfTheSameName) {
  ASSERT_TRUE(ZuvCreate("Twin_cli", &errs_, false));
  EXPECT_EQ(InChild([] {
              const bool made = ZuvCreate("Twin_cli", nullptr, false);
              return made || ZuvServTbl ? 1 : 0;
            }),
            0);
  ZuvFree();
  // Freed by its end: a new one of the name is accepted.
  ASSERT_TRUE(ZuvCreate("Twin_cli", &errs_, false));
  ZuvFree();
  EXPECT_FALSE(ZuvDeleteName("Twin_cli", true));
  ASSERT_TRUE(ZuvCreate("Twin_cli", &errs_, false));
  EXPECT_TRUE(ZuvDeleteName("Twin_cli", true));
  const auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Не найти работающего сервера [Twin_cli]."_w + std::string(10, ' ') + "\r\n");
  EXPECT_EQ(boxes[1].text, "Удаление сервера [Twin_cli] состоялось."_w + std::string(10, ' ') + "\r\n");
  EXPECT_EQ(boxes[1].caption, "DeleteName");
}

TEST_F(ZuvTest, AClientThreadThatFailsLeavesItsLineAndEndsTheProgram) {
  ASSERT_TRUE(ZuvCreate("X", &errs_, false));
  const int code = InChild([] {
    std::thread([] { RaiseThreadErr("сбой потока"_w); }).join();
    return 0;
  });
  EXPECT_EQ(code, 1);
  const std::string text = Slurp(dir_ + "/except.txt");
  EXPECT_TRUE(std::regex_search(text, std::regex(": ThreadID=\\d+\r\n")));
  EXPECT_NE(text.find("сбой потока"_w), std::string::npos);
}

// ---- several sign-ins and threads

// Two sign-ins of one thread share its connection; a sign-out ends its own
// tables and cursors and leaves the other's, its transaction included, and the
// connection it still uses.
TEST_F(ZuvTest, ASignOutLeavesTheOtherSignInOfItsThreadWhole) {
  std::int32_t h1 = Connect(), err = 0, kod = 0, raf = 0;
  const std::int32_t h2 = ZuvConnToDB("supply", opt_.name, Address(), nepTcpIP, "PETROV", kPsw, kod, err);
  ASSERT_NE(h2, 0) << err;
  FISA fi = TmpgFisa();
  const std::int32_t t1 = ZuvOpenTaFleName(h1, err, "TMPG", &fi, 0);
  const std::int32_t t2 = ZuvOpenTaFleName(h2, err, "TMPG", &fi, 0);
  const std::int32_t c2 = ZuvOpenCursor(h2, err, "?select ID from GOODS", 0, NoFields);
  ASSERT_TRUE(t1 && t2 && c2) << err;
  ASSERT_NE(ZuvBeginTransaction(h2, false, err), 0) << err;
  ZuvDisConnDB(h1, err);
  EXPECT_EQ(h1, 0) << err;
  EXPECT_EQ(ZuvRecordCountTbl(t1), -1);
  EXPECT_EQ(ZuvRecordCountTbl(t2), 0);
  EXPECT_EQ(ZuvCountCursor(c2, err), kRows) << err;
  EXPECT_TRUE(ZuvExecuteSQL(h2, "update GOODS set NAME = 'two' where ID = 3", err, raf)) << err;
  EXPECT_TRUE(ZuvCommitTransaction(h2, err)) << err;
  EXPECT_EQ(ZuvServTbl->FLRsv->Count(), 1);
  FreeFisaDomains(fi);
}

// A repair reconnects every sign-in the connection served, each with its cursors.
TEST_F(ZuvTest, ARepairReconnectsEverySignInOfTheConnection) {
  std::int32_t h1 = Connect(), err = 0, kod = 0;
  const std::int32_t h2 = ZuvConnToDB("supply", opt_.name, Address(), nepTcpIP, "PETROV", kPsw, kod, err);
  ASSERT_NE(h2, 0) << err;
  const std::int32_t c1 = ZuvOpenCursor(h1, err, "?select ID from GOODS", 0, NoFields);
  const std::int32_t c2 = ZuvOpenCursor(h2, err, "?select ID from GOODS", 0, NoFields);
  ASSERT_TRUE(c1 && c2) << err;
  srv_.Hooks().Arm(TFault::Of(rcmCountCursor, TFaultKind::DropBefore));
  EXPECT_EQ(ZuvCountCursor(c2, err), 0);
  EXPECT_EQ(ZuvCountCursor(c2, err), kRows) << err;
  EXPECT_EQ(ZuvCountCursor(c1, err), kRows) << err;
  std::int32_t raf = 0;
  ASSERT_NE(ZuvBeginTransaction(h1, false, err), 0) << err;
  EXPECT_TRUE(ZuvExecuteSQL(h1, "update GOODS set NAME = 'one' where ID = 4", err, raf)) << err;
  EXPECT_TRUE(ZuvCommitTransaction(h1, err)) << err;
}

// A thread's tables close over its connections before they end, and a
// database's tables close with it.
TEST_F(ZuvTest, AThreadsTablesCloseBeforeItsConnections) {
  const std::int32_t h = Connect();
  ASSERT_NE(h, 0);
  FISA fi = TmpgFisa();
  std::int32_t t = 0;
  std::uint32_t worker = 0;
  std::thread([&] {
    worker = CurThreadID();
    std::int32_t e = 0;
    t = ZuvOpenTaFleName(h, e, "TMPG", &fi, 0);
    EXPECT_NE(t, 0) << e;
  }).join();
  std::int32_t qb = 0, qs = 0;
  ZuvServTbl->EndThreadEx(worker, qb, qs);
  EXPECT_EQ(qs, 1);
  EXPECT_EQ(ZuvRecordCountTbl(t), -1);
  EXPECT_EQ(ZuvServTbl->FLCot->OpenCount(), 0);
  ZuvFree();
  FreeFisaDomains(fi);
}

// A cursor of a worker's clone that did not close leaves its database's list
// before it is freed at the service's end: whether the server is gone when the
// service ends with the worker's database still there, or the worker's end
// let the cursor go with its database first.
TEST_F(ZuvTest, ACursorThatDidNotCloseLeavesItsDatabaseBeforeItGoes) {
  for (const bool workerEnded : {false, true}) {
    SCOPED_TRACE(workerEnded ? "the worker ended first" : "the server gone");
    const std::int32_t h = Connect();
    ASSERT_NE(h, 0);
    std::uint32_t worker = 0;
    std::thread([&] {
      worker = CurThreadID();
      std::int32_t e = 0;
      EXPECT_NE(ZuvOpenCursor(h, e, "?select ID from GOODS", 0, NoFields), 0) << e;
    }).join();
    if (workerEnded) {
      std::int32_t qb = 0, qs = 0;
      ZuvServTbl->EndThreadEx(worker, qb, qs);
      EXPECT_EQ(ZuvServTbl->FLCur->Count(), 1) << "forgotten, not closed";
    } else {
      srv_.Stop();
    }
    ZuvFree();
    EXPECT_EQ(ZuvServTbl, nullptr);
  }
}

// A repair whose link breaks again while it reopens leaves the rest to the
// next repair: every cursor of every sign-in the link serves is opened once
// per repair that worked, and no check inside the repair repairs again.
TEST_F(ZuvTest, ALinkBrokenAgainDuringARepairReopensEachCursorOnce) {
  StartServer();
  TLinkCut relay(srv_.Port());
  std::int32_t h1 = ConnectThrough(relay), err = 0, kod = 0;
  const std::int32_t h2 = ZuvConnToDB("supply", opt_.name, relay.Address(), nepTcpIP, "PETROV", kPsw, kod, err);
  ASSERT_NE(h2, 0) << err;
  const std::int32_t c1 = ZuvOpenCursor(h1, err, "?select ID from GOODS", 0, NoFields);
  const std::int32_t c2 = ZuvOpenCursor(h2, err, "?select NAME from GOODS", 0, NoFields);
  ASSERT_TRUE(c1 && c2) << err;
  relay.CutAt(1, TLinkCut::kBack);
  EXPECT_EQ(ZuvCountCursor(c1, err), 0);
  // The repair's register, read channel, first database, then its cursor.
  relay.CutAt(4, TLinkCut::kBack);
  ZuvCountCursor(c2, err);
  EXPECT_EQ(relay.CutCommand(), rcmOpenCursor);
  EXPECT_EQ(ZuvCountCursor(c2, err), kRows) << err;
  EXPECT_EQ(ZuvCountCursor(c1, err), kRows) << err;
  EXPECT_EQ(Logged("PETROV cursor: ").size(), 4u);
}

// The service's name pool serves threads at once, each name with its own text.
TEST_F(ZuvTest, TheNamePoolGivesEveryThreadItsOwnText) {
  ASSERT_TRUE(ZuvCreate("X", &errs_, false));
  constexpr int kThreads = 8, kNames = 3000;
  std::atomic<int> wrong{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t)
    ts.emplace_back([&, t] {
      for (int i = 0; i < kNames; ++i) {
        const std::string name = "VIEW_OF_THREAD_" + std::to_string(t) + "_" + std::to_string(i);
        if (PstrView(ZuvServTbl->FNames->GetName(name)) != name) ++wrong;
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(wrong, 0);
}

// Callbacks that record what they are told: the server each break or failed
// registration names with its text, the handles told broken, and the server
// the names hold again once the test's own work inside the callback (which may
// call the library) is done.
class Told : public TServErrs {
 public:
  std::function<void()> onBreak, onFall;
  bool BreakServer(std::int32_t, std::int32_t, const std::string& s) override { return Note(s, onBreak); }
  bool FallRegInServ(std::int32_t, const std::string& s) override { return Note(s, onFall); }
  void BreakHandle(std::int32_t h) override {
    std::lock_guard<std::mutex> lk(mu_);
    handles_.push_back(h);
  }
  // Waits for n calls told and returned; the (name, text) pairs told.
  std::vector<std::pair<std::string, std::string>> Await(std::size_t n) {
    std::unique_lock<std::mutex> lk(mu_);
    EXPECT_TRUE(WaitOn(cv_, lk, [&] { return after_.size() >= n; }));
    return seen_;
  }
  // The names held after each call's own work, innermost first.
  std::vector<std::string> After() {
    std::lock_guard<std::mutex> lk(mu_);
    return after_;
  }
  std::vector<std::int32_t> Handles() {
    std::lock_guard<std::mutex> lk(mu_);
    return handles_;
  }

 private:
  bool Note(const std::string& s, const std::function<void()>& work) {
    {
      std::lock_guard<std::mutex> lk(mu_);
      seen_.emplace_back(ErrorServerName, s);
    }
    if (work) work();
    std::lock_guard<std::mutex> lk(mu_);
    after_.push_back(ErrorServerName);
    cv_.notify_all();
    return true;
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::pair<std::string, std::string>> seen_;
  std::vector<std::string> after_;
  std::vector<std::int32_t> handles_;
};

// Links of several connections that break at once each reach the callbacks
// with their own server's name.
TEST_F(ZuvTest, BreaksOfSeveralLinksAtOnceTellEachItsOwnServer) {
  StartServer();
  TLinkCut relay(srv_.Port());
  Told names;
  ASSERT_TRUE(ZuvCreate("E2E_cli", &names, false));
  constexpr int kLinks = 4;
  std::vector<std::int32_t> hs;
  for (int i = 0; i < kLinks; ++i) {
    std::int32_t kod = 0, err = 0;
    // Names longer than a string keeps in place.
    const std::string server = "SERVER_OF_THE_LINK_NUMBER_" + std::to_string(i);
    hs.push_back(ZuvConnToDB("supply", server, relay.Address(), nepTcpIP, "PETROV", kPsw, kod, err));
    ASSERT_NE(hs.back(), 0) << err;
  }
  relay.CutAt(1, TLinkCut::kBack);
  std::int32_t err = 0;
  ZuvBeginTransaction(hs[0], false, err);
  EXPECT_TRUE(relay.IsCut());
  for (const auto& [name, text] : names.Await(kLinks))
    EXPECT_NE(text.find("[" + name + "]"), std::string::npos) << name << " / " << text;
  ZuvFree();
}

// A link that serves two sign-ins of its thread breaks: the break is told for
// each of them, and once for the link.
TEST_F(ZuvTest, ABreakIsToldForEverySignInTheLinkServes) {
  StartServer();
  Told told;
  ASSERT_TRUE(ZuvCreate("E2E_cli", &told, false));
  std::int32_t kod = 0, err = 0;
  const std::int32_t h1 = ZuvConnToDB("supply", opt_.name, Address(), nepTcpIP, "PETROV", kPsw, kod, err);
  const std::int32_t h2 = ZuvConnToDB("supply", opt_.name, Address(), nepTcpIP, "PETROV", kPsw, kod, err);
  ASSERT_TRUE(h1 && h2) << err;
  srv_.Hooks().Arm(TFault::Of(rcmBeginTransaction, TFaultKind::DropBefore));
  EXPECT_EQ(ZuvBeginTransaction(h2, false, err), 0);
  EXPECT_EQ(told.Await(1).size(), 1u);
  EXPECT_EQ(told.Handles(), (std::vector<std::int32_t>{h1, h2}));
}

// ---- callbacks that call the library again

const std::string kNowhere = "127.0.0.1:1";  // nothing listens there

// The names each callback is told, outermost first, and those it finds again
// after its own work, innermost first: a callback nested depth deep under one
// told outer.
std::pair<std::vector<std::string>, std::vector<std::string>> Nested(const std::string& outer,
                                                                     const std::string& inner, int depth) {
  std::vector<std::string> told(static_cast<std::size_t>(depth), inner), after(told);
  told.front() = outer;
  after.back() = outer;
  return {told, after};
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& seen) {
  std::vector<std::string> names;
  for (const auto& [name, text] : seen) names.push_back(name);
  return names;
}

// A registration that fails is told to a callback that signs in to the next
// standby server, where nothing listens either: that failure is told nested
// in it, and so on down to kServErrsDepth callbacks; the one past them the
// library shows itself. Every call returns, each callback finds its own names
// again, and a sign-in to the server whose registration is being told is
// refused at once.
TEST_F(ZuvTest, ACallbackThatSignsInToAnUnreachableServerReturns) {
  Told told;
  ASSERT_TRUE(ZuvCreate("E2E_cli", &told, false));
  int standbys = 0;
  told.onFall = [&] {
    std::int32_t kod = 0, err = 0;
    EXPECT_EQ(ZuvConnToDB("supply", "MAIN", kNowhere, nepTcpIP, "PETROV", kPsw, kod, err), 0);
    EXPECT_EQ(err, kErrDbNoServer);
    const std::string next = "STANDBY" + std::to_string(++standbys);
    EXPECT_EQ(ZuvConnToDB("supply", next, kNowhere, nepTcpIP, "PETROV", kPsw, kod, err), 0);
    EXPECT_EQ(err, kErrDbNoServer);
  };
  RunsToItsEnd(
      [&] {
        std::int32_t kod = 0, err = 0;
        EXPECT_EQ(ZuvConnToDB("supply", "MAIN", kNowhere, nepTcpIP, "PETROV", kPsw, kod, err), 0);
        EXPECT_EQ(err, kErrDbNoServer);
      },
      "the sign-in whose callback signs in again");
  std::vector<std::string> names = {"MAIN"};
  for (int i = 1; i < kServErrsDepth; ++i) names.push_back("STANDBY" + std::to_string(i));
  EXPECT_EQ(Names(told.Await(kServErrsDepth)), names);
  EXPECT_EQ(told.After(), std::vector<std::string>(names.rbegin(), names.rend()));
  const auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "КЛИЕНТ TRsvObj.RegInServ"_w);
  EXPECT_EQ(ZuvServTbl->FLRsv->Count(), 0);
}

// A break is told on the read loop to a callback that signs in to a standby
// server where nothing listens: the failed registration is told nested in it,
// the loop ends, the sign-in's next request repairs the link and its sign-out
// ends.
TEST_F(ZuvTest, ABreakCallbackThatSignsInToAnUnreachableServerLetsTheLinkBeRepaired) {
  StartServer();
  Told told;
  ASSERT_TRUE(ZuvCreate("E2E_cli", &told, false));
  told.onBreak = [] {
    std::int32_t kod = 0, err = 0;
    EXPECT_EQ(ZuvConnToDB("supply", "STANDBY", kNowhere, nepTcpIP, "PETROV", kPsw, kod, err), 0);
  };
  told.onFall = [] {};
  RunsToItsEnd(
      [&] {
        std::int32_t kod = 0, err = 0;
        std::int32_t h = ZuvConnToDB("supply", opt_.name, Address(), nepTcpIP, "PETROV", kPsw, kod, err);
        ASSERT_NE(h, 0) << err;
        srv_.Hooks().Arm(TFault::Of(rcmBeginTransaction, TFaultKind::DropBefore));
        EXPECT_EQ(ZuvBeginTransaction(h, false, err), 0);
        EXPECT_NE(ZuvBeginTransaction(h, false, err), 0) << err;
        ZuvRollbackTransaction(h, err);
        ZuvDisConnDB(h, err);
        EXPECT_EQ(h, 0) << err;
      },
      "the sign-in whose break callback signs in again");
  const auto [names, after] = Nested(opt_.name, "STANDBY", 2);
  EXPECT_EQ(Names(told.Await(2)), names);
  EXPECT_EQ(told.After(), after);
  EXPECT_EQ(ZuvServTbl->FLRsv->Count(), 0);
}

// A break is told to a callback that would end the service or the thread the
// link serves: both are refused (each would wait for the read loop the callback
// runs on), and the sign-in's next request repairs the link.
TEST_F(ZuvTest, ACallbackMayNotEndTheServiceOrTheThreadOfItsLink) {
  StartServer();
  Told told;
  ASSERT_TRUE(ZuvCreate("E2E_cli", &told, false));
  std::atomic<std::uint32_t> owner{0};
  told.onBreak = [&] {
    ZuvFree();
    EXPECT_NE(ZuvServTbl, nullptr);
    std::int32_t qb = -1, qs = -1;
    ZuvServTbl->EndThreadEx(owner, qb, qs);
    EXPECT_EQ(qs, 0);
  };
  RunsToItsEnd(
      [&] {
        owner = CurThreadID();
        std::int32_t kod = 0, err = 0;
        std::int32_t h = ZuvConnToDB("supply", opt_.name, Address(), nepTcpIP, "PETROV", kPsw, kod, err);
        ASSERT_NE(h, 0) << err;
        srv_.Hooks().Arm(TFault::Of(rcmBeginTransaction, TFaultKind::DropBefore));
        EXPECT_EQ(ZuvBeginTransaction(h, false, err), 0);
        EXPECT_NE(ZuvBeginTransaction(h, false, err), 0) << err;
        ZuvRollbackTransaction(h, err);
      },
      "the sign-in whose break callback would end the service");
  EXPECT_EQ(told.Await(1).size(), 1u);
  EXPECT_EQ(Lines("обработчика событий сервера отклонен"_w), 2);
}

// A break is told on the read loop's thread to a callback that uses a sign-in
// of another thread, which a clone connection of the loop's thread serves.
// Each loop's end ends what its thread made: five breaks leave no connection,
// user or database of the service, nor a session on the server, once both
// sign-ins are out and their threads have ended.
TEST_F(ZuvTest, AReadLoopsEndEndsTheConnectionsItsCallbacksMade) {
  StartServer();
  Told told;
  ASSERT_TRUE(ZuvCreate("E2E_cli", &told, false));
  std::int32_t kod = 0, err = 0;
  std::int32_t other = ZuvConnToDB("supply", opt_.name, Address(), nepTcpIP, "PETROV", kPsw, kod, err);
  ASSERT_NE(other, 0) << err;
  told.onBreak = [&] {
    std::int32_t e = 0;
    EXPECT_NE(ZuvBeginTransaction(other, false, e), 0) << e;
    ZuvRollbackTransaction(other, e);
  };
  constexpr int kBreaks = 5;
  std::uint32_t worker = 0;
  RunsToItsEnd(
      [&] {
        std::thread([&] {
          worker = CurThreadID();
          std::int32_t e = 0, k = 0;
          std::int32_t h = ZuvConnToDB("supply", opt_.name, Address(), nepTcpIP, "PETROV", kPsw, k, e);
          ASSERT_NE(h, 0) << e;
          std::int32_t c = ZuvOpenCursor(h, e, "?select ID from GOODS", 0, NoFields);
          ASSERT_NE(c, 0) << e;
          for (int i = 1; i <= kBreaks; ++i) {
            srv_.Hooks().Arm(TFault::Of(rcmCountCursor, TFaultKind::DropBefore));
            EXPECT_EQ(ZuvCountCursor(c, e), 0);
            EXPECT_EQ(ZuvCountCursor(c, e), kRows) << e;
            EXPECT_EQ(told.Await(i).size(), static_cast<std::size_t>(i));
          }
          ZuvCloseCursor(c, e);
          ZuvDisConnDB(h, e);
          EXPECT_EQ(h, 0) << e;
        }).join();
      },
      "the worker whose links break");
  std::int32_t qb = 0, qs = 0;
  ZuvServTbl->EndThreadEx(worker, qb, qs);
  ZuvDisConnDB(other, err);
  EXPECT_EQ(other, 0) << err;
  EXPECT_EQ(ZuvServTbl->FLRsv->Count(), 0);
  EXPECT_EQ(ZuvServTbl->FLUsr->Count(), 0);
  EXPECT_EQ(ZuvServTbl->FLOdb->Count(), 0);
  EXPECT_TRUE(Eventually([&] { return srv_.Registrations().empty(); })) << "every session ended";
}

// A break is told to a callback that signs in to a standby server and loses
// that link too: the callback's next request waits for the standby link's read
// loop, whose break is told nested in the waiting callback. Both end, the
// callback's request repairs the standby link and the callback signs out.
TEST_F(ZuvTest, ABreakCallbackWhoseOwnLinkBreaksIsToldThatBreakNested) {
  StartServer();
  TLinkCut main(srv_.Port()), standby(srv_.Port());
  Told told;
  ASSERT_TRUE(ZuvCreate("E2E_cli", &told, false));
  std::atomic<bool> once{false};
  told.onBreak = [&] {
    if (once.exchange(true)) return;
    std::int32_t kod = 0, err = 0;
    std::int32_t h = ZuvConnToDB("supply", "STANDBY", standby.Address(), nepTcpIP, "PETROV", kPsw, kod, err);
    ASSERT_NE(h, 0) << err;
    standby.CutAt(1, TLinkCut::kBack);
    EXPECT_EQ(ZuvBeginTransaction(h, false, err), 0);
    EXPECT_NE(ZuvBeginTransaction(h, false, err), 0) << err;
    ZuvRollbackTransaction(h, err);
    ZuvDisConnDB(h, err);
    EXPECT_EQ(h, 0) << err;
  };
  RunsToItsEnd(
      [&] {
        std::int32_t kod = 0, err = 0;
        std::int32_t h = ZuvConnToDB("supply", opt_.name, main.Address(), nepTcpIP, "PETROV", kPsw, kod, err);
        ASSERT_NE(h, 0) << err;
        main.CutAt(1, TLinkCut::kBack);
        EXPECT_EQ(ZuvBeginTransaction(h, false, err), 0);
        EXPECT_NE(ZuvBeginTransaction(h, false, err), 0) << err;
        ZuvRollbackTransaction(h, err);
        ZuvDisConnDB(h, err);
        EXPECT_EQ(h, 0) << err;
      },
      "the sign-in whose break callback loses its own link");
  const auto [names, after] = Nested(opt_.name, "STANDBY", 2);
  EXPECT_EQ(Names(told.Await(2)), names);
  EXPECT_EQ(told.After(), after);
  EXPECT_EQ(ZuvServTbl->FLRsv->Count(), 0);
}

// A worker's first use of a sign-in handed to it: its clone reads the whole
// list, or is refused with 104 when the owner signed out first; thread gets
// the worker's id for its end.
void ReadThroughHanded(std::int32_t h, const char* sql, std::uint32_t& thread) {
  thread = CurThreadID();
  std::int32_t e = 0;
  std::int32_t c = ZuvOpenCursor(h, e, sql, 0, NoFields);
  if (c == 0) {
    EXPECT_EQ(e, kErrDbNoUser);
    return;
  }
  EXPECT_EQ(ZuvCountCursor(c, e), kRows) << e;
  ZuvCloseCursor(c, e);
}

// Owners sign in and out while workers take their first use of the handed
// sign-ins: a worker's clone is made whole or refused with 104, and a look-up
// that fails reads no entry another thread frees.
TEST_F(ZuvTest, ASignInHandedToAWorkerWhileItsOwnerSignsOutIsWholeOr104) {
  StartServer();
  ASSERT_TRUE(ZuvCreate("E2E_cli", &errs_, false));
  constexpr int kRounds = 12;
  for (int r = 0; r < kRounds; ++r) {
    std::int32_t kod = 0, err = 0;
    std::int32_t h = ZuvConnToDB("supply", opt_.name, Address(), nepTcpIP, "PETROV", kPsw, kod, err);
    ASSERT_NE(h, 0) << err;
    std::uint32_t worker = 0;
    std::thread w([&worker, h] { ReadThroughHanded(h, "?select ID from GOODS", worker); });
    ZuvDisConnDB(h, err);
    EXPECT_EQ(h, 0) << err;
    w.join();
    std::int32_t qb = 0, qs = 0;
    ZuvServTbl->EndThreadEx(worker, qb, qs);
  }
  EXPECT_EQ(ZuvServTbl->FLUsr->Count(), 0);
  EXPECT_EQ(ZuvServTbl->FLOdb->Count(), 0);
}

// The probe of a caller's last calls (probe/lastcall_probe.cpp) in mode, on
// the suite's server as PETROV: the line it printed and its exit code (-1 for
// a signal, the sanitizers' abort among them).
std::pair<std::string, int> RunLastCallProbe(const char* mode, const std::string& server, const std::string& address) {
  TChild c = SpawnFed(LASTCALL_PROBE_PATH, {mode, server, address}, kPsw + "\n");
  const std::string line = LineWithin(c.out);
  return {line, EndOf(c)};
}

// A caller's last calls may come after its own thread storage is gone, and
// after every static object of the library made later than its own: a program
// that signs out and ends the service from a static object's destructor (one
// made once the service started, and one made before main), and a worker whose
// thread_local sign-in signs out as the worker ends. Each signs out whole,
// writing into no freed memory, and leaves no session on the server.
TEST_F(ZuvTest, ASignOutAtTheEndOfAThreadOrOfTheProgramIsWhole) {
  StartServer();
  for (const char* mode : {"static", "early", "thread"}) {
    SCOPED_TRACE(mode);
    const auto [line, code] = RunLastCallProbe(mode, opt_.name, Address());
    EXPECT_EQ(line, "signed out");
    EXPECT_EQ(code, 0);
  }
  EXPECT_TRUE(Eventually([&] { return srv_.Registrations().empty(); })) << "the probes' sessions ended";
}

// Several threads sign in, hand their sign-ins to workers and sign out, while
// every link breaks at once each round: each thread's next request repairs its
// own link, each worker's clone is whole or refused with 104, and when every
// thread has ended nothing of theirs is left.
TEST_F(ZuvTest, ThreadsSignInHandOverAndLoseTheirLinksAtOnce) {
  StartServer();
  TLinkCut relay(srv_.Port());
  ASSERT_TRUE(ZuvCreate("E2E_cli", &errs_, false));
  constexpr int kOwners = 3, kRounds = 3;
  std::mutex mx;
  std::condition_variable cv;
  int ready = 0, round = 0;
  auto owner = [&] {
    for (int r = 1; r <= kRounds; ++r) {
      std::int32_t kod = 0, err = 0;
      std::int32_t h = ZuvConnToDB("supply", opt_.name, relay.Address(), nepTcpIP, "PETROV", kPsw, kod, err);
      ASSERT_NE(h, 0) << err;
      std::int32_t c = ZuvOpenCursor(h, err, "?select ID from GOODS", 0, NoFields);
      ASSERT_NE(c, 0) << err;
      {
        std::unique_lock<std::mutex> l(mx);
        ++ready;
        cv.notify_all();
        ASSERT_TRUE(WaitOn(cv, l, [&] { return round >= r; }));
      }
      ZuvCountCursor(c, err);  // the request cut, or one over a link already cut, or its repair
      EXPECT_EQ(ZuvCountCursor(c, err), kRows) << err;
      std::uint32_t id = 0;
      std::thread worker([&id, h] { ReadThroughHanded(h, "?select NAME from GOODS", id); });
      ZuvDisConnDB(h, err);
      EXPECT_EQ(h, 0) << err;
      worker.join();
      std::int32_t qb = 0, qs = 0;
      ZuvServTbl->EndThreadEx(id, qb, qs);
    }
  };
  std::vector<std::thread> owners;
  for (int i = 0; i < kOwners; ++i) owners.emplace_back(owner);
  for (int r = 1; r <= kRounds; ++r) {
    std::unique_lock<std::mutex> l(mx);
    ASSERT_TRUE(WaitOn(cv, l, [&] { return ready == r * kOwners; }));
    relay.CutAt(1, TLinkCut::kBack);
    round = r;
    cv.notify_all();
  }
  for (auto& t : owners) t.join();
  EXPECT_EQ(ZuvServTbl->FLUsr->Count(), 0);
  EXPECT_EQ(ZuvServTbl->FLOdb->Count(), 0);
  EXPECT_EQ(ZuvServTbl->FLCur->Count(), 0);
  EXPECT_EQ(ZuvServTbl->FLRsv->Count(), 0);
}

// Every routine without a service fails cleanly with code 1 and its failure result.
TEST(ZuvNoService, EveryRoutineFailsWithoutAService) {
  ASSERT_EQ(ZuvServTbl, nullptr);
  std::int32_t err = 0, h = 5, z = 3, n = 0, raf = 9, kod = 0;
  void* a = &err;
  FISA* f = nullptr;
  const std::vector<std::pair<const char*, std::function<bool()>>> cases = {
      {"ConnToDB", [&] { return ZuvConnToDB("D", "S", "1.2.3.4:5", nepTcpIP, "u", "p", kod, err) == 0; }},
      {"DisConnDB", [&] { return ZuvDisConnDB(h, err), h == 5; }},
      {"OpenTableName", [&] { return ZuvOpenTableName(h, err, "T", NoFields) == 0; }},
      {"OpenTaFleName", [&] { return ZuvOpenTaFleName(h, err, "T", f, 0) == 0; }},
      {"AddBlockTbl", [&] { return !ZuvAddBlockTbl(h, &n, 4, err); }},
      {"OpenCursor", [&] { return ZuvOpenCursor(h, err, "?select 1", 0, NoFields) == 0; }},
      {"CloseCursor", [&] { return ZuvCloseCursor(h, err), h == 5; }},
      {"FisaCursor", [&] { return ZuvFisaCursor(h, err) == nullptr; }},
      {"Rentgen", [&] { return ZuvRentgen(h, err), true; }},
      {"CountCursor", [&] { return ZuvCountCursor(h, err) == 0; }},
      {"ParamsCursor", [&] { return !ZuvParamsCursor(h, "1", err); }},
      {"FetchCursor", [&] { return !ZuvFetchCursor(h, &n, 4, err, fetFirst, 0); }},
      {"SaveCursor", [&] { return !ZuvSaveCursor(h, &n, 4, &n, 4, raf, err, cutNEW); }},
      {"PosKeyCursor", [&] { return ZuvPosKeyCursor(h, 1, err) == -1; }},
      {"SearchOrderCursor", [&] { return !ZuvSearchOrderCursor(h, "a", seacTopAll, n, err); }},
      {"FrameInitFu", [&] { return !ZuvFrameInitFu(h, err, 10, n); }},
      {"FrameInit", [&] { return !ZuvFrameInit(h, err, 10, n); }},
      {"FrameDone", [&] { return !ZuvFrameDone(h, err); }},
      {"FrameInor", [&] { return !ZuvFrameInor(h, err, 1); }},
      {"FrameFill", [&] { return !ZuvFrameFill(h, err, 1); }},
      {"FrameMove", [&] { return !ZuvFrameMove(h, err, frcuPGD); }},
      {"FrameFrdd", [&] { return ZuvFrameFrdd(h, err, z) == nullptr && z == 0; }},
      {"FrameData", [&] { return ZuvFrameData(h, err, 1) == nullptr; }},
      {"FrameKern", [&] { return ZuvFrameKern(h, err, 1) == nullptr; }},
      {"FrameHead", [&] { return ZuvFrameHead(h, err) == nullptr; }},
      {"FrameFram", [&] { return !ZuvFrameFram(h, a, z, err); }},
      {"FrameFrRs", [&] { return !ZuvFrameFrRs(h, &n, 4, err); }},
      {"ExecuteSQL", [&] { return !ZuvExecuteSQL(h, "delete from T", err, raf) && raf == 0; }},
      {"ExecuteSQLEx", [&] { return !ZuvExecuteSQLEx(h, "delete from T", 3, err, raf) && raf == 0; }},
      {"LastInsertKey", [&] { return ZuvLastInsertKey(h, err) == -1; }},
      {"LastInsertKeyEx", [&] { return ZuvLastInsertKeyEx(h, 3, err) == -1; }},
      {"ReadKyStringCursor", [&] { return ZuvReadKyStringCursor(h, 1, "F", err).empty(); }},
      {"ReadKyStringTable", [&] { return ZuvReadKyStringTable(h, 1, "F", err).empty(); }},
      {"ReadKyBlobCursor", [&] { return !ZuvReadKyBlobCursor(h, 1, "F", a, z, err) && !a && z == 0; }},
      {"ReadKyBlobTable", [&] { return !ZuvReadKyBlobTable(h, 1, "F", a, z, err) && !a && z == 0; }},
      {"UpdateKyStringCursor", [&] { return !ZuvUpdateKyStringCursor(h, 1, "F", "t", err); }},
      {"BeginTransaction", [&] { return ZuvBeginTransaction(h, false, err) == 0; }},
      {"BeginTransactionEx", [&] { return ZuvBeginTransactionEx(h, false, 3, err) == 0; }},
      {"CommitTransaction", [&] { return !ZuvCommitTransaction(h, err); }},
      {"CommitTransactionEx", [&] { return !ZuvCommitTransactionEx(h, 3, err); }},
      {"RollbackTransaction", [&] { return ZuvRollbackTransaction(h, err), true; }},
      {"RollbackTransactionEx", [&] { return ZuvRollbackTransactionEx(h, 3, err), true; }},
      {"SetTransaction", [&] { return !ZuvSetTransaction(h, 0, 0, err); }},
      {"SetTransactionEx", [&] { return !ZuvSetTransactionEx(h, 0, 0, 3, err); }},
  };
  for (const auto& [name, call] : cases) {
    err = 0;
    EXPECT_TRUE(call()) << name;
    EXPECT_EQ(err, kErrDbNoServer) << name;
  }
  // Routines without a code answer their failure value; the others do nothing.
  EXPECT_FALSE(ZuvRdTbl(1, h, &n));
  EXPECT_FALSE(ZuvAddTbl(h, &n));
  EXPECT_EQ(ZuvRecordCountTbl(h), -1);
  EXPECT_EQ(ZuvServerHndCursor(h), 0);
  ZuvCloseTbl(h);
  EXPECT_EQ(h, 0);
  ZuvFreeFisaCursor(f);
  ZuvSetClientLife();
  ZuvOutProt("nothing");
  MECHKDB st;
  st.pro = 42;
  ZuvReadCheckState(1, st);
  EXPECT_EQ(st.pro, 42);
}

}  // namespace
