// A commit told only once it is on disk: the sync that its waiters share, and
// the sessions' replies around it, with a gate over the sync step that holds
// each sync until the test lets it end.
#include "server/commitsync.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "server/access.h"
#include "server/handclock_test.h"
#include "server/signinstore_test.h"
#include "server/srverr.h"
#include "server/testclient.h"
#include "testing/foundation/waits.h"
#include "testing/servertest.h"

namespace {

// A sync step that counts its runs and, while closed, holds each run at its
// start until the gate opens; then it fails with fail or syncs the real log.
class SyncGate {
 public:
  TCommitSync::TStep Step() {
    return [this](TSqlStore& store, std::int32_t& err) {
      std::unique_lock<std::mutex> lk(mu_);
      ++entered_;
      cv_.notify_all();
      cv_.wait(lk, [&] { return open_; });
      if (fail_) return err = fail_, false;
      return store.SyncLog(err);
    };
  }
  void Close() { Set(false, 0); }
  void Open(std::int32_t fail = 0) { Set(true, fail); }
  bool WaitEntered(int n) {
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, std::chrono::milliseconds(kHangMs), [&] { return entered_ >= n; });
  }
  int Entered() {
    std::lock_guard<std::mutex> lk(mu_);
    return entered_;
  }

 private:
  void Set(bool open, std::int32_t fail) {
    std::lock_guard<std::mutex> lk(mu_);
    open_ = open;
    fail_ = fail;
    cv_.notify_all();
  }
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = true;
  std::int32_t fail_ = 0;
  int entered_ = 0;
};

TEST(CommitSync, ASyncThatFailedFailsEveryCommitNotSyncedBeforeIt) {
  int runs = 0;
  std::int32_t failWith = 0;
  TCommitSync sync;
  sync.Step([&](TSqlStore&, std::int32_t& err) {
    ++runs;
    return failWith ? (err = failWith, false) : true;
  });
  TSqlStore none;  // the step here touches no store
  std::int32_t err = 0;
  const std::uint64_t first = sync.Committed();
  EXPECT_TRUE(sync.Wait(first, none, err));
  failWith = kErrStore;
  EXPECT_FALSE(sync.Wait(sync.Committed(), none, err));
  EXPECT_EQ(err, kErrStore);
  // The log that failed may have lost what it held: no later commit is told
  // done, though the step would now succeed, and none runs it again.
  failWith = 0;
  err = 0;
  EXPECT_FALSE(sync.Wait(sync.Committed(), none, err));
  EXPECT_EQ(err, kErrStore);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(sync.Wait(first, none, err));
}

// PETROV writes GOODS; GUEST, the guest, signs up the supplier of account 1.
class CommitSyncTest : public ServerTest {
 protected:
  CommitSyncTest() { shareData_ = true; }
  void SetUpData(TSqlStore& store) override { SetUpSignInStore(store); }
  void SetUp() override {
    ServerTest::SetUp();
    opt_.hashIterations = 1000;
    srv_.Commits().Step(gate_.Step());
    StartServer();
  }
  void TearDown() override {
    SetRetryClock(nullptr);
    gate_.Open();  // a sync a failed test left held would keep the server from stopping
    ServerTest::TearDown();
  }
  void SignIn(Client& c, const std::string& login, const std::string& password) {
    c.SignIn(srv_.Port(), login, password);
  }
  static std::string Insert(int id) { return "insert into GOODS (ID, NAME) values (" + std::to_string(id) + ", 'g')"; }
  // Begins, inserts row id and sends the commit without waiting for its reply.
  static void SendCommit(Client& c, int id) {
    const std::int64_t t = c.Begin();
    ASSERT_EQ(c.Sql(t, Insert(id)), 0);
    ASSERT_TRUE(c.m.Send(RawFrame(36).I32(4, c.db).I64(90, t)));
  }
  SyncGate gate_;
};

// Every request whose statement committed is answered only after the sync
// that covers it has ended: while the sync is held, no byte of the reply has
// come; once it ends, the reply says done.
TEST_F(CommitSyncTest, ACommitIsAnsweredOnlyAfterTheLogIsSynced) {
  Client petrov, guest;
  SignIn(petrov, "PETROV", "p");
  SignIn(guest, "GUEST", "g");
  const std::string record = std::string("\x07\0\0\0\x01t", 6) + std::string(9, '\0');  // ID 7, NAME "t"
  const std::string table = "v1," + std::to_string(petrov.db) + ",GOODS,0," + kRows;
  const std::int32_t tab = petrov.Ask(RawFrame(17).I32(74, static_cast<std::int32_t>(table.size())), table).I32(4);
  ASSERT_NE(tab, 0);
  const std::int64_t guestTrans = guest.Begin();
  const std::string signUp = "CREATE USER 'supplier1' PASSWORD 'acct' TAG 1";
  const struct {
    const char* what;
    Client* who;
    std::function<void()> send;
    std::function<bool(const RawFrame&)> done;
  } cases[] = {
      {"commit", &petrov, [&] { SendCommit(petrov, 5); }, [](const RawFrame& r) { return (r.I32(4) & 0xFF) == 1; }},
      {"append outside a transaction", &petrov,
       [&] { ASSERT_TRUE(petrov.m.Send(RawFrame(8).I32(4, tab).I32(74, 15), record)); },
       [](const RawFrame& r) { return (r.I32(78) & 0xFF) == 1; }},
      {"the guest's sign-up", &guest,
       [&] {
         ASSERT_TRUE(guest.m.Send(
             RawFrame(42).I32(4, guest.db).I64(90, guestTrans).I32(82, static_cast<std::int32_t>(signUp.size())),
             signUp));
       },
       [](const RawFrame& r) { return (r.I32(4) & 0xFF) == 1; }},
  };
  int syncs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gate_.Close();
    c.send();
    ASSERT_TRUE(gate_.WaitEntered(++syncs));
    EXPECT_TRUE(c.who->m.Quiet());
    gate_.Open();
    RawFrame reply;
    ASSERT_TRUE(c.who->m.Recv(reply));
    EXPECT_EQ(reply.I32(98), 0);
    EXPECT_TRUE(c.done(reply));
  }
  EXPECT_EQ(DataFileValue("select count(*) from GOODS where ID in (5, 7)"), 2);
  EXPECT_EQ(DataFileValue("select count(*) from _USERS where LOGIN = 'supplier1'"), 1);
  // A rollback wrote nothing to keep: it waits for no sync.
  const std::int64_t t = petrov.Begin();
  ASSERT_EQ(petrov.Sql(t, Insert(9)), 0);
  EXPECT_EQ(petrov.End(t, false), 0);
  EXPECT_EQ(gate_.Entered(), syncs);
}

// The writers' turn goes back before the wait: commits that come while one
// sync runs wait behind it, and the next sync covers them all at once.
TEST_F(CommitSyncTest, CommitsThatComeDuringASyncShareTheNextOne) {
  constexpr int kWriters = 5;
  Client w[kWriters];
  for (Client& c : w) SignIn(c, "PETROV", "p");
  gate_.Close();
  SendCommit(w[0], 1);
  ASSERT_TRUE(gate_.WaitEntered(1));
  for (int i = 1; i < kWriters; ++i) {
    SendCommit(w[i], i + 1);
    ASSERT_TRUE(srv_.Commits().WaitWaiting(static_cast<std::size_t>(i), static_cast<int>(kHangMs)));
  }
  for (Client& c : w) EXPECT_TRUE(c.m.Quiet());
  gate_.Open();
  for (Client& c : w) {
    RawFrame reply;
    ASSERT_TRUE(c.m.Recv(reply));
    EXPECT_EQ(reply.I32(98), 0);
    EXPECT_EQ(reply.I32(4) & 0xFF, 1);
  }
  EXPECT_EQ(gate_.Entered(), 2);
  EXPECT_EQ(DataFileValue("select count(*) from GOODS"), kWriters);
}

// A commit whose log could not be synced is answered with the sync's code
// (its log is not on disk), never as done.
TEST_F(CommitSyncTest, ACommitWhoseLogCannotBeSyncedIsNotToldDone) {
  Client c;
  SignIn(c, "PETROV", "p");
  gate_.Open(kErrLogNotOnDisk);
  SendCommit(c, 1);
  RawFrame reply;
  ASSERT_TRUE(c.m.Recv(reply));
  EXPECT_EQ(reply.I32(98), kErrLogNotOnDisk);
  EXPECT_EQ(reply.I32(4) & 0xFF, 0);
}

// A save through a list gives the writers' turn back once its row is stored
// and waits for the sync before it reads its list again: another session's
// transaction commits meanwhile, its row before the saved one, and the saved
// row's number in the list read again counts it. Before, the list was read
// again inside the turn, however long it was, and every writer waited for it.
TEST_F(CommitSyncTest, ASaveReadsItsListAgainOnlyAfterItsTurn) {
  Client petrov, sidorov;
  SignIn(petrov, "PETROV", "p");
  SignIn(sidorov, "SIDOROV", "s");
  const std::int32_t h = petrov.OpenCursor("select ID, NAME from GOODS order by ID");
  ASSERT_NE(h, 0);
  gate_.Close();
  const std::string record = std::string("\x07\0\0\0\x01t", 6) + std::string(9, '\0');  // ID 7, NAME "t"
  ASSERT_TRUE(petrov.m.Send(RawFrame(46).I32(86, h).I32(78, cutNEW).I32(74, 0).I32(82, 15), record));
  ASSERT_TRUE(gate_.WaitEntered(1));
  SendCommit(sidorov, 5);
  ASSERT_TRUE(srv_.Commits().WaitWaiting(1, static_cast<int>(kHangMs)));
  gate_.Open();
  RawFrame saved, committed;
  std::string stored;
  ASSERT_TRUE(petrov.m.Recv(saved) && petrov.m.RecvBytes(15, stored));
  EXPECT_EQ(saved.I32(98), 0);
  EXPECT_EQ(saved.I32(74), 2) << "the saved row's number in the list read again";
  ASSERT_TRUE(sidorov.m.Recv(committed));
  EXPECT_EQ(committed.I32(98), 0);
}

// A save whose request spent its whole bound waiting (here for the log's
// sync) reads its list again within a bound of its own: it is told its row's
// place, and the list counts on. Before, the read again had what was left of
// the request's bound: the save was told done at row 0, and every later
// count of the list answered 10060.
TEST_F(CommitSyncTest, ASaveAfterALongWaitIsToldItsRowsPlaceAndItsListCountsOn) {
  const auto clock = std::make_shared<HandClock>();
  SetRetryClock(clock);  // after the server's start: the requests' bounds alone read it
  Client petrov;
  SignIn(petrov, "PETROV", "p");
  {
    TSqlStore other;  // enough rows that their read looks at the bound
    std::int32_t err = 0;
    ASSERT_TRUE(other.Open(opt_.dataFile, err) &&
                other.Run("insert into GOODS with recursive s(v) as (select 1 union all select v + 1 from s "
                          "where v < 2000) select v, 'g' from s",
                          {}, err))
        << err;
  }
  const std::int32_t h = petrov.OpenCursor("select ID, NAME from GOODS order by ID");
  ASSERT_NE(h, 0);
  gate_.Close();
  const std::string record = std::string("\xD1\x07\0\0\x01t", 6) + std::string(9, '\0');  // ID 2001, NAME "t"
  ASSERT_TRUE(petrov.m.Send(RawFrame(46).I32(86, h).I32(78, cutNEW).I32(74, 0).I32(82, 15), record));
  ASSERT_TRUE(gate_.WaitEntered(1));
  clock->Move(opt_.statementMs + 1);
  gate_.Open();
  RawFrame saved;
  std::string stored;
  ASSERT_TRUE(petrov.m.Recv(saved) && petrov.m.RecvBytes(15, stored));
  EXPECT_EQ(saved.I32(98), 0);
  EXPECT_EQ(saved.I32(74), 2001) << "the saved row's number in the list read again";
  const RawFrame count = petrov.Ask(RawFrame(26).I32(86, h));
  EXPECT_EQ(count.I32(98), 0);
  EXPECT_EQ(count.I32(4), 2001);
}

// An account statement is checked, and its hashes made, before it takes the
// writers' turn: a guest's sign-up with a wrong password is answered at once
// while another user's transaction holds the turn, and the right one waits
// for the turn and is then done. Before, the statement took the turn first
// and hashed inside it, every writer behind it waiting as long.
TEST_F(CommitSyncTest, AnAccountStatementIsCheckedBeforeItsTurn) {
  Client petrov, guest;
  SignIn(petrov, "PETROV", "p");
  SignIn(guest, "GUEST", "g");
  const std::int64_t held = petrov.Begin();
  ASSERT_NE(held, 0);
  const std::int64_t t = guest.Begin();
  const auto signUp = [&](const std::string& password) {
    const std::string text = "CREATE USER 'supplier1' PASSWORD '" + password + "' TAG 1";
    ASSERT_TRUE(guest.m.Send(
        RawFrame(42).I32(4, guest.db).I64(90, t).I32(82, static_cast<std::int32_t>(text.size())), text));
  };
  signUp("wrong");
  ASSERT_TRUE(Eventually([&] { return !guest.m.Quiet() || srv_.Writers().WaitWaiting(1, 0); }));
  ASSERT_FALSE(guest.m.Quiet()) << "the sign-up waits for the turn";
  RawFrame reply;
  ASSERT_TRUE(guest.m.Recv(reply));
  EXPECT_EQ(reply.I32(98), kErrWrongPassword);
  signUp("acct");
  ASSERT_TRUE(srv_.Writers().WaitWaiting(1, static_cast<int>(kHangMs)));
  EXPECT_EQ(petrov.End(held, true), 0);
  ASSERT_TRUE(guest.m.Recv(reply));
  EXPECT_EQ(reply.I32(98), 0);
  EXPECT_EQ(DataFileValue("select count(*) from _USERS where LOGIN = 'supplier1'"), 1);
}

}  // namespace
