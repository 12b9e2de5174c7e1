// The bounds that keep one client from taking the server: the time and memory
// of a request, the server's stop and a client that leaves mid-statement, the
// caps on a session's cursors and databases and on connections not signed in,
// the read connections lent to cursors, and the notices of one commit.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "foundation/retryclock.h"
#include "server/handclock_test.h"
#include "server/notices.h"
#include "server/reqbound.h"
#include "server/srverr.h"
#include "server/testclient.h"
#include "testing/heapbytes.h"
#include "testing/servertest.h"

namespace {

constexpr const char* kEndless = "with recursive s(v) as (select 1 union all select v + 1 from s) select count(*) from s";
// A clock that moves on by a millisecond each time it is read, so that a
// statement's time is the number of looks its bound takes.
class TickingClock : public RetryClock {
 public:
  std::int64_t NowMs() override { return ++now_; }
  void SleepMs(std::uint32_t ms) override { now_ += ms; }
  std::atomic<std::int64_t> now_{0};
};

class BoundsTest : public ServerTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("create table GOODS (ID integer primary key, NAME text)", {}, err));
    ASSERT_TRUE(store.Run("insert into GOODS with recursive s(v) as (select 1 union all select v + 1 from s "
                          "where v < 1000) select v, 'row' from s",
                          {}, err));
  }
  void TearDown() override {
    SetRetryClock(nullptr);
    ServerTest::TearDown();
  }
  void Join(Client& c) {
    c.id = Open(c.m, c.r);
    c.db = Connect(c.m, "SUPPLY", "IVANOV", "secret").I32(4);
    ASSERT_NE(c.db, 0);
  }
};

// The time bound: a statement runs as long as the bound lets it and not one
// look longer; one that never ends is stopped with the time-out's code, and the
// session serves on. The server's own waits (a client's notices, its idle
// transaction) read the clock it started on, a standing one here; a request's
// bound reads the retry clock as the request begins, a ticking one set after
// the start, so the looks counted are the bound's alone, whatever the server's
// other threads do meanwhile.
TEST_F(BoundsTest, AStatementRunsToItsTimeBoundAndNotPastIt) {
  const auto standing = std::make_shared<HandClock>();
  const auto ticking = std::make_shared<TickingClock>();
  const auto start = [&](TTurvServer& srv, const TServerOptions& o) {
    SetRetryClock(standing);
    std::int32_t err = 0;
    const bool started = srv.Start(o, err);
    SetRetryClock(ticking);
    return started;
  };
  opt_.statementMs = 1u << 30;
  TTurvServer first;
  ASSERT_TRUE(start(first, opt_));
  Client c;
  c.SignIn(first.Port());
  const std::string bounded = "with recursive s(v) as (select 1 union all select v + 1 from s where v < 20000) "
                              "select count(*) from s";
  const std::int64_t t = c.Begin();
  const std::int64_t before = ticking->now_;
  ASSERT_EQ(c.Sql(t, bounded), 0);
  // The request's start reads the clock once, every other read is a look.
  const std::int64_t looks = ticking->now_ - before - 1;
  ASSERT_GT(looks, 2);
  c.End(t, true);
  first.Stop();

  for (std::int64_t bound : {looks, looks - 1}) {
    TTurvServer srv;
    TServerOptions o = opt_;
    o.statementMs = static_cast<std::uint32_t>(bound);
    ASSERT_TRUE(start(srv, o));
    Client d;
    d.SignIn(srv.Port());
    const std::int64_t u = d.Begin();
    EXPECT_EQ(d.Sql(u, bounded), bound == looks ? 0 : kErrTimedOut) << bound;
    EXPECT_EQ(d.Sql(u, kEndless), kErrTimedOut);
    EXPECT_EQ(d.Sql(u, "select 1"), 0);  // the session serves on
    srv.Stop();
  }
}

// A writer stuck in a statement never keeps the write lock: its bound stops it,
// its transaction is rolled back and another client's write goes through.
TEST_F(BoundsTest, AWriterStuckInAStatementLetsGoOfTheWriteLock) {
  SetRetryClock(std::make_shared<TickingClock>());
  opt_.statementMs = 5000;
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  const std::int64_t t = a.Begin();
  ASSERT_EQ(a.Sql(t, "update GOODS set NAME = 'mine' where ID = 1"), 0);
  EXPECT_EQ(a.Sql(t, std::string("update GOODS set NAME = 'x' where ID in (") + kEndless + ")"), kErrTimedOut);
  EXPECT_EQ(b.Exec("update GOODS set NAME = 'theirs' where ID = 1"), 0);
}

// A client that leaves while its statement runs: the statement is interrupted,
// its session ends and its transaction's write lock goes with it, long before
// any time bound would end it.
TEST_F(BoundsTest, AClientThatLeavesMidStatementFreesItsSession) {
  opt_.statementMs = 1u << 30;
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  const std::int64_t t = a.Begin();
  ASSERT_EQ(a.Sql(t, "update GOODS set NAME = 'mine' where ID = 1"), 0);
  const std::string endless = std::string("update GOODS set NAME = 'x' where ID in (") + kEndless + ")";
  ASSERT_TRUE(a.m.Send(RawFrame(42).I32(4, a.db).I64(90, t).I32(82, static_cast<std::int32_t>(endless.size())),
                       endless));
  a.m.Close();
  ASSERT_TRUE(a.r.PeerClosed());  // its session ended: the read channel closes
  EXPECT_EQ(b.Exec("update GOODS set NAME = 'theirs' where ID = 1"), 0);
}

// Stop interrupts a statement under way: it ends although the statement never would.
TEST_F(BoundsTest, StopInterruptsARunningStatement) {
  StartServer();
  Client a;
  Join(a);
  const std::int64_t t = a.Begin();
  ASSERT_TRUE(a.m.Send(RawFrame(42).I32(4, a.db).I64(90, t).I32(82, static_cast<std::int32_t>(strlen(kEndless))),
                       kEndless));
  // The statement is under way once the session holds a read transaction; a
  // second client's request answered after it says the server took it.
  Client b;
  Join(b);
  srv_.Stop();
  RawFrame rep;
  if (a.m.Recv(rep)) {
    EXPECT_EQ(rep.I32(98), kErrServerStopping);
  }
  ASSERT_TRUE(a.m.PeerClosed());
}

// The bound looks at the server's stop at every look, and at the client's
// socket every 64th look (a system call is dear beside a step).
TEST(RequestBound, LooksAtTheStopEveryTimeAndAtTheClientEvery64th) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  close(sv[1]);  // the client has gone
  std::atomic<bool> stop{false};
  TRequestBound gone;
  gone.Watch(&stop, sv[0]);
  gone.Begin(1u << 30);
  for (int look = 1; look < 64; ++look) ASSERT_EQ(gone.Check(), 0) << look;
  EXPECT_EQ(gone.Check(), kErrClientGone);
  TRequestBound stopped;
  stopped.Watch(&stop, sv[0]);
  stopped.Begin(1u << 30);
  stop = true;
  EXPECT_EQ(stopped.Check(), kErrServerStopping);
  close(sv[0]);
}

// A clock that moves only by the waits of the code under test, and runs a
// routine when a wait brings it to a given time.
class WaitingClock : public RetryClock {
 public:
  std::int64_t NowMs() override { return now_; }
  void SleepMs(std::uint32_t ms) override {
    now_ += ms;
    if (now_ == at_ && then_) then_();
  }
  std::atomic<std::int64_t> now_{0};
  std::int64_t at_ = -1;
  std::function<void()> then_;
};

// A writer outside the server's queue (turvsqld's own commands) holds SQLite's
// write lock: a begin waits for it exactly the busy time, trying last at the
// busy time (5 s) itself, then fails with the store's code.
TEST_F(BoundsTest, ABeginWaitsTheBusyTimeForAWriterOutsideTheQueue) {
  for (std::int64_t release : {5000, 5001}) {
    SCOPED_TRACE(release);
    auto clock = std::make_shared<WaitingClock>();
    SetRetryClock(clock);
    TTurvServer srv;
    std::int32_t err = 0;
    ASSERT_TRUE(srv.Start(opt_, err));
    Client d;
    d.SignIn(srv.Port());
    TSqlStore outside;
    ASSERT_TRUE(outside.Open(opt_.dataFile, err) && outside.Run("begin immediate", {}, err));
    clock->at_ = clock->now_ + release;
    clock->then_ = [&] { outside.Run("commit", {}, err); };
    const RawFrame rep = d.Ask(RawFrame(35).I32(4, d.db));
    EXPECT_EQ(rep.I32(98), release == 5000 ? 0 : kErrStore);
    clock->then_ = nullptr;
    outside.Run("rollback", {}, err);
    srv.Stop();
  }
}

// The memory bound of a value: maxValueBytes is made, one byte more is refused.
TEST_F(BoundsTest, AValueLongerThanTheBoundIsRefused) {
  opt_.maxValueBytes = 1000;
  StartServer();
  Client a;
  Join(a);
  EXPECT_EQ(a.Exec("select length(zeroblob(1000))"), 0);
  EXPECT_EQ(a.Exec("select length(zeroblob(1001))"), kErrNoMemory);
  std::int32_t err = 0;
  EXPECT_NE(a.OpenCursor("select length(zeroblob(1000)) as ID, 'x' as NAME", &err), 0);
  EXPECT_EQ(a.OpenCursor("select length(zeroblob(1001)) as ID, 'x' as NAME", &err), 0);
  EXPECT_EQ(err, kErrNoMemory);
}

// A cursor keeps at most its budget of records: a count that reads its rows
// within it answers, one record past it fails with the memory code; a relative
// fetch reaches any row without keeping the rows it passes.
TEST_F(BoundsTest, ACursorKeepsNoMoreRecordsThanItsBudget) {
  opt_.cursorBytes = 15 * 100;  // 100 records of 15 bytes
  StartServer();
  Client a;
  Join(a);
  // A count SQLite cannot wrap (a marker in the ORDER BY) reads the rows.
  for (int rows : {100, 101}) {
    const std::int32_t c = a.OpenCursor("select ID, NAME from GOODS where ID <= " + std::to_string(rows));
    ASSERT_NE(c, 0);
    RawFrame rep = a.Ask(RawFrame(47).I32(86, c).I64(90, rows));  // PosKey of the last row reads every row
    EXPECT_EQ(rep.I32(4), rows == 100 ? 100 : -1) << rows;
    EXPECT_EQ(rep.I32(98), rows == 100 ? 0 : kErrNoMemory) << rows;
  }
  const std::int32_t c = a.OpenCursor("select ID, NAME from GOODS order by ID");
  std::int32_t key = 0, err = 0;
  ASSERT_TRUE(a.Fetch(c, fetRel, 900, key, err));
  EXPECT_EQ(key, 900);
  ASSERT_TRUE(a.Fetch(c, fetRel, 1, key, err));
  EXPECT_EQ(key, 901);
  ASSERT_TRUE(a.Fetch(c, fetLast, 0, key, err));
  EXPECT_EQ(key, 1000);
  EXPECT_FALSE(a.Fetch(c, fetRel, 1, key, err));  // off the rows: the position stays
  EXPECT_EQ(err, 0);
  ASSERT_TRUE(a.Fetch(c, fetFirst, 0, key, err));
  EXPECT_EQ(key, 1);
  // Back into rows passed over: the SELECT runs again and keeps them, within the budget.
  ASSERT_TRUE(a.Fetch(c, fetRel, 50, key, err));
  ASSERT_TRUE(a.Fetch(c, fetRel, 49, key, err));
  EXPECT_EQ(key, 100);
  EXPECT_EQ(a.Count(c), 1000);
}

// A session's cursors and tables together, and its databases, stop at their caps.
TEST_F(BoundsTest, ASessionsCursorsAndDatabasesStopAtTheirCaps) {
  opt_.maxCursors = 3;
  opt_.maxDatabases = 2;
  StartServer();
  Client a;
  Join(a);
  std::vector<std::int32_t> open;
  for (int i = 0; i < 2; ++i) open.push_back(a.OpenCursor("select ID, NAME from GOODS"));
  const std::string table = "v1," + std::to_string(a.db) + ",GOODS,0," + kRows;
  RawFrame t = a.Ask(RawFrame(17).I32(74, static_cast<std::int32_t>(table.size())), table);
  EXPECT_NE(t.I32(4), 0);
  std::int32_t err = 0;
  EXPECT_EQ(a.OpenCursor("select ID, NAME from GOODS", &err), 0);
  EXPECT_EQ(err, kErrTooManyOpen);
  t = a.Ask(RawFrame(17).I32(74, static_cast<std::int32_t>(table.size())), table);
  EXPECT_EQ(t.I32(98), kErrTooManyOpen);
  a.Ask(RawFrame(22).I32(74, open[0]));  // closing one makes room again
  EXPECT_NE(a.OpenCursor("select ID, NAME from GOODS", &err), 0);

  EXPECT_NE(Connect(a.m, "SUPPLY", "IVANOV", "secret").I32(4), 0);
  RawFrame third = Connect(a.m, "SUPPLY", "IVANOV", "secret");
  EXPECT_EQ(third.I32(4), 0);
  EXPECT_EQ(third.I32(98), kErrTooManyOpen);
}

// Clients not signed in are capped, each on its two channels: at the cap each
// connection is served, one past it is closed unread, and a client that signs
// in makes room for both its channels.
TEST_F(BoundsTest, ConnectionsBeforeSignInAreCappedAndTimed) {
  opt_.maxUnsigned = 2;
  StartServer();
  Client a;
  a.id = Open(a.m, a.r);  // both its channels count until it signs in
  RawSocket silent[2];
  for (RawSocket& s : silent) ASSERT_TRUE(s.ConnectTcp(srv_.Port()));
  RawSocket past;
  ASSERT_TRUE(past.ConnectTcp(srv_.Port()));
  ASSERT_TRUE(past.PeerClosed());
  RawFrame rep;
  for (RawSocket& s : silent) {  // at the cap: served
    EXPECT_TRUE(s.Send(RawFrame(93).Text("406.0.6.1")));
    EXPECT_TRUE(s.Recv(rep));
    EXPECT_NE(rep.I32(4), 0);
  }
  a.db = Connect(a.m, "SUPPLY", "IVANOV", "secret").I32(4);
  ASSERT_NE(a.db, 0);
  RawSocket next[2];
  for (RawSocket& s : next) {
    ASSERT_TRUE(s.ConnectTcp(srv_.Port()));
    EXPECT_TRUE(s.Send(RawFrame(93).Text("406.0.6.1")));
    EXPECT_TRUE(s.Recv(rep));
    EXPECT_NE(rep.I32(4), 0);
  }
}

// As many clients as the cap register and bind their read channels before
// any signs in, as a room of workstations started at once does, and every
// one signs in: a client's second channel is no stranger. One connection past
// them is still closed unread.
TEST_F(BoundsTest, AsManyClientsAsTheCapSignInAtOnce) {
  StartServer();
  std::vector<Client> clients(opt_.maxUnsigned);
  for (Client& c : clients) c.id = Open(c.m, c.r);
  RawSocket past;
  ASSERT_TRUE(past.ConnectTcp(srv_.Port()));
  EXPECT_TRUE(past.PeerClosed());
  for (Client& c : clients) EXPECT_NE(Connect(c.m, "SUPPLY", "IVANOV", "secret").I32(4), 0);
  EXPECT_EQ(srv_.Unsigned(), 0u);
}

// A length a client announces costs the server nothing until its bytes come: a
// statement's text announced at the ceiling, of which 16 bytes came, holds a
// step of room and not the ceiling. Before its sign-in a connection that asks
// anything but a connect is ended before its payload is read.
TEST_F(BoundsTest, AnAnnouncedLengthCostsNothingUntilItsBytesCome) {
  auto clock = std::make_shared<HandClock>();
  SetRetryClock(clock);
  StartServer();
  Client a;
  Join(a);
  const std::int64_t t = a.Begin();  // open: the session looks at the clock after each wait for bytes
  const auto before = static_cast<std::int64_t>(HeapBytes());
  clock->Move(0);
  const auto ceiling = static_cast<std::int32_t>(opt_.maxPayload);
  ASSERT_TRUE(a.m.Write(RawFrame(42).I32(4, a.db).I64(90, t).I32(82, ceiling).Bytes() + std::string(16, 'x')));
  // Its looks: after the header came, at the request's start, after the first payload bytes came.
  ASSERT_TRUE(clock->Seen(3));
  EXPECT_LT(static_cast<std::int64_t>(HeapBytes()) - before, 1 << 20);

  Client b;
  b.id = Open(b.m, b.r);
  const std::string sql = "select 1";
  ASSERT_TRUE(b.m.Send(RawFrame(42).I32(82, static_cast<std::int32_t>(sql.size())), sql));
  EXPECT_TRUE(b.m.PeerClosed());
}

// A record asked at the ceiling costs the server no room of that size: its
// padding goes out a step at a time while the client reads it, and comes whole.
TEST_F(BoundsTest, AnAskedSizeCostsNoRoomOfItsOwn) {
  StartServer();
  Client a;
  Join(a);
  const std::int32_t h = a.OpenCursor("select ID, NAME from GOODS order by ID");
  const auto ceiling = static_cast<std::int32_t>(opt_.maxPayload);
  struct Row {
    const char* name;
    RawFrame ask;
    std::size_t head, tail;  // the bytes before and after the asked record
  };
  for (const Row& row : {Row{"fetch", RawFrame(25).I32(86, h).I32(78, fetFirst).I32(74, ceiling), 110, 0},
                         Row{"table read", RawFrame(6).I32(4, 0).I32(74, ceiling).I32(78, 1), 0, 4}}) {
    SCOPED_TRACE(row.name);
    const auto before = static_cast<std::int64_t>(HeapBytes());
    ASSERT_TRUE(a.m.Send(row.ask));
    std::string first, rest;
    ASSERT_TRUE(a.m.RecvBytes(row.head + 16, first));  // the reply has begun
    EXPECT_LT(static_cast<std::int64_t>(HeapBytes()) - before, 1 << 20);
    ASSERT_TRUE(a.m.RecvBytes(static_cast<std::size_t>(ceiling) - 16 + row.tail, rest));
    const std::string padding = rest.substr(0, rest.size() - row.tail);
    EXPECT_EQ(padding.find_first_not_of('\0'), std::string::npos);
    if (row.tail) { EXPECT_EQ(GetI32(reinterpret_cast<const unsigned char*>(rest.data()) + padding.size()), kErrNoHandle); }
  }
  EXPECT_GT(a.Count(h), 0) << "the session goes on";
}

// A payload reads whole whatever its length beside the room's steps (64 KiB,
// then doubled): at a step, one byte either side of it, and past the second.
TEST_F(BoundsTest, APayloadReadsWholeAcrossTheStepsOfItsRoom) {
  StartServer();
  Client a;
  Join(a);
  std::int32_t id = 5000;
  for (std::size_t len : {65535u, 65536u, 65537u, 131072u, 262145u}) {
    SCOPED_TRACE(len);
    const std::string head = "insert into GOODS values (" + std::to_string(++id) + ", '", tail = "')";
    const std::size_t name = len - head.size() - tail.size();
    ASSERT_EQ(a.Exec(head + std::string(name, 'n') + tail), 0);
    const std::int32_t h = a.OpenCursor("select length(NAME) as ID, 'n' as NAME from GOODS where ID = " + std::to_string(id));
    std::int32_t stored = 0, err = 0;
    EXPECT_TRUE(a.Fetch(h, fetFirst, 0, stored, err));
    EXPECT_EQ(stored, static_cast<std::int32_t>(name));
  }
}

// A session that let go of its only database keeps that place through a
// connect that fails, so signed-in sessions stay within the server's cap: no
// other client takes the place meanwhile, and the session's next connect has it.
TEST_F(BoundsTest, AFailedConnectLeavesTheSessionItsPlace) {
  opt_.maxConnections = 2;
  opt_.signInReserve = 0;
  StartServer();
  Client a, b, c;
  Join(a);
  ASSERT_EQ(a.Ask(RawFrame(12).I32(4, a.db)).I32(98), 0);
  EXPECT_EQ(Connect(a.m, "SUPPLY", "IVANOV", "wrong").I32(98), kErrWrongPassword);
  EXPECT_EQ(srv_.Connections().Used(), 1u);
  Join(b);
  c.id = Open(c.m, c.r);
  EXPECT_EQ(Connect(c.m, "SUPPLY", "IVANOV", "secret").I32(98), kErrTooManyOpen);
  EXPECT_NE(Connect(a.m, "SUPPLY", "IVANOV", "secret").I32(4), 0);
}

TEST_F(BoundsTest, AConnectionWithoutAFirstHeaderIsClosed) {
  opt_.headerWaitMs = 1;
  StartServer();
  RawSocket half;
  ASSERT_TRUE(half.ConnectTcp(srv_.Port()));
  ASSERT_TRUE(half.Write(std::string(50, '\0')));
  ASSERT_TRUE(half.PeerClosed());
  // One that sent its header waits for its client as long as it takes.
  Client a;
  Join(a);
  EXPECT_EQ(a.Exec("select 1"), 0);
}

// A cursor that cannot get a reader of its own (none allowed, or every one
// lent) still sees every commit made before it opened, and so does the
// half-read cursor it reads to its end, at its next use: the commit is to a
// table of its subquery.
TEST_F(BoundsTest, ACursorWithoutAReaderOfItsOwnStillSeesTheLatestCommits) {
  for (std::size_t readers : {0u, 1u}) {
    SCOPED_TRACE(readers);
    TTurvServer srv;
    TServerOptions o = opt_;
    o.readersPerDb = readers;
    std::int32_t err = 0;
    ASSERT_TRUE(srv.Start(o, err));
    Client a, b;
    a.SignIn(srv.Port());
    b.SignIn(srv.Port());
    ASSERT_EQ(b.Exec("create table MARKS (A integer)"), 0);
    const std::string marked = "select ID + 10000 * (select count(*) from MARKS) as ID, NAME from GOODS order by 1";
    const std::int32_t half = a.OpenCursor(marked);
    std::int32_t key = 0;
    ASSERT_TRUE(a.Fetch(half, fetFirst, 0, key, err));
    EXPECT_EQ(key, 1);
    ASSERT_EQ(b.Exec("insert into MARKS values (1)"), 0);
    const std::int32_t fresh = a.OpenCursor(marked);
    ASSERT_TRUE(a.Fetch(fresh, fetFirst, 0, key, err));
    EXPECT_EQ(key, 10001);
    ASSERT_TRUE(a.Fetch(half, fetLast, 0, key, err));
    EXPECT_EQ(key, 11000);
    ASSERT_EQ(b.Exec("drop table MARKS"), 0);
    srv.Stop();
  }
}

// The notice queue: exactly its bound of notices wait, one more cuts the client
// off; notice 50 of a cursor whose notice waits is merged into it, and one per
// cursor waits besides the bound, up to the cursor cap.
TEST(NoticeQueue, HoldsItsBoundAndOneChangeNoticePerCursor) {
  TNoticeQueue q(3, 2);
  RSVHDR n;
  n.cmd = 89;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(q.Push(n)) << i;
  EXPECT_FALSE(q.Push(n));
  RSVHDR change;
  change.cmd = rntCursorChanged;
  change.a78 = csmChange;
  for (std::int32_t h : {7, 8, 7, 8}) EXPECT_TRUE(q.Push((change.hnd = h, change))) << h;
  EXPECT_EQ(q.Size(), 5u);
  EXPECT_FALSE(q.Push((change.hnd = 9, change)));
  // Written out, the notices make room again, the merged ones in their turn.
  std::string out;
  while (!q.Empty()) {
    const std::string_view f = q.Front();
    out.append(f.substr(0, 50));
    q.Wrote(std::min<std::size_t>(50, f.size()));
  }
  EXPECT_EQ(out.size(), 5u * kRsvHdrSize);
  EXPECT_EQ(out.compare(3 * kRsvHdrSize, kRsvHdrSize, HeaderBytes((change.hnd = 7, change))), 0);
  EXPECT_TRUE(q.Push((change.hnd = 9, change)));
  EXPECT_TRUE(q.Push(n));
}

// One commit over a table that a client watches with more cursors than the
// queue's bound does not cut the client off: it gets one notice 50 per cursor.
TEST_F(BoundsTest, OneCommitOverManyCursorsDoesNotCutAClientOff) {
  opt_.noticeQueue = 4;
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  std::set<std::int32_t> cursors;
  for (int i = 0; i < 10; ++i) cursors.insert(a.OpenCursor("select ID, NAME from GOODS"));
  srv_.Hooks().holdNotices = true;
  ASSERT_EQ(b.Exec("update GOODS set NAME = 'x' where ID = 1"), 0);
  ASSERT_EQ(b.Exec("update GOODS set NAME = 'y' where ID = 1"), 0);
  srv_.Hooks().holdNotices = false;
  RSVHDR wake;
  wake.cmd = 89;
  std::int32_t err = 0;
  ASSERT_TRUE(srv_.SendNotice(a.id, wake, err));
  std::set<std::int32_t> told;
  RawFrame n;
  for (std::size_t k = 0; k < cursors.size(); ++k) {
    ASSERT_TRUE(a.r.Recv(n));
    EXPECT_EQ(n.I32(0), 50);
    told.insert(n.I32(4));
  }
  EXPECT_EQ(told, cursors);
  ASSERT_TRUE(a.r.Recv(n));
  EXPECT_EQ(n.I32(0), 89);
  EXPECT_EQ(a.Exec("select 1"), 0);
}

}  // namespace
