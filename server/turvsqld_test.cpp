// The executable: its options, the account command and a run until SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
#include <vector>

#include "testing/foundation/spawnfed.h"
#include "testing/foundation/waits.h"
#include "testing/earlierkeys.h"
#include "testing/rawclient.h"
#include "server/access.h"
#include "server/aplside.h"
#include "server/reqbound.h"
#include "server/srverr.h"
#include "server/users.h"
#include "server/writequeue.h"
#include "server/wsschema.h"


namespace {

// Starts turvsqld with args; stdin receives input, out the first line of stdout.
TChild Spawn(const std::vector<std::string>& args, const std::string& input) {
  return SpawnFed(TURVSQLD_PATH, args, input, true);
}

// A fresh folder whose data file holds the account IVANOV (password "s3cret").
std::string FolderWithUser(const std::string& tag) {
  std::string tmpl = "/tmp/turvsqld_" + tag + "_XXXXXX";
  const std::string dir = mkdtemp(tmpl.data());
  TChild add = Spawn({"--data", dir + "/data.db", "--add-user", "IVANOV"}, "s3cret\n");
  EXPECT_EQ(EndOf(add), 0);
  return dir;
}

// Starts turvsqld on data, with the options more, and gives its TCP port.
std::uint16_t Serve(TChild& run, const std::string& data, const std::string& dir, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--data", data, "--listen", "127.0.0.1:0", "--name", "cli", "--socket-dir", dir + "/p"};
  args.insert(args.end(), more.begin(), more.end());
  run = Spawn(args, "");
  const std::string line = LineWithin(run.out);
  const auto at = line.find("127.0.0.1:");
  EXPECT_NE(at, std::string::npos) << line;
  return at == std::string::npos ? 0 : static_cast<std::uint16_t>(std::stoi(line.substr(at + 10)));
}

TEST(TurvsqldTest, OptionsAccountsAndARunUntilSigterm) {
  char tmpl[] = "/tmp/turvsqld_cli_XXXXXX";
  std::string dir = mkdtemp(tmpl), data = dir + "/data.db";

  for (std::vector<std::string> bad : {std::vector<std::string>{"--bogus"}, {"--data"}, {"--listen", "x:1"},
                                       {"--data", data, "--listen", "localhost:1", "--name", "S"}}) {
    TChild c = Spawn(bad, "");
    int rc = EndOf(c);
    EXPECT_EQ(rc, bad.size() == 6 ? 1 : 2) << bad[0];
  }
  TChild help = Spawn({"--help"}, "");
  EXPECT_NE(LineWithin(help.out).find("usage: turvsqld"), std::string::npos);
  EXPECT_EQ(EndOf(help), 0);

  TChild add = Spawn({"--data", data, "--add-user", "IVANOV"}, "s3cret\n");
  ASSERT_EQ(EndOf(add), 0);
  {
    TSqlStore store;
    std::int32_t err = 0;
    ASSERT_TRUE(store.Open(data, err));
    EXPECT_TRUE(TUserStore(store).CheckUser("IVANOV", "s3cret", err));
  }

  TChild run;
  const std::uint16_t port = Serve(run, data, dir);
  ASSERT_NE(port, 0);
  RawSocket m;
  ASSERT_TRUE(m.ConnectTcp(port));
  RawFrame r;
  ASSERT_TRUE(m.Send(RawFrame(93).Text("406.0.6.1")));
  ASSERT_TRUE(m.Recv(r));
  EXPECT_NE(r.I32(4), 0);
  kill(run.pid, SIGTERM);
  ASSERT_TRUE(m.PeerClosed());
  EXPECT_EQ(EndOf(run), 0);
  std::filesystem::remove_all(dir);
}

TEST(TurvsqldTest, DemoSeedsOnceWithThePasswordsGiven) {
  char tmpl[] = "/tmp/turvsqld_demo_XXXXXX";
  std::string dir = mkdtemp(tmpl), data = dir + "/data.db";
  // Without a terminal to show made-up passwords on, every one must come on standard input.
  TChild partial = Spawn({"--data", data, "--demo"}, "supplier1=s1\n");
  EXPECT_EQ(LineWithin(partial.out), "");
  EXPECT_EQ(EndOf(partial), 2);
  const std::string all = "guest=g-pw\nsupplier1=s1\nsupplier2=s2\nnosettings=n\nadmin=a\nblocked=b\n";
  TChild demo = Spawn({"--data", data, "--demo"}, all);
  EXPECT_EQ(LineWithin(demo.out), "");  // nothing made up, nothing shown
  ASSERT_EQ(EndOf(demo), 0);
  {
    TSqlStore store;
    std::int32_t err = 0;
    ASSERT_TRUE(store.Open(data, err));
    EXPECT_TRUE(HasWorkstationSchema(store));
    TUserStore users(store);
    EXPECT_TRUE(users.CheckUser("guest", "g-pw", err));
    EXPECT_EQ(users.Role("guest"), kRoleGuest);
    EXPECT_TRUE(users.CheckAccount(1, "s1", err));
    std::vector<TSqlRow> rows;
    ASSERT_TRUE(store.Run("select count(*) from LISTHEADORDBas", {}, err, &rows));
    EXPECT_EQ(rows[0][0].i, 43);
  }
  // A second run finds the tables and seeds nothing.
  TChild again = Spawn({"--data", data, "--demo"}, all);
  EXPECT_EQ(EndOf(again), 0);
  std::filesystem::remove_all(dir);
}

RawFrame Ask(RawSocket& m, const RawFrame& f, const std::string& tail = {}) {
  RawFrame r;
  EXPECT_TRUE(m.Send(f, tail));
  EXPECT_TRUE(m.Recv(r));
  return r;
}

// Registers, binds a read channel (taking almost nothing when silent) and
// connects IVANOV; the database handle.
std::int32_t SignIn(RawSocket& m, RawSocket& r, std::uint16_t port, bool silent) {
  EXPECT_TRUE(m.ConnectTcp(port));
  const std::int32_t id = Ask(m, RawFrame(93).Text("406.0.6.1")).I32(4);
  EXPECT_TRUE(r.ConnectTcp(port));
  if (silent) r.ShrinkReceive();
  RawFrame ack;
  EXPECT_TRUE(r.Send(RawFrame(94).I32(4, id).Text("MYCOMP")) && r.Recv(ack));
  const std::string text = "v1,0,0,SUPPLY,IVANOV,s3cret,";
  return Ask(m, RawFrame(9).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
}

TEST(TurvsqldTest, SigtermEndsTheServerAfterAClientReadNoNotices) {
  const std::string dir = FolderWithUser("stall"), data = dir + "/data.db";
  {
    TSqlStore store;
    std::int32_t err = 0;
    ASSERT_TRUE(store.Open(data, err) && store.Run("create table GOODS (ID integer primary key, NAME text)", {}, err));
  }
  TChild run;
  const std::uint16_t port = Serve(run, data, dir);
  ASSERT_NE(port, 0);
  RawSocket hm, hr, gm, gr;
  const std::int32_t hdb = SignIn(hm, hr, port, true), db = SignIn(gm, gr, port, false);
  const std::string sel = "v1," + std::to_string(hdb) + ",?,\"select ID from GOODS\",0,{SUPPLY,ANY,0,0,0,[]}";
  for (int i = 0; i < 100; ++i) ASSERT_NE(Ask(hm, RawFrame(19).I32(74, static_cast<std::int32_t>(sel.size())), sel).I32(4), 0);
  // Far more notices than the silent reader's socket takes.
  const std::string insert = "insert into GOODS (NAME) values ('x')";
  for (int i = 0; i < 400; ++i) {
    const std::int64_t t = Ask(gm, RawFrame(35).I32(4, db)).I64(90);
    Ask(gm, RawFrame(42).I32(4, db).I64(90, t).I32(82, static_cast<std::int32_t>(insert.size())), insert);
    ASSERT_EQ(Ask(gm, RawFrame(36).I32(4, db).I64(90, t)).I32(98), 0) << i;
  }
  kill(run.pid, SIGTERM);
  ASSERT_TRUE(gm.PeerClosed());
  ASSERT_TRUE(hm.PeerClosed());
  EXPECT_EQ(EndOf(run), 0);
  std::filesystem::remove_all(dir);
}

// A data file of the build before, whose table could give its highest key
// again, is taken over at the start: the log tells it once, before the
// server serves, and a start after it has nothing more to tell.
TEST(TurvsqldTest, AnEarlierBuildsTableIsTakenOverAndToldOnce) {
  const std::string dir = FolderWithUser("keys"), data = dir + "/data.db";
  {
    TSqlStore store;
    std::int32_t err = 0;
    ASSERT_TRUE(store.Open(data, err) && EarlierGoods(store, err)) << err;
  }
  const std::vector<std::string> args = {"--data", data, "--listen", "127.0.0.1:0", "--name", "cli"};
  for (const char* first : {"turvsqld: table GOODS gives no key twice from now on: 3 rows kept, the next key above 3",
                            "turvsqld: cli serving on 127.0.0.1:"}) {
    TChild run = Spawn(args, "");
    EXPECT_EQ(LineWithin(run.out).rfind(first, 0), 0u) << first;
    kill(run.pid, SIGTERM);
    EXPECT_EQ(EndOf(run), 0);
  }
  std::filesystem::remove_all(dir);
}

// SIGTERM interrupts a statement that would never end: the server answers
// it with its stopping code and exits.
TEST(TurvsqldTest, SigtermInterruptsAStatementThatNeverEnds) {
  const std::string dir = FolderWithUser("term"), data = dir + "/data.db";
  TChild run;
  const std::uint16_t port = Serve(run, data, dir);
  ASSERT_NE(port, 0);
  RawSocket m, r;
  const std::int32_t db = SignIn(m, r, port, false);
  const std::int64_t t = Ask(m, RawFrame(35).I32(4, db)).I64(90);
  const std::string endless =
      "with recursive s(v) as (select 1 union all select v + 1 from s) select count(*) from s";
  ASSERT_TRUE(m.Send(RawFrame(42).I32(4, db).I64(90, t).I32(82, static_cast<std::int32_t>(endless.size())), endless));
  kill(run.pid, SIGTERM);
  RawFrame rep;
  if (m.Recv(rep)) {
    EXPECT_EQ(rep.I32(98), 2);
  }
  ASSERT_TRUE(m.PeerClosed());
  EXPECT_EQ(EndOf(run), 0);
  std::filesystem::remove_all(dir);
}

// The application side's command table, made in store.
bool MakeCommandTable(TSqlStore& store, std::int32_t& err) {
  return store.Run("create table DKLSRCMDd (KYY integer primary key, SRV text, TAG text, PARAM text, WS text)", {},
                   err);
}

// The application side's stand-in writes in its turn among the sessions'
// writers and gives the turn back: three transactions commit one after
// another, each leaving a command row that the stand-in carries out (in its
// turn) before the next begins. A turn kept would leave the next begin
// waiting until its bound refused it.
TEST(TurvsqldTest, TheApplicationSideGivesTheWritersTurnBack) {
  const std::string dir = FolderWithUser("aplside"), data = dir + "/data.db";
  TSqlStore store;
  std::int32_t err = 0;
  ASSERT_TRUE(store.Open(data, err) && MakeCommandTable(store, err));
  const auto carriedOut = [&](int key) {
    std::vector<TSqlRow> rows;
    return store.Run("select WS from DKLSRCMDd where KYY = " + std::to_string(key), {}, err, &rows) &&
           rows.size() == 1 && rows[0][0].s == "*";
  };
  TChild run;
  const std::uint16_t port = Serve(run, data, dir, {"--application-side"});
  ASSERT_NE(port, 0);
  RawSocket m, r;
  const std::int32_t db = SignIn(m, r, port, false);
  for (int key = 1; key <= 3; ++key) {
    const RawFrame begun = Ask(m, RawFrame(35).I32(4, db));
    ASSERT_EQ(begun.I32(98), 0) << key;
    const std::int64_t t = begun.I64(90);
    const std::string insert = "insert into DKLSRCMDd (KYY, TAG) values (" + std::to_string(key) + ", 'NOTHING')";
    ASSERT_EQ(Ask(m, RawFrame(42).I32(4, db).I64(90, t).I32(82, static_cast<std::int32_t>(insert.size())), insert)
                  .I32(98),
              0)
        << key;
    ASSERT_EQ(Ask(m, RawFrame(36).I32(4, db).I64(90, t)).I32(98), 0) << key;
    ASSERT_TRUE(Eventually([&] { return carriedOut(key); })) << key;
  }
  kill(run.pid, SIGTERM);
  EXPECT_EQ(EndOf(run), 0);
  std::filesystem::remove_all(dir);
}

// A round of the stand-in gives the writers' turn back however its commands
// end, carried out or failed (no command table): once it returns, another
// writer takes the turn without waiting.
TEST(TurvsqldTest, AnApplicationRoundGivesTheWritersTurnBackHoweverItEnds) {
  const std::string dir = FolderWithUser("round");
  for (const bool carried : {true, false}) {
    TSqlStore store;
    std::int32_t err = 0;
    ASSERT_TRUE(store.Open(dir + (carried ? "/carried.db" : "/failed.db"), err));
    if (carried) {
      ASSERT_TRUE(MakeCommandTable(store, err) &&
                  store.Run("insert into DKLSRCMDd (KYY, TAG) values (1, 'NOTHING')", {}, err));
    }
    TWriteQueue writers;
    TRequestBound bound;
    bound.Begin(kHangMs);
    int done = 0;
    EXPECT_EQ(RunApplicationRound(store, writers, &store, bound, done, err), carried);
    EXPECT_EQ(done, carried ? 1 : 0);
    TRequestBound none;
    none.Begin(0);
    const int next = 0;
    EXPECT_TRUE(writers.Take(&next, none, err)) << carried;
  }
  std::filesystem::remove_all(dir);
}

// A round that does not have the writers' turn within its bound, or finds
// the writers stopped by a failed sync of the log, carries out no command and
// tells why: its command row waits for a later round.
TEST(TurvsqldTest, AnApplicationRoundWithoutItsTurnCarriesOutNothing) {
  const std::string dir = FolderWithUser("noturn");
  TSqlStore store;
  std::int32_t err = 0;
  ASSERT_TRUE(store.Open(dir + "/data.db", err) && MakeCommandTable(store, err) &&
              store.Run("insert into DKLSRCMDd (KYY, TAG) values (1, 'NOTHING')", {}, err));
  struct Case {
    const char* what;
    bool closed;  // a sync failed while another writer held the turn
    std::int32_t err;
  };
  for (const Case& c : {Case{"the turn held past the bound", false, kErrTimedOut},
                        Case{"the writers stopped", true, kErrWritesStopped}}) {
    SCOPED_TRACE(c.what);
    TWriteQueue writers;
    TRequestBound bound;
    bound.Begin(0);
    const int holder = 0;
    ASSERT_TRUE(writers.Take(&holder, bound, err));
    if (c.closed) writers.Close(kErrWritesStopped);
    int done = -1;
    EXPECT_FALSE(RunApplicationRound(store, writers, &store, bound, done, err));
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(done, 0);
    std::vector<TSqlRow> rows;
    ASSERT_TRUE(store.Run("select coalesce(WS, '') from DKLSRCMDd", {}, err, &rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].s, "");
  }
  store.Close();
  std::filesystem::remove_all(dir);
}

// The open descriptors of a process.
int OpenDescriptors(pid_t pid) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) ++n;
  return n;
}

// With no descriptor left, a new connection is refused at once (closed), not
// left waiting while the accepting thread spins, and so is every one after it;
// once one is free again a new client is served.
TEST(TurvsqldTest, AFullDescriptorTableRefusesNewClientsAtOnce) {
  const std::string dir = FolderWithUser("emfile"), data = dir + "/data.db";
  TChild run;
  const std::uint16_t port = Serve(run, data, dir);
  ASSERT_NE(port, 0);
  // A few descriptors more, taken by clients until one is refused.
  const rlim_t cap = static_cast<rlim_t>(OpenDescriptors(run.pid) + 3);
  const rlimit room{cap, cap};
  ASSERT_EQ(prlimit(run.pid, RLIMIT_NOFILE, &room, nullptr), 0);
  {
    std::vector<std::unique_ptr<RawSocket>> held;
    bool refused = false;
    while (!refused && held.size() < 8) {
      held.push_back(std::make_unique<RawSocket>());
      RawFrame rep;
      ASSERT_TRUE(held.back()->ConnectTcp(port));
      refused = !held.back()->Send(RawFrame(93).Text("406.0.6.1")) || !held.back()->Recv(rep);
    }
    EXPECT_TRUE(refused);
    EXPECT_GT(held.size(), 1u);
    // The spare descriptor is kept again after each refusal: the next ones
    // while the table is still full are refused at once too.
    for (int i = 0; i < 2; ++i) {
      RawSocket more;
      RawFrame rep;
      ASSERT_TRUE(more.ConnectTcp(port));
      EXPECT_FALSE(more.Send(RawFrame(93).Text("406.0.6.1")) && more.Recv(rep)) << i;
    }
  }
  // The first one's descriptor is freed once its thread sees it closed.
  bool served = false;
  for (int i = 0; i < 10000 && !served; ++i) {
    RawSocket next;
    RawFrame rep;
    served = next.ConnectTcp(port) && next.Send(RawFrame(93).Text("406.0.6.1")) && next.Recv(rep) && rep.I32(4) != 0;
  }
  EXPECT_TRUE(served);
  kill(run.pid, SIGTERM);
  EXPECT_EQ(EndOf(run), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
