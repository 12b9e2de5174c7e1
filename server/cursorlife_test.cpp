// What a cursor holds over its life and gives back: the reader a database
// lends it (whatever way the cursor ends), the snapshot it reads (no longer
// than a bound), the tables whose changes it follows, and its share of the
// whole server's connections and memory.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "dbclient/wire/fisatext.h"
#include "foundation/retryclock.h"
#include "server/access.h"
#include "server/caps.h"
#include "server/cursor.h"
#include "server/reqbound.h"
#include "server/testclient.h"
#include "testing/foundation/waits.h"
#include "testing/servertest.h"

namespace {

// A clock that stands where the test sets it.
class SetClock : public RetryClock {
 public:
  std::int64_t NowMs() override { return now_; }
  void SleepMs(std::uint32_t ms) override { now_ += ms; }
  std::atomic<std::int64_t> now_{0};
};

// A clock every look at which costs a millisecond, so that a statement's
// time is the work it does: the request bound looks every few thousand steps.
class TickClock : public RetryClock {
 public:
  std::int64_t NowMs() override { return ++now_; }
  void SleepMs(std::uint32_t ms) override { now_ += ms; }
  std::atomic<std::int64_t> now_{0};
};

// The bounds a test starts its server with; 0 keeps the server's own.
struct Bounds {
  std::uint32_t snapshotMs = 0, statementMs = 0;
};

class CursorLifeTest : public ServerTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("create table GOODS (ID integer primary key, NAME text)", {}, err));
    ASSERT_TRUE(store.Run("insert into GOODS with recursive s(v) as (select 1 union all select v + 1 from s "
                          "where v < 100) select v, 'row' from s",
                          {}, err));
    for (const char* ddl : {"create table ListLICBas (Kyy integer primary key, Num text)",
                            "create table MARKS (ID integer primary key, NAME text)",
                            "create table OTHER (ID integer primary key)",
                            "create table BULK (ID integer primary key, DATA blob)",
                            "create view MARKED as select ID, NAME from MARKS"})
      ASSERT_TRUE(store.Run(ddl, {}, err)) << ddl;
    TUserStore users(store);
    ASSERT_TRUE(users.AddUser("VISITOR", "look", err) && users.SetRole("VISITOR", kRoleGuest, err)) << err;
  }
  void TearDown() override {
    SetRetryClock(nullptr);
    ServerTest::TearDown();
  }
  // Whether a checkpoint now copies every commit into the data file: no
  // snapshot older than the last commit is held.
  bool CheckpointPasses() {
    TSqlStore probe;
    std::int32_t err = 0;
    std::vector<TSqlRow> rows;
    EXPECT_TRUE(probe.Open(opt_.dataFile, err) && probe.Run("pragma wal_checkpoint(passive)", {}, err, &rows));
    return !rows.empty() && rows[0][1].i == rows[0][2].i;
  }
  // Registers c with srv and connects its database; the reply of the connect.
  static RawFrame JoinTo(TTurvServer& srv, Client& c) {
    EXPECT_TRUE(c.m.ConnectTcp(srv.Port()));
    c.Ask(RawFrame(93).Text("406.0.6.1"));
    const std::string text = "v1,0,0,SUPPLY,IVANOV,secret,";
    RawFrame rep = c.Ask(RawFrame(9).I32(74, static_cast<std::int32_t>(text.size())), text);
    c.db = rep.I32(4);
    return rep;
  }
  // Opens a cursor over every row of GOODS and reads them all; the error.
  static std::int32_t ReadAll(Client& c, std::int32_t* handle = nullptr) {
    std::int32_t err = 0;
    const std::int32_t h = c.OpenCursor("select ID, NAME from GOODS", &err);
    if (handle) *handle = h;
    if (h == 0) return err;
    RawFrame rep = c.Ask(RawFrame(47).I32(86, h).I64(90, 100));  // PosKey of the last row reads every row
    return rep.I32(4) == 100 ? 0 : rep.I32(98);
  }
  void Join(Client& c, const std::string& user = "IVANOV", const std::string& psw = "secret") {
    c.id = Open(c.m, c.r);
    c.db = Connect(c.m, "SUPPLY", user, psw).I32(4);
    ASSERT_NE(c.db, 0);
  }
  // Starts the server with the bounds given on a clock every look at which
  // costs a millisecond, joins a to it and opens a cursor over sel there (its
  // handle in h, 0 when it did not open); the clock.
  std::shared_ptr<TickClock> OpenTicking(Client& a, std::int32_t& h, const char* sel, Bounds bounds = {}) {
    auto clock = std::make_shared<TickClock>();
    SetRetryClock(clock);
    if (bounds.snapshotMs) opt_.snapshotMs = bounds.snapshotMs;
    if (bounds.statementMs) opt_.statementMs = bounds.statementMs;
    StartServer();
    Join(a);
    h = a.OpenCursor(sel);
    return clock;
  }
};

// Shuts the server's snapshot gate as a round's close does while a brief
// snapshot is held: the shutter's, let go of as the shutter ends, when, the
// last, it lets the gate open as the session starting the log over would.
struct GateShutter {
  explicit GateShutter(TSnapshotGate& g) : gate(g) {
    gate.Due(this, 0, 0);  // a snapshot due at once: an instant's round is on
    EXPECT_TRUE(gate.Pass(this, false));
    EXPECT_FALSE(gate.Close());
  }
  ~GateShutter() {
    if (gate.Due(this, INT64_MAX, 0) == TSnapshotGate::kStartOver) gate.Copied();
  }
  TSnapshotGate& gate;
};

// A cursor over a store of its own with the pool it takes readers from.
struct CursorRig {
  explicit CursorRig(const std::string& file, std::size_t readers, const std::string& role = {}) : pool(store, readers) {
    std::int32_t err = 0;
    EXPECT_TRUE(store.Open(file, err));
    if (!role.empty()) store.Restrict(role, "VISITOR");
  }
  std::unique_ptr<TSrvCursor> Open(const std::string& sel, std::int32_t& err) {
    FISA fi;
    std::string message;
    EXPECT_TRUE(FisaFromText("v1," + kRows, fi, message)) << message;
    auto cur = std::make_unique<TSrvCursor>(store, &pool, 1u << 20, 1, std::move(fi), "v1," + kRows);
    cur->Open("?", sel, err);
    return cur;
  }
  TSqlStore store;
  TReaderPool pool;
};

// Whatever way a cursor ends, its reader goes back: opens that fail (at
// prepare, refused by the role, at their first row, at their parameter) one
// past the pool's size, a half-read cursor closed, and one whose reader the
// pool takes back.
TEST_F(CursorLifeTest, EveryWayACursorEndsGivesItsReaderBack) {
  constexpr std::size_t kReaders = 2;
  constexpr int kLongest = 4096;  // the longest value a statement may take
  struct Case {
    const char* what;
    std::string role, sel;
    std::int32_t err;
    std::string params;  // set after the open, when not empty
  };
  const Case cases[] = {
      {"a typo", {}, "selct ID, NAME from GOODS", kErrSyntax, {}},
      {"a refused table", std::string(kRoleGuest), "select ID, NAME from GOODS", kErrSyntax, {}},
      {"its first row fails", {}, "select abs(-9223372036854775807 - 1) as ID, NAME from GOODS", kErrStore, {}},
      {"its parameter is too long", {}, "select ID, NAME from GOODS where NAME <> ?", kErrNoMemory,
       "'" + std::string(kLongest + 1, 'x') + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CursorRig rig(opt_.dataFile, kReaders, c.role);
    rig.store.Bound(nullptr, kLongest);
    for (std::size_t i = 0; i <= kReaders; ++i) {
      std::int32_t err = 0;
      const auto failed = rig.Open(c.sel, err);  // holds nothing, alive or gone
      if (!c.params.empty()) {
        EXPECT_EQ(err, 0);
        failed->SetParams(c.params, err);
      }
      EXPECT_EQ(err, c.err);
      EXPECT_EQ(rig.pool.Lent(), 0u) << i;
    }
  }
  CursorRig rig(opt_.dataFile, kReaders);
  std::int32_t err = 0;
  std::vector<std::unique_ptr<TSrvCursor>> half;
  for (std::size_t i = 0; i <= kReaders; ++i) {
    half.push_back(rig.Open("select ID, NAME from GOODS", err));
    ASSERT_EQ(err, 0);
    EXPECT_EQ(rig.pool.Lent(), std::min(i + 1, kReaders)) << i;
  }
  // The oldest was read to its end for the last one's reader; it holds none.
  EXPECT_EQ(half[0]->Kept(), 100);
  half[1].reset();
  EXPECT_EQ(rig.pool.Lent(), kReaders - 1);
  half.clear();
  EXPECT_EQ(rig.pool.Lent(), 0u);
  EXPECT_EQ(rig.pool.Open(), kReaders);
}

// Opens that fail, as many as the pool lends and one more, leave the session
// and the server serving: a good cursor opens and reads after them. One that
// failed at its first row was watched by then; the next commit to its table
// finds no trace of it.
TEST_F(CursorLifeTest, FailedOpensPastThePoolLeaveTheSessionServing) {
  opt_.readersPerDb = 2;
  StartServer();
  Client a, g, b;
  Join(a);
  Join(g, "VISITOR", "look");
  Join(b);
  std::int32_t err = 0, key = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.OpenCursor("selct ID, NAME from GOODS", &err), 0);
    EXPECT_EQ(g.OpenCursor("select ID, NAME from GOODS", &err), 0);
    EXPECT_EQ(err, kErrSyntax);
    EXPECT_EQ(a.OpenCursor("select abs(-9223372036854775807 - 1) as ID, NAME from GOODS", &err), 0);
    EXPECT_EQ(err, kErrStore);
  }
  ASSERT_EQ(b.Exec("insert into GOODS values (101, 'new')"), 0);
  for (Client* c : {&a, &g}) {
    const std::int32_t h = c->OpenCursor(c == &a ? "select ID, NAME from GOODS" : "select Num as ID, 'x' as NAME from ListLICBas");
    ASSERT_NE(h, 0);
    c->Fetch(h, fetFirst, 0, key, err);
    EXPECT_EQ(err, 0);
  }
}

// A cursor is read again, and its client told, when any table its SELECT
// reads changes: the table of a join, of a subquery, under a view; a commit
// to a table it does not read tells it nothing.
TEST_F(CursorLifeTest, ACommitToAnyTableACursorReadsMarksItAndTellsItsClient) {
  struct Case {
    const char* what;
    std::string sel;
    std::int32_t before, after;  // the first row's key before and after the commit
  };
  const Case cases[] = {
      {"a join", "select G.ID as ID, M.NAME as NAME from GOODS G join MARKS M on M.ID = G.ID order by 1", 0, 1},
      {"a subquery", "select ID + 1000 * (select count(*) from MARKS) as ID, NAME from GOODS order by 1", 1, 1001},
      {"a view", "select G.ID as ID, V.NAME as NAME from GOODS G join MARKED V on V.ID = G.ID order by 1", 0, 1},
  };
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  std::int32_t err = 0, key = 0;
  const std::int32_t other = a.OpenCursor("select ID, 'x' as NAME from OTHER");
  ASSERT_NE(other, 0);
  RSVHDR marker;
  marker.cmd = 89;
  RawFrame n;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(b.Exec("delete from MARKS"), 0);
    const std::int32_t h = a.OpenCursor(c.sel);
    ASSERT_NE(h, 0);
    key = 0;
    a.Fetch(h, fetFirst, 0, key, err);
    EXPECT_EQ(key, c.before);
    ASSERT_EQ(b.Exec("insert into OTHER values (null)"), 0);  // told to the cursor on OTHER alone
    ASSERT_EQ(b.Exec("insert into MARKS values (1, 'one')"), 0);
    ASSERT_TRUE(srv_.SendNotice(a.id, marker, err));
    std::vector<std::int32_t> told;
    while (a.r.Recv(n) && n.I32(0) == 50) told.push_back(n.I32(4));
    EXPECT_EQ(n.I32(0), 89);
    EXPECT_EQ(told, (std::vector<std::int32_t>{other, h}));
    ASSERT_TRUE(a.Fetch(h, fetFirst, 0, key, err));
    EXPECT_EQ(key, c.after);
    a.Ask(RawFrame(22).I32(74, h));
  }
  // The session's own commit reads its cursor again, without a notice.
  const std::int32_t h = a.OpenCursor(cases[1].sel);
  ASSERT_EQ(a.Exec("insert into MARKS values (2, 'two')"), 0);
  ASSERT_TRUE(a.Fetch(h, fetFirst, 0, key, err));
  EXPECT_EQ(key, 2001);
}

// A half-read cursor opened at an instant of the bound keeps its snapshot
// until the next and not a millisecond longer: the next request of its
// session then lets go of it, commits of others
// then pass to the data file and the log stays bounded, and the cursor reads
// on from its row in a new snapshot.
TEST_F(CursorLifeTest, AHalfReadCursorKeepsItsSnapshotForTheBoundAndNotPast) {
  const auto clock = std::make_shared<SetClock>();
  SetRetryClock(clock);
  opt_.snapshotMs = 1000;
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  const std::string bulk = "insert into BULK (DATA) values (randomblob(200000))";
  const std::int32_t half = a.OpenCursor("select ID, NAME from GOODS order by ID");
  ASSERT_NE(half, 0);
  std::int32_t key = 0, err = 0;
  ASSERT_TRUE(a.Fetch(half, fetFirst, 0, key, err));
  for (std::int64_t now : {999, 1000}) {
    clock->now_ = now;
    EXPECT_EQ(a.Count(0), 0);  // any request of the session: no cursor of that handle
    ASSERT_EQ(b.Exec(bulk), 0);
    EXPECT_EQ(CheckpointPasses(), now == 1000) << now;
  }
  for (int i = 0; i < 60; ++i) ASSERT_EQ(b.Exec(bulk), 0);
  // SQLite's own checkpoint after 1000 pages starts the log over.
  EXPECT_LT(std::filesystem::file_size(opt_.dataFile + "-wal"), 6u << 20);
  ASSERT_TRUE(a.Fetch(half, fetRel, 1, key, err));
  EXPECT_EQ(key, 2);
  EXPECT_EQ(a.Count(half), 100);
}

// A session that sends nothing lets go of its cursors' snapshots by itself.
TEST_F(CursorLifeTest, AnIdleHalfReadCursorLetsGoOfItsSnapshotUnasked) {
  const auto clock = std::make_shared<SetClock>();
  SetRetryClock(clock);
  opt_.snapshotMs = 50;
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  ASSERT_NE(a.OpenCursor("select ID, NAME from GOODS"), 0);
  ASSERT_EQ(b.Exec("insert into OTHER values (null)"), 0);
  EXPECT_FALSE(CheckpointPasses());
  clock->now_ = 50;
  ASSERT_TRUE(srv_.WaitParked(1, kHangMs));
  EXPECT_TRUE(CheckpointPasses());
}

// A list opened while an instant's snapshots let go and the log is copied
// passes at once but briefly: its session lets go of it as the open ends, and
// once the last snapshot due at the instant has gone the log starts over at
// that instant, however long the let-go and the copy take beside the gate's
// bound (gateMs 0: any). Before, a list opened past the bound took a place in
// the log that kept it from starting over until the list's own instant; with
// lists opening all the time, at no instant. The session holding the snapshot
// sends nothing: it lets go when it wakes for its instant.
TEST_F(CursorLifeTest, AListOpenedWhileAnInstantsSnapshotsLetGoLeavesTheLogToStartOver) {
  const auto clock = std::make_shared<SetClock>();
  SetRetryClock(clock);
  for (const std::uint32_t gateMs : {250u, 0u}) {
    SCOPED_TRACE(gateMs);
    TServerOptions o = opt_;
    o.snapshotMs = 1000;
    o.gateMs = gateMs;
    TTurvServer srv;
    std::int32_t err = 0;
    clock->now_ = 0;
    ASSERT_TRUE(srv.Start(o, err)) << err;
    Client held, opener, writer;
    for (Client* c : {&held, &opener, &writer}) ASSERT_NE(JoinTo(srv, *c).I32(4), 0);
    ASSERT_NE(held.OpenCursor("select ID, NAME from GOODS"), 0);  // left half-read: due at 1000
    for (int i = 0; i < 10; ++i) ASSERT_EQ(writer.Exec("insert into BULK (DATA) values (randomblob(20000))"), 0);
    const std::string wal = opt_.dataFile + "-wal";
    const std::uintmax_t before = std::filesystem::file_size(wal);
    clock->now_ = 1000;
    ASSERT_NE(opener.OpenCursor("select ID, NAME from GOODS"), 0);  // left half-read too
    ASSERT_TRUE(srv.WaitParked(2, kHangMs));  // the held list and the brief one
    ASSERT_TRUE(Eventually([&] { return !srv.Gate().InRound(); }));
    ASSERT_EQ(writer.Exec("insert into OTHER values (null)"), 0);
    EXPECT_LE(std::filesystem::file_size(wal), before);  // written again from its start, not past its end
    srv.Stop();
  }
}

// A session holding the writers' turn never waits at the snapshot gate: a
// cursor opened while a transaction of another of its databases is open is
// answered while the gate is shut (the clock stands still, so a wait there
// would last until the gate opened). A save through a cursor gives the turn
// back once its row is stored: its list, read again, waits at the gate while
// another session's transaction begins. Before, the save held the turn at the
// gate for its whole bound, and every writer behind it waited as long.
TEST_F(CursorLifeTest, ASessionHoldingTheWritersTurnNeverWaitsAtTheGate) {
  const auto clock = std::make_shared<SetClock>();
  SetRetryClock(clock);
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  const std::int32_t marks = a.OpenCursor("select ID, NAME from MARKS");
  ASSERT_NE(marks, 0);
  const std::int32_t second = Connect(a.m, "SUPPLY", "IVANOV", "secret").I32(4);
  ASSERT_NE(second, 0);
  std::optional<GateShutter> shut(srv_.Gate());
  std::string rec(15, '\0');
  rec[0] = 7;  // ID 7, NAME empty
  ASSERT_TRUE(a.m.Send(RawFrame(46).I32(86, marks).I32(78, cutNEW).I32(74, 0).I32(82, 15), rec));
  ASSERT_TRUE(Eventually([&] { return srv_.Gate().Away() == 1; }));  // the save's list waits at the gate
  const std::int64_t t = b.Begin();
  EXPECT_NE(t, 0) << "the turn came back";
  b.End(t, false);
  shut.reset();
  RawFrame saved;
  std::string stored;
  ASSERT_TRUE(a.m.Recv(saved) && a.m.RecvBytes(rec.size(), stored));
  EXPECT_EQ(saved.I32(98), 0);
  EXPECT_EQ(saved.I32(74), 1) << "the row's number in the cursor read again";
  shut.emplace(srv_.Gate());
  const std::int32_t first = std::exchange(a.db, second);
  const std::int64_t held = a.Begin();
  ASSERT_NE(held, 0);
  a.db = first;
  std::int32_t err = 0;
  EXPECT_NE(a.OpenCursor("select ID, NAME from GOODS", &err), 0) << err;
  a.db = second;
  a.End(held, false);
}

// The snapshots of all cursors go together at instants every bound apart: a
// fresh one at the first instant after it began, opened just before an
// instant, at it and just past it.
TEST_F(CursorLifeTest, SnapshotsFallDueAtTheNextInstantOfTheBound) {
  const auto clock = std::make_shared<SetClock>();
  SetRetryClock(clock);
  CursorRig rig(opt_.dataFile, 1);
  TRequestBound bound;
  rig.store.Bound(&bound, 0);
  struct Case {
    std::int64_t openedAt, due;
  };
  for (const Case c : {Case{0, 1000}, Case{999, 1000}, Case{1000, 2000}, Case{1001, 2000}}) {
    clock->now_ = c.openedAt;
    bound.Begin(60000);
    std::int32_t err = 0;
    const auto cur = rig.Open("select ID, NAME from GOODS order by ID", err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(cur->SnapshotDue(1000), c.due) << c.openedAt;
  }
}

// The SELECT whose every row costs a few looks of the bound (a pair of tables
// walked for it), so that on the tick clock reading more rows takes longer.
const char kSlowSelect[] =
    "select ID, NAME from GOODS where (select count(*) from GOODS g2, GOODS g3 "
    "where g2.ID <= 5 + GOODS.ID * 0) > 0 order by ID";

// A request of cursor h for a frame of rows rows (op, and step for a move).
RawFrame FrameRq(std::int32_t h, std::int32_t rows, std::int32_t op, std::uint8_t step = 0) {
  RawFrame rq = RawFrame(81).I32(86, h).I32(78, op).I32(82, rows).I64(90, 1);
  rq.b[73] = step;
  return rq;
}

// Reads the reply to a frame request of op from c; its code. The coded block
// of a reply that says done is read and dropped.
std::int32_t FrameReplyCode(Client& c, std::int32_t op) {
  RawFrame r;
  EXPECT_TRUE(c.m.Recv(r));
  std::string coded;
  if (op != frmcInit && (r.I32(78) & 0xFF)) {
    EXPECT_TRUE(c.m.RecvBytes(static_cast<std::size_t>(r.I32(86)), coded));
  }
  return r.I32(98);
}

// Asks cursor h of c for a frame of rows rows (op, and step for a move); the
// reply's code.
std::int32_t AskFrame(Client& c, std::int32_t h, std::int32_t rows, std::int32_t op, std::uint8_t step = 0) {
  EXPECT_TRUE(c.m.Send(FrameRq(h, rows, op, step)));
  return FrameReplyCode(c, op);
}

// Reads rows from..to of cursor h one fetch at a time; the clock after each
// row (at[0] the clock before the first), empty when a fetch failed.
std::vector<std::int64_t> ReadRows(Client& c, std::int32_t h, int from, int to, const std::atomic<std::int64_t>& now) {
  std::vector<std::int64_t> at{now};
  for (int i = from; i <= to; ++i) {
    std::int32_t key = 0, err = 0;
    const bool ok = c.Fetch(h, i == 1 ? fetFirst : fetRel, 1, key, err);
    EXPECT_TRUE(ok && key == i) << "row " << i << " err " << err;
    if (!ok || key != i) return {};
    at.push_back(now);
  }
  return at;
}

// A cursor read without a pause reads to its end at its pace, whatever its
// SELECT costs: it goes back to its row once, at the first instant after it
// opened, and keeps that snapshot while it is read. The whole read takes
// several times the statement bound and every bound of the snapshot: before,
// it went back again at later instants, each way back five times the one
// before, and the first past the statement bound failed the read.
TEST_F(CursorLifeTest, ACursorReadWithoutAPauseReadsToItsEndAtItsPace) {
  Client a;
  std::int32_t h = 0;
  const auto clock = OpenTicking(a, h, kSlowSelect, {.snapshotMs = 20, .statementMs = 60});
  ASSERT_NE(h, 0);
  constexpr int kRows = 100, kPart = 20;
  const std::vector<std::int64_t> at = ReadRows(a, h, 1, kRows, clock->now_);
  ASSERT_EQ(at.size(), kRows + 1u);
  ASSERT_GT(at[kRows] - at[0], 5 * opt_.statementMs);
  // Its last rows cost what its first did (a quarter more at most: they read
  // the same, the clock is looked at once more when a wait for a request ends).
  const std::int64_t first = at[kPart] - at[0], last = at[kRows] - at[kRows - kPart];
  EXPECT_LE(4 * last, 5 * first) << first << " " << last;
  EXPECT_TRUE(srv_.WaitParked(1, 0));
  EXPECT_FALSE(srv_.WaitParked(2, 0));
}

// A cursor whose client paused lets go of its snapshot, and going back to its
// row after the pause takes as long as its rows took to read: longer than the
// statement bound, which it is given again, so the read goes on (it failed
// with 10060). Its snapshot then stays while it is read, going a whole bound
// after its last use.
TEST_F(CursorLifeTest, ACursorReadAgainAfterAPauseGoesBackPastTheStatementBound) {
  Client a;
  std::int32_t h = 0;
  const auto clock = OpenTicking(a, h, kSlowSelect, {.snapshotMs = 1000, .statementMs = 60});
  ASSERT_NE(h, 0);
  std::vector<std::int64_t> at = ReadRows(a, h, 1, 60, clock->now_);
  ASSERT_FALSE(at.empty());
  ASSERT_GT(at.back() - at.front(), 2 * opt_.statementMs);
  ASSERT_LT(at.back(), opt_.snapshotMs);  // read in one snapshot
  clock->now_ = 2 * opt_.snapshotMs;      // the pause
  ASSERT_FALSE(ReadRows(a, h, 61, 62, clock->now_).empty());
  EXPECT_TRUE(srv_.WaitParked(1, 0));
  // Read on within the next bound, it keeps the snapshot it went back for.
  clock->now_ = 3 * opt_.snapshotMs - 1;
  ASSERT_FALSE(ReadRows(a, h, 63, 63, clock->now_).empty());
  clock->now_ = 3 * opt_.snapshotMs + 1;
  ASSERT_FALSE(ReadRows(a, h, 64, 64, clock->now_).empty());
  EXPECT_FALSE(srv_.WaitParked(2, 0));
  // Left a whole bound, it lets go.
  clock->now_ = 5 * opt_.snapshotMs;
  EXPECT_EQ(a.Count(0), 0);
  EXPECT_TRUE(srv_.WaitParked(2, 0));
}

// A way back longer than the snapshot's bound leaves the cursor reading at
// its pace: its snapshot stays a whole bound after the way back ends. Before,
// its use was noted as the way back began, so the snapshot was due when it
// ended and every later fetch went back again, each as long as the first.
TEST_F(CursorLifeTest, AWayBackLongerThanTheBoundLeavesTheCursorAtItsPace) {
  Client a;
  std::int32_t h = 0;
  const auto clock = OpenTicking(a, h, kSlowSelect, {.snapshotMs = 20});
  ASSERT_NE(h, 0);
  constexpr int kRows = 60, kAfter = 3;
  ASSERT_FALSE(ReadRows(a, h, 1, kRows, clock->now_).empty());
  clock->now_ += 10 * opt_.snapshotMs;  // the pause
  const std::vector<std::int64_t> at = ReadRows(a, h, kRows + 1, kRows + kAfter, clock->now_);
  ASSERT_EQ(at.size(), kAfter + 1u);
  const std::int64_t back = at[1] - at[0];
  ASSERT_GT(back, opt_.snapshotMs) << "the way back takes longer than the bound";
  for (int i = 2; i <= kAfter; ++i) EXPECT_LT(4 * (at[i] - at[i - 1]), back) << "row " << kRows + i;
}

// A list paged by frames over a slow SELECT, idle past an instant, goes back
// on its next page and is given the time all its pages took, not the last
// page's alone: the page is served.
TEST_F(CursorLifeTest, AListPagedByFramesGoesBackPastTheStatementBound) {
  Client a;
  std::int32_t h = 0;
  const auto clock = OpenTicking(a, h, kSlowSelect, {.snapshotMs = 1000, .statementMs = 30});
  ASSERT_NE(h, 0);
  constexpr std::int32_t kFrame = 5, kPages = 18;
  const auto frame = [&](std::int32_t op, std::uint8_t step = 0) { return AskFrame(a, h, kFrame, op, step); };
  ASSERT_EQ(frame(frmcInit), 0);
  ASSERT_EQ(frame(frmcFill), 0);
  const std::int64_t from = clock->now_;
  for (int i = 0; i < kPages; ++i) ASSERT_EQ(frame(frmcMove, frcuPGU), 0) << i;
  ASSERT_GT(clock->now_ - from, 3 * opt_.statementMs);
  ASSERT_LT(clock->now_, opt_.snapshotMs);  // paged in one snapshot
  // The session codes the next page ahead before it reads a request: one more
  // request answered, and that is over before the clock moves.
  EXPECT_EQ(a.Count(0), 0);
  clock->now_ = 2 * opt_.snapshotMs;  // the pause
  EXPECT_EQ(frame(frmcMove, frcuPGU), 0);
}

// The page a session codes ahead is read under a bound of its own: a page
// forward that used most of its bound leaves the next page, read ahead, the
// whole bound, and the next page forward is served. A page of 20 rows takes
// about 25 looks of the clock, two pages more than the bound of 40.
//
// The server starts on a clock that stands, which its own waits read (a
// client's notices, the session's idle stamp); a request's bound reads the
// retry clock as the request begins, one that ticks, set after the start: the
// looks counted are the session's statements' alone, whatever the server's
// other threads do. The fill and the page forward go in one write, so the
// session finds the page forward waiting and codes nothing ahead of it: the
// page forward reads its own page. Once the bound's clock is read after its
// reply, the page ahead has begun, and the next page forward is answered when
// it has ended.
TEST_F(CursorLifeTest, APageCodedAheadHasABoundOfItsOwn) {
  SetRetryClock(std::make_shared<SetClock>());
  opt_.snapshotMs = 100000;
  opt_.statementMs = 40;
  StartServer();
  const auto ticks = std::make_shared<TickClock>();
  SetRetryClock(ticks);
  Client a;
  Join(a);
  const std::int32_t h = a.OpenCursor(kSlowSelect);
  ASSERT_NE(h, 0);
  constexpr std::int32_t kPage = 20;
  ASSERT_EQ(AskFrame(a, h, kPage, frmcInit), 0);
  const std::size_t asked = srv_.FrameBytes().Asked();
  ASSERT_TRUE(a.m.Write(FrameRq(h, kPage, frmcFill).Bytes() + FrameRq(h, kPage, frmcMove, frcuPGU).Bytes()));
  ASSERT_EQ(FrameReplyCode(a, frmcFill), 0);
  ASSERT_EQ(FrameReplyCode(a, frmcMove), 0);
  const std::int64_t replied = ticks->now_;
  // The two replies took room; a page coded ahead takes room as well.
  const auto codedAhead = [&] { return srv_.FrameBytes().Asked() > asked + 2; };
  ASSERT_TRUE(Eventually([&] { return ticks->now_ > replied || codedAhead(); }));
  EXPECT_EQ(AskFrame(a, h, kPage, frmcMove, frcuPGU), 0);
  EXPECT_TRUE(codedAhead()) << "no page was coded ahead";
}

// A cursor let go of is closed without being read again: its close takes no
// new snapshot, so it passes while the gate is shut; read again, it would
// wait there the gate's whole bound.
TEST_F(CursorLifeTest, AParkedCursorIsClosedWithoutGoingBack) {
  Client a;
  std::int32_t h = 0;
  const auto clock = OpenTicking(a, h, "select ID, NAME from GOODS");
  ASSERT_NE(h, 0);
  clock->now_ += opt_.snapshotMs;
  EXPECT_EQ(a.Count(0), 0);  // any request of the session parks the cursor
  ASSERT_TRUE(Eventually([&] { return !srv_.Gate().InRound(); }));  // the instant's round is over
  const GateShutter shut(srv_.Gate());
  const std::int64_t from = clock->now_;
  EXPECT_EQ(a.Ask(RawFrame(22).I32(74, h)).I32(98), 0);
  EXPECT_LT(clock->now_ - from, opt_.gateMs);
}

// A session that ends takes its snapshots off the gate: after a client left
// with a half-read list, a list opened past that list's instant passes at
// once. Before, every later open waited the gate's whole bound, and the log
// never started over.
TEST_F(CursorLifeTest, AClientThatLeftWithAHalfReadListKeepsNoOpenWaiting) {
  const auto clock = std::make_shared<TickClock>();
  SetRetryClock(clock);
  StartServer();
  Client b;
  Join(b);
  {
    Client a;
    Join(a);
    ASSERT_NE(a.OpenCursor("select ID, NAME from GOODS"), 0);  // left half-read
  }
  ASSERT_TRUE(Eventually([&] { return srv_.Connections().Used() == 1; }));  // a's session ended
  clock->now_ += opt_.snapshotMs;
  const std::int64_t from = clock->now_;
  ASSERT_NE(b.OpenCursor("select ID, NAME from GOODS"), 0);
  EXPECT_LT(clock->now_ - from, opt_.gateMs);
}

// Lists open in several sessions whose snapshots overlap all the time (each
// window reads its list again every 300 ms, one after another, beside a list
// left half-read) still let the store's log start over: their snapshots go
// together at the instants of the bound, the last session to let go copies
// the whole log, so that a list read again before the next commit does not
// hold the log, and a steady writer's log stays under a bound for as many
// instants as it runs (it grew with every commit) when no list opens while
// an instant's copy runs.
TEST_F(CursorLifeTest, ListsOpenInSeveralSessionsKeepTheLogBounded) {
  const auto clock = std::make_shared<SetClock>();
  SetRetryClock(clock);
  opt_.snapshotMs = 1000;
  StartServer();
  constexpr int kWindows = 3, kSteps = 400, kStepMs = 100;
  Client w[kWindows], writer;
  std::int32_t list[kWindows] = {};
  for (int k = 0; k < kWindows; ++k) {
    Join(w[k]);
    ASSERT_NE(w[k].OpenCursor("select ID, NAME from GOODS order by NAME"), 0);  // left half-read
  }
  Join(writer);
  const std::string wal = opt_.dataFile + "-wal";
  std::uintmax_t most = 0, written = 0;
  for (int step = 0; step < kSteps; ++step) {
    clock->now_ = step * kStepMs;
    if (clock->now_ % opt_.snapshotMs == 0) {
      for (Client& c : w) EXPECT_EQ(c.Count(0), 0);  // any request of the session
    }
    Client& c = w[step % kWindows];
    std::int32_t& h = list[step % kWindows];
    if (h) c.Ask(RawFrame(22).I32(74, h));
    ASSERT_NE(h = c.OpenCursor("select ID, NAME from GOODS order by ID"), 0);
    ASSERT_EQ(writer.Exec("insert into BULK (DATA) select randomblob(3000) from GOODS where ID <= 5"), 0);
    written += 5 * 3000;
    most = std::max(most, std::filesystem::file_size(wal));
  }
  // More than the bound went through the log, which a log that never starts over would keep.
  const std::uintmax_t bound = TSqlStore::kLogLimitBytes + (1 << 20);
  ASSERT_GT(written, bound);
  EXPECT_LT(most, bound) << most;
}

// A database lends its cursors at most eight readers, as the server starts by
// default: eight half-read cursors hold one each, a ninth takes the oldest's
// (that cursor read to its end) and every cursor reads on.
TEST_F(CursorLifeTest, ADatabaseLendsEightReadersAndTheNinthCursorTakesTheOldests) {
  StartServer();
  Client a;
  Join(a);
  std::vector<std::int32_t> cursors;
  std::int32_t key = 0, err = 0;
  for (std::size_t n = 1; n <= 9; ++n) {
    cursors.push_back(a.OpenCursor("select ID, NAME from GOODS order by ID"));
    ASSERT_TRUE(a.Fetch(cursors.back(), fetFirst, 0, key, err));
    EXPECT_EQ(srv_.Connections().Used(), 1 + std::min<std::size_t>(n, 8)) << n;  // the database and its readers
  }
  for (std::int32_t h : cursors) {
    ASSERT_TRUE(a.Fetch(h, fetRel, 1, key, err));
    EXPECT_EQ(key, 2);
  }
}

// The whole server's cap counts, its reserve serving reserved takes only, and
// a cap that counts into a wider one: each at its limit and one past it.
TEST(Caps, StopAtTheirLimitsAndKeepTheReserveForReservedTakes) {
  TCap all(4, 1);
  TCap mine(2, 0, &all);
  const struct {
    TCap* cap;
    std::size_t n;
    bool reserved, taken;
  } steps[] = {
      {&mine, 2, false, true},  {&mine, 1, false, false},  // mine at its cap
      {&all, 1, false, true},   {&all, 1, false, false},   // all at its cap less the reserve
      {&all, 1, true, true},    {&all, 1, true, false},    // the reserve taken, none past it
  };
  for (const auto& s : steps) EXPECT_EQ(s.cap->TakeCount(s.n, s.reserved), s.taken) << s.n;
  EXPECT_EQ(all.Used(), 4u);
  mine.Give(1);
  EXPECT_EQ(all.Used(), 3u);
  {
    TCap::THeld h = all.Take(1, true);
    EXPECT_TRUE(h);
    EXPECT_FALSE(all.Take(1, true));
  }
  EXPECT_EQ(all.Used(), 3u);
  TCap wide(1);
  TCap narrow(5, 0, &wide);
  EXPECT_FALSE(narrow.TakeCount(2));  // the wider cap refuses: nothing stays taken
  EXPECT_EQ(narrow.Used(), 0u);
}

// The server's SQLite connections (databases and readers) stop at their cap
// less the sign-in reserve, which a session's first database still takes;
// a cursor that gets no reader reads on, and a database let go makes room.
TEST_F(CursorLifeTest, TheServersConnectionsStopAtTheirCapAndASignInIsAlwaysServed) {
  opt_.maxConnections = 4;
  opt_.signInReserve = 1;
  StartServer();
  Client a, b, c;
  ASSERT_EQ(JoinTo(srv_, a).I32(98), 0);
  std::int32_t key = 0, err = 0;
  const std::int32_t first = a.OpenCursor("select ID, NAME from GOODS order by ID");
  ASSERT_TRUE(a.Fetch(first, fetFirst, 0, key, err));
  EXPECT_EQ(srv_.Connections().Used(), 2u);  // the database and its cursor's reader
  const std::int32_t second = Connect(a.m, "SUPPLY", "IVANOV", "secret").I32(4);
  EXPECT_NE(second, 0);
  RawFrame past = Connect(a.m, "SUPPLY", "IVANOV", "secret");
  EXPECT_EQ(past.I32(4), 0);
  EXPECT_EQ(past.I32(98), kErrTooManyOpen);
  // No reader to be had: the cursor takes its session's other one.
  const std::int32_t other = a.OpenCursor("select ID, NAME from GOODS order by ID desc");
  ASSERT_TRUE(a.Fetch(other, fetFirst, 0, key, err));
  EXPECT_EQ(key, 100);
  EXPECT_EQ(srv_.Connections().Used(), 3u);
  ASSERT_EQ(JoinTo(srv_, b).I32(98), 0);  // the reserve
  EXPECT_EQ(JoinTo(srv_, c).I32(98), kErrTooManyOpen);
  // A session that lets go of its only database keeps its place, for its next.
  EXPECT_EQ(b.Ask(RawFrame(12).I32(4, b.db)).I32(98), 0);
  EXPECT_EQ(JoinTo(srv_, c).I32(98), kErrTooManyOpen);
  EXPECT_NE(Connect(b.m, "SUPPLY", "IVANOV", "secret").I32(4), 0);
  EXPECT_EQ(srv_.Connections().Used(), 4u);
  EXPECT_EQ(a.Ask(RawFrame(12).I32(4, second)).I32(98), 0);
  EXPECT_EQ(JoinTo(srv_, c).I32(98), 0);
  ASSERT_TRUE(a.Fetch(first, fetRel, 1, key, err));
  EXPECT_EQ(key, 2);
}

// The records cursors keep count into their session's cap and the whole
// server's: at the bytes one full read takes it is served, one byte less
// fails with the memory code, and a closed cursor's bytes come back.
TEST_F(CursorLifeTest, CursorsKeepNoMoreRecordsThanTheSessionsAndTheServersCaps) {
  StartServer();
  Client a;
  Join(a);
  std::int32_t h = 0;
  ASSERT_EQ(ReadAll(a, &h), 0);
  const std::size_t full = srv_.RecordBytes().Used();
  ASSERT_GT(full, 0u);
  a.Ask(RawFrame(22).I32(74, h));
  EXPECT_EQ(srv_.RecordBytes().Used(), 0u);
  srv_.Stop();
  for (bool session : {true, false}) {
    for (std::size_t cap : {full, full - 1}) {
      SCOPED_TRACE(std::string(session ? "session " : "server ") + std::to_string(cap));
      TServerOptions o = opt_;
      (session ? o.sessionCursorBytes : o.serverCursorBytes) = cap;
      TTurvServer srv;
      std::int32_t err = 0;
      ASSERT_TRUE(srv.Start(o, err));
      Client x, y;
      ASSERT_EQ(JoinTo(srv, x).I32(98), 0);
      ASSERT_EQ(JoinTo(srv, y).I32(98), 0);
      EXPECT_EQ(ReadAll(x, &h), cap == full ? 0 : kErrNoMemory);
      if (cap == full) {
        // The same session has no room left; another has, unless the server has none.
        EXPECT_EQ(ReadAll(x), kErrNoMemory);
        EXPECT_EQ(ReadAll(y), session ? 0 : kErrNoMemory);
        x.Ask(RawFrame(22).I32(74, h));
        EXPECT_EQ(ReadAll(x), 0);
      }
      srv.Stop();
    }
  }
}

// A clock that stands at 0 and, at the k-th look after it is armed by the
// thread it learnt (the first other than the test's to look once Learn was
// called), runs an action there: the action happens at that very point of
// whatever that thread was doing. Looks of other threads never act: a read
// channel's writer looks under the lock a notice takes.
class ActClock : public RetryClock {
 public:
  std::int64_t NowMs() override {
    std::function<void()> act;
    {
      std::lock_guard<std::mutex> lk(mu_);
      const std::thread::id self = std::this_thread::get_id();
      if (self == owner_) return 0;
      if (learning_) actor_ = self, learning_ = false;
      if (self != actor_ || !act_ || ++looks_ < at_) return 0;
      act.swap(act_);
    }
    act();
    return 0;
  }
  void Learn() {
    std::lock_guard<std::mutex> lk(mu_);
    learning_ = true;
  }
  void SleepMs(std::uint32_t) override {}
  void Arm(int at, std::function<void()> act) {
    std::lock_guard<std::mutex> lk(mu_);
    at_ = at;
    looks_ = 0;
    act_ = std::move(act);
  }
  // Disarms it; whether the action ran.
  bool Fired() {
    std::lock_guard<std::mutex> lk(mu_);
    const bool fired = !act_;
    act_ = nullptr;
    return fired;
  }

 private:
  const std::thread::id owner_ = std::this_thread::get_id();
  std::mutex mu_;
  bool learning_ = false;
  std::thread::id actor_;
  int at_ = 0, looks_ = 0;
  std::function<void()> act_;
};

// The name in a record of the rows' structure.
std::string NameOf(const std::string& rec) { return rec.substr(5, static_cast<unsigned char>(rec[4])); }

// A list opened while another writer commits shows the commit, wherever in
// the open the commit ends: ended before the list's snapshot begins, it is
// among its rows; after, the list is marked and read again at its first use
// (its client hears notice 50). The commit ends at each look at the clock the
// open makes in turn, most of them inside the sort of its first step, which
// reads every row before the first comes. Before, the list was watched only
// once its open had returned, and a commit that ended while its first step
// ran was lost to it until some later change of the table.
TEST_F(CursorLifeTest, AListOpenedWhileACommitEndsShowsTheCommit) {
  const auto clock = std::make_shared<ActClock>();
  SetRetryClock(clock);
  StartServer();
  TSqlStore other;  // the other writer's connection
  std::int32_t err = 0;
  ASSERT_TRUE(other.Open(opt_.dataFile, err));
  ASSERT_TRUE(other.Run("insert into MARKS with recursive s(v) as (select 1 union all select v + 1 from s "
                        "where v < 3000) select v, case v when 1 then 'a' else 'b' end from s",
                        {}, err))
      << err;
  Client a;
  Join(a);
  clock->Learn();  // the thread that serves a's session, the one that opens
  ASSERT_EQ(a.Ask(RawFrame(22).I32(74, a.OpenCursor("select ID from MARKS"))).I32(98), 0);
  // An open looks at the clock a few dozen times: one that still looks at its
  // two hundredth look is one the test cannot follow to its end.
  constexpr int kMostLooks = 200;
  int during = 0, at = 1;
  for (; at <= kMostLooks; ++at) {
    const std::string name = "a" + std::to_string(at);
    // The commit, then the word of it that the committing session gives the server.
    clock->Arm(at, [&, name] {
      std::int32_t e = 0;
      EXPECT_TRUE(other.Run("update MARKS set NAME = ? where ID = 1", {TSqlValue::MakeText(name)}, e)) << e;
      srv_.TableChanged(0, "MARKS");
    });
    const std::int32_t h = a.OpenCursor("select ID, NAME from MARKS order by NAME");
    ASSERT_NE(h, 0);
    const bool fired = clock->Fired();
    if (fired) {
      ++during;
      const RawFrame r = a.Ask(RawFrame(25).I32(86, h).I32(78, fetFirst).I32(74, 15));
      std::string rec;
      ASSERT_TRUE(a.m.RecvBytes(15, rec));
      ASSERT_EQ(r.I32(98), 0);
      ASSERT_EQ(NameOf(rec), name) << "a commit at look " << at << " of the open";
    }
    EXPECT_EQ(a.Ask(RawFrame(22).I32(74, h)).I32(98), 0);
    if (!fired) break;
  }
  ASSERT_LE(at, kMostLooks) << "every open up to the " << kMostLooks << "th looked at the clock as often as its number";
  EXPECT_GT(during, 10) << "the looks of the open";
}

// A session waiting on a client that takes no byte of its reply holds no one
// at the snapshot gate: its half-read list falls due meanwhile, and another
// session's list opens at once. Before, every new snapshot waited the gate's
// whole bound while the reply was stuck.
TEST_F(CursorLifeTest, ASessionWaitingOnItsClientKeepsNoOpenWaiting) {
  const auto clock = std::make_shared<TickClock>();
  SetRetryClock(clock);
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  const std::int32_t h = a.OpenCursor("select ID, NAME from GOODS");  // left half-read
  ASSERT_NE(h, 0);
  a.m.ShrinkReceive();
  // A fetch whose record is padded to 32 MiB, never read.
  ASSERT_TRUE(a.m.Send(RawFrame(25).I32(86, h).I32(78, fetFirst).I32(74, 32 << 20)));
  ASSERT_TRUE(Eventually([&] { return srv_.Gate().Away() == 1; }));  // a waits on its client
  clock->now_ += opt_.snapshotMs;  // a's snapshot is due
  const std::int64_t from = clock->now_;
  ASSERT_NE(b.OpenCursor("select ID, NAME from GOODS"), 0);
  EXPECT_LT(clock->now_ - from, opt_.gateMs);
}

// A session waiting on a client that takes its reply slowly no longer stands
// aside once the client has taken it (its snapshots shut the gate again), and
// while it waits it lets go of its snapshots as they fall due. Before, it held
// its list's snapshot, and the log's new start, for as long as its client took.
TEST_F(CursorLifeTest, ASessionWaitingOnItsClientLetsGoOfItsSnapshotsAsTheyFallDue) {
  const auto clock = std::make_shared<SetClock>();
  SetRetryClock(clock);
  opt_.snapshotMs = 1000;
  StartServer();
  Client a, w;
  Join(a);
  Join(w);
  const std::int32_t h = a.OpenCursor("select ID, NAME from GOODS");  // left half-read: due at 1000
  ASSERT_NE(h, 0);
  ASSERT_EQ(w.Exec("insert into OTHER values (null)"), 0);
  // A fetch whose record is padded to 16 MiB, more than the sockets keep: read
  // only once the session waits on it.
  const auto slowFetch = [&] {
    ASSERT_TRUE(a.m.Send(RawFrame(25).I32(86, h).I32(78, fetFirst).I32(74, 16 << 20)));
    ASSERT_TRUE(Eventually([&] { return srv_.Gate().Away() == 1; }));  // a waits on its client
  };
  const auto takeReply = [&] {
    RawFrame rep;
    std::string rec;
    ASSERT_TRUE(a.m.Recv(rep) && a.m.RecvBytes(16 << 20, rec));
  };
  slowFetch();
  takeReply();
  EXPECT_EQ(a.Count(h), 100);
  EXPECT_EQ(srv_.Gate().Away(), 0u) << "taken back from aside";
  slowFetch();
  EXPECT_FALSE(CheckpointPasses());
  clock->now_ = 1000;
  EXPECT_TRUE(srv_.WaitParked(1, kHangMs));
  EXPECT_TRUE(CheckpointPasses());
  takeReply();
  EXPECT_EQ(a.Count(h), 100);  // read again, in a new snapshot
}

// A list its client keeps using holds its snapshot past an instant only while
// the log stays within the server's bound: an instant that leaves the log
// larger takes every snapshot at the next look, the list's too, and the log
// is copied whole; the list reads on. Before, a list read at least once an
// interval kept its snapshot, and the log from starting over, for as long as
// it was read.
TEST_F(CursorLifeTest, AListInUseLetsGoOnceAnInstantLeavesTheLogPastItsBound) {
  const auto clock = std::make_shared<SetClock>();
  SetRetryClock(clock);
  opt_.snapshotMs = 1000;
  opt_.logBytes = 0;
  StartServer();
  Client a, w;
  Join(a);
  Join(w);
  const std::int32_t h = a.OpenCursor("select ID, NAME from GOODS order by ID");
  ASSERT_NE(h, 0);
  std::int32_t key = 0, err = 0;
  const auto next = [&](std::int64_t at) {
    clock->now_ = at;
    return a.Fetch(h, fetRel, 1, key, err) ? key : -err;
  };
  ASSERT_EQ(next(0), 1);
  ASSERT_EQ(next(1000), 2);  // let go at the instant and read again: in use from here on
  ASSERT_TRUE(srv_.WaitParked(1, 0));
  ASSERT_EQ(w.Exec("insert into OTHER values (null)"), 0);
  ASSERT_EQ(next(1500), 3);
  clock->now_ = 2000;  // a wakes at the instant and finds the log its list holds past the bound
  ASSERT_TRUE(Eventually([&] { return srv_.Gate().TakesAll(); }));
  EXPECT_FALSE(srv_.WaitParked(2, 0));
  EXPECT_FALSE(CheckpointPasses());
  EXPECT_EQ(next(2500), 4);
  EXPECT_TRUE(srv_.WaitParked(2, 0));
  EXPECT_TRUE(CheckpointPasses());
}

// The log's bound holds in bytes on both sides of it, and for the log as it
// is once an instant is done with it: a list in use keeps its snapshot past
// an instant that leaves the log within the bound; a log past it in bytes
// (2 MB, about 500 pages: within a bound of 1 MiB counted in frames) takes
// every snapshot at the next instant, at which the log starts over; and the
// log started over, lists in use keep their snapshots again (measured before
// its new start, the log stayed past the bound, and every list in use went
// back to its first row at every instant for nothing).
TEST_F(CursorLifeTest, TheLogsBoundHoldsInBytesOnBothSidesAndAfterItsNewStart) {
  const auto clock = std::make_shared<SetClock>();
  SetRetryClock(clock);
  opt_.snapshotMs = 1000;
  opt_.logBytes = 1 << 20;
  StartServer();
  Client a, w;
  Join(a);
  Join(w);
  const std::int32_t h = a.OpenCursor("select ID, NAME from GOODS order by ID");
  ASSERT_NE(h, 0);
  std::int32_t key = 0, err = 0;
  // Each read of the list past an instant runs that instant's round first.
  const auto next = [&](std::int64_t at) {
    clock->now_ = at;
    return a.Fetch(h, fetRel, 1, key, err) ? key : -err;
  };
  const auto write = [&](int blobs) {
    for (int i = 0; i < blobs; ++i) ASSERT_EQ(w.Exec("insert into BULK (DATA) values (randomblob(262144))"), 0);
  };
  ASSERT_EQ(next(0), 1);
  ASSERT_EQ(next(1000), 2);  // let go at the instant and read again: in use from here on
  write(1);
  ASSERT_EQ(next(2500), 3);
  EXPECT_FALSE(srv_.Gate().TakesAll()) << "a log of 0.3 MB, within the bound";
  write(8);
  ASSERT_EQ(next(3500), 4);
  EXPECT_TRUE(srv_.Gate().TakesAll()) << "a log of 2.4 MB, past the bound";
  const std::string wal = opt_.dataFile + "-wal";
  ASSERT_EQ(next(4500), 5);  // taken, and the log started over
  EXPECT_EQ(std::filesystem::file_size(wal), 0u);
  EXPECT_FALSE(srv_.Gate().TakesAll()) << "the log started over";
}

// The last to let go at an instant starts the log over in the writers' turn:
// while another session's transaction holds SQLite's write lock, it waits
// for the turn, and once that transaction commits the log starts over.
// Before, its sixteen tries a millisecond apart all met the lock, and the log
// was left to grow until some later instant found no writer.
TEST_F(CursorLifeTest, TheLogStartsOverInTheWritersTurn) {
  // A clock that stands, and whose waits end only when what they wait for comes.
  class StandClock : public SetClock {
   public:
    bool WaitUntilMs(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::int64_t,
                     const std::function<bool()>& ready) override {
      cv.wait(lock, ready);
      return true;
    }
  };
  const auto clock = std::make_shared<StandClock>();
  SetRetryClock(clock);
  opt_.snapshotMs = 1000;
  StartServer();
  Client a, w;
  Join(a);
  Join(w);
  ASSERT_NE(a.OpenCursor("select ID, NAME from GOODS"), 0);  // left half-read: due at 1000
  ASSERT_EQ(w.Exec("insert into BULK (DATA) values (randomblob(20000))"), 0);
  const std::int64_t t = w.Begin();
  ASSERT_EQ(w.Sql(t, "insert into OTHER values (null)"), 0);  // holds the write lock
  clock->now_ = 1000;
  ASSERT_TRUE(srv_.Writers().WaitWaiting(1, kHangMs));  // a, the last, waits for the turn
  const std::string wal = opt_.dataFile + "-wal";
  EXPECT_GT(std::filesystem::file_size(wal), 0u);
  ASSERT_EQ(w.End(t, true), 0);
  EXPECT_TRUE(Eventually([&] { return std::filesystem::file_size(wal) == 0; }));
}

// A SELECT of GOODS whose every row walks ten thousand pairs of rows: about
// twenty looks of the bound a row on the tick clock.
const char kSlowerSelect[] =
    "select ID, NAME from GOODS where (select count(*) from GOODS g2, GOODS g3 "
    "where g2.ID <= 100 + GOODS.ID * 0) > 0 order by ID";

// A list paged without a pause never goes back more than once (at the first
// instant after it opened), however long its pages take: a page's rows take
// more than two bounds of the snapshot to read, and a page's use is noted
// when its reads, or the reads of the page coded ahead of it, end. Before,
// the use was noted as a request began, the snapshot was due again at every
// page, and every page read the list again from its first row.
TEST_F(CursorLifeTest, AListPagedWithoutAPauseGoesBackOnceWhateverItsPagesCost) {
  Client a;
  std::int32_t h = 0;
  const auto clock = OpenTicking(a, h, kSlowerSelect, {.snapshotMs = 100, .statementMs = 100000});
  ASSERT_NE(h, 0);
  const auto frame = [&](std::int32_t op, std::uint8_t step = 0) { return AskFrame(a, h, 20, op, step); };
  ASSERT_EQ(frame(frmcInit), 0);
  const std::int64_t from = clock->now_;
  ASSERT_EQ(frame(frmcFill), 0);
  ASSERT_GT(clock->now_ - from, 2 * opt_.snapshotMs) << "a page's rows take more than two bounds";
  for (int i = 0; i < 4; ++i) ASSERT_EQ(frame(frmcMove, frcuPGU), 0) << i;
  EXPECT_TRUE(srv_.WaitParked(1, 0));
  EXPECT_FALSE(srv_.WaitParked(2, 0));
}

// A cursor whose reader the pool takes back reads its rest within the bound
// of the request that took it; when that bound ends the read, the cursor
// reads again at its own next use, as a parked one does. Before, it kept the
// failure and answered 10060 for good.
TEST_F(CursorLifeTest, ACursorWhoseReaderWasTakenBackReadsAgainAtItsNextUse) {
  const auto clock = std::make_shared<SetClock>();
  SetRetryClock(clock);
  CursorRig rig(opt_.dataFile, 1);
  TRequestBound bound;
  rig.store.Bound(&bound, 0);
  bound.Begin(60);
  std::int32_t err = 0;
  const auto held = rig.Open(kSlowSelect, err);
  ASSERT_EQ(err, 0);
  clock->now_ = 1000;  // the request that takes its reader back is past its bound
  const auto taker = rig.Open("select ID, NAME from GOODS", err);
  bound.Begin(60);  // the held cursor's next request
  held->Refresh();
  std::int64_t got = 0;
  EXPECT_TRUE(held->CountUpTo(100, got, err)) << err;
  EXPECT_EQ(got, 100);
}

// A save's read of its list again (Locate) that its bound cuts short answers
// no place and leaves the list to read again at its next use. Before, the
// failure stayed in the cursor and every later count answered 10060.
TEST_F(CursorLifeTest, ASavesReadAgainCutShortReadsAgainAtTheListsNextUse) {
  const auto clock = std::make_shared<SetClock>();
  SetRetryClock(clock);
  CursorRig rig(opt_.dataFile, 1);
  TRequestBound bound;
  rig.store.Bound(&bound, 0);
  bound.Begin(60);
  std::int32_t err = 0;
  const auto list = rig.Open(kSlowSelect, err);
  ASSERT_EQ(err, 0);
  clock->now_ = 1000;  // the save's request is past its bound
  EXPECT_EQ(list->Locate(50), 0);
  EXPECT_EQ(bound.Reason(), kErrTimedOut) << "the read was cut short";
  bound.Begin(60);  // the list's next request
  list->Refresh();
  std::int64_t n = 0;
  EXPECT_TRUE(list->Count(n, err)) << err;
  EXPECT_EQ(n, 100);
  EXPECT_EQ(list->PosKey(50, err), 50);
}

// A role that writes nothing is refused every write at once, whatever its
// list names: a save and a blob update through a list of no table answer 335
// with the turn free and while another user's transaction holds it. Before,
// they waited for the turn and failed with the codes of a list without a
// table (131, 203).
TEST_F(CursorLifeTest, AGuestsWriteThroughAListOfNoTableIsRefusedAtOnce) {
  const auto clock = std::make_shared<SetClock>();  // a wait for the turn would last for ever
  SetRetryClock(clock);
  StartServer();
  Client guest, writer;
  Join(guest, "VISITOR", "look");
  Join(writer);
  const std::int32_t h = guest.OpenCursor("select 1 as ID, 'x' as NAME");
  ASSERT_NE(h, 0);
  const std::string rec = std::string("\x01\0\0\0\x01y", 6) + std::string(9, '\0');
  const auto save = [&] {
    const RawFrame r = guest.Ask(RawFrame(46).I32(86, h).I32(78, cutUPD).I32(74, 0).I32(82, 15), rec);
    std::string stored;
    EXPECT_TRUE(guest.m.RecvBytes(15, stored));
    return r.I32(98);
  };
  const auto blob = [&] { return guest.Ask(RawFrame(86).I32(86, h).Text("NAME").I64(90, 1).I32(82, 1), "z").I32(98); };
  ASSERT_EQ(save(), kErrSyntax);
  ASSERT_EQ(blob(), kErrSyntax);
  const std::int64_t t = writer.Begin();
  ASSERT_NE(t, 0);
  EXPECT_EQ(save(), kErrSyntax);
  EXPECT_EQ(blob(), kErrSyntax);
  writer.End(t, false);
}

}  // namespace
