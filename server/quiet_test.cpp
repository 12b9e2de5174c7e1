// Clients that go quiet and writers that wait: a transaction left idle is
// rolled back at its bound, a connection that never signs in ends at its
// bound, the guest's transactions take no write lock, writers are served in
// the order they asked.
#include <gtest/gtest.h>

#include <poll.h>

#include <thread>
#include <vector>

#include "server/access.h"
#include "server/handclock_test.h"
#include "server/signinstore_test.h"
#include "server/srverr.h"
#include "server/testclient.h"
#include "testing/servertest.h"

namespace {

class QuietTest : public ServerTest {
 protected:
  QuietTest() { shareData_ = true; }
  void SetUpData(TSqlStore& store) override { SetUpSignInStore(store); }
  void SetUp() override {
    ServerTest::SetUp();
    opt_.hashIterations = 1000;
  }
  void TearDown() override {
    ServerTest::TearDown();
    SetRetryClock(nullptr);
  }

  void SignIn(Client& c, const std::string& login, const std::string& password) {
    Open(c.m, c.r);
    c.db = Connect(c.m, "SUPPLY", login, password).I32(4);
    ASSERT_NE(c.db, 0) << login;
  }
};

// A transaction whose client sends nothing but life signals for the bound is
// kept; one millisecond more and it is rolled back: what it wrote is gone, the
// write lock goes back, and the client hears 10060 when it next names it.
TEST_F(QuietTest, AnIdleTransactionIsRolledBackPastItsBound) {
  auto clock = std::make_shared<HandClock>();
  SetRetryClock(clock);
  opt_.idleTransactionMs = 1000;
  StartServer();
  Client a, b;
  SignIn(a, "PETROV", "p");
  SignIn(b, "SIDOROV", "s");
  const struct {
    std::vector<std::int64_t> quiet;  // moves of the clock, each followed by a life signal
    bool rolledBack;
  } cases[] = {{{1000}, false}, {{1001}, true}, {{1000, 1}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quiet.size() * 10000 + c.quiet.back());
    const std::int64_t t = a.Begin();
    ASSERT_EQ(a.Sql(t, "insert into GOODS values (1, 'mine')"), 0);
    for (std::int64_t ms : c.quiet) {
      clock->Move(ms);
      a.Life();
    }
    if (!c.rolledBack) {
      EXPECT_EQ(a.Sql(t, "select 1"), 0);
      EXPECT_EQ(a.End(t, false), 0);
      continue;
    }
    EXPECT_EQ(a.Sql(t, "select 1"), kErrTimedOut);
    EXPECT_EQ(b.Exec("insert into GOODS values (1, 'theirs')"), 0);  // a's row and lock are gone
    EXPECT_EQ(a.End(t, true), kErrTimedOut);
    EXPECT_EQ(a.End(t, false), 263);  // ended by the commit's answer
    EXPECT_EQ(b.Exec("delete from GOODS"), 0);
  }
}

// A connection must connect a database within signInMs of its registration;
// a life signal does not give it more.
TEST_F(QuietTest, AConnectionThatDoesNotSignInEndsPastItsBound) {
  auto clock = std::make_shared<HandClock>();
  SetRetryClock(clock);
  opt_.signInMs = 1000;
  StartServer();
  for (std::int64_t wait : {1000, 1001}) {
    SCOPED_TRACE(wait);
    Client c;
    Open(c.m, c.r);
    clock->Move(wait);
    c.Life();
    if (wait > 1000) {
      ASSERT_TRUE(c.m.PeerClosed());
      continue;
    }
    c.db = Connect(c.m, "SUPPLY", "PETROV", "p").I32(4);
    EXPECT_NE(c.db, 0);
    clock->Move(10000);  // signed in: no bound but the idle transaction's
    c.Life();
    EXPECT_EQ(c.Exec("select 1"), 0);
  }
}

// A connect that fails signs nothing in: the connection still counts among
// those not signed in, and still ends at the sign-in bound.
TEST_F(QuietTest, ARefusedConnectLeavesTheConnectionNotSignedIn) {
  auto clock = std::make_shared<HandClock>();
  SetRetryClock(clock);
  opt_.signInMs = 1000;
  StartServer();
  Client c;
  Open(c.m, c.r);
  EXPECT_EQ(Connect(c.m, "SUPPLY", "PETROV", "wrong").I32(98), kErrWrongPassword);
  ASSERT_EQ(srv_.Unsigned(), 2u);  // its main and read channels
  clock->Move(1001);
  c.Life();
  EXPECT_TRUE(c.m.PeerClosed());
}

// A request sent in part is held to the same bounds: the rest of its bytes
// past the bound find the transaction rolled back, or the connection ended.
TEST_F(QuietTest, AHalfSentRequestIsHeldToTheBounds) {
  auto clock = std::make_shared<HandClock>();
  SetRetryClock(clock);
  opt_.signInMs = 1000;
  opt_.idleTransactionMs = 1000;
  StartServer();
  Client a, b;
  SignIn(a, "PETROV", "p");
  const std::int64_t t = a.Begin();
  const std::string text = "insert into GOODS values (1, 'mine')";
  // The session looks at the clock once the header is there: the header came in time.
  clock->Move(0);
  ASSERT_TRUE(a.m.Write(RawFrame(42).I32(4, a.db).I64(90, t).I32(82, static_cast<std::int32_t>(text.size())).Bytes() +
                        text.substr(0, 10)));
  ASSERT_TRUE(clock->Seen());
  clock->Move(1001);
  ASSERT_TRUE(a.m.Write(text.substr(10)));
  RawFrame rep;
  ASSERT_TRUE(a.m.Recv(rep));
  EXPECT_EQ(rep.I32(98), kErrTimedOut);

  Open(b.m, b.r);
  const std::string conn = "v1,0,0,SUPPLY,PETROV,p,";
  clock->Move(0);
  ASSERT_TRUE(b.m.Write(RawFrame(9).I32(74, static_cast<std::int32_t>(conn.size())).Bytes() + conn.substr(0, 5)));
  ASSERT_TRUE(clock->Seen());
  clock->Move(1001);
  ASSERT_TRUE(b.m.Write(conn.substr(5)));
  ASSERT_TRUE(b.m.PeerClosed());
}

// The guest changes nothing of its own: its open transaction keeps no writer
// waiting, and its user statement writes the accounts in a short transaction
// of its own while another guest's transaction stays open.
TEST_F(QuietTest, AGuestsTransactionTakesNoWriteLock) {
  StartServer();
  Client g, h, a;
  SignIn(g, "GUEST", "g");
  SignIn(h, "GUEST", "g");
  SignIn(a, "PETROV", "p");
  const std::int64_t t = g.Begin();
  ASSERT_EQ(g.Sql(t, "select Num from ListLICBas"), 0);
  EXPECT_EQ(a.Exec("insert into GOODS values (5, 'x')"), 0);
  const std::int64_t u = h.Begin();
  EXPECT_EQ(h.Sql(u, "CREATE USER 'supplier1' PASSWORD 'acct' TAG 1"), 0);
  EXPECT_EQ(h.End(u, true), 0);
  EXPECT_EQ(g.Sql(t, "CREATE USER 'supplier1' PASSWORD 'acct' TAG 1"), kErrUserExists);
  EXPECT_EQ(g.End(t, false), 0);
  Client s;
  SignIn(s, "supplier1", "acct");
  EXPECT_EQ(s.Exec("delete from GOODS where ID = 5"), 0);
}

// Writers are served in the order they asked: each waits behind the ones
// before it and none is overtaken, whatever SQLite's busy handler would do.
// The writer whose begin is answered holds the turn until it commits, so the
// next answer is always the next writer's.
TEST_F(QuietTest, WritersAreServedInTheOrderTheyAsked) {
  StartServer();
  Client holder;
  SignIn(holder, "PETROV", "p");
  constexpr std::size_t kWriters = 5;
  Client w[kWriters];
  for (auto& c : w) SignIn(c, "SIDOROV", "s");
  const std::int64_t t = holder.Begin();
  for (std::size_t i = 0; i < kWriters; ++i) {
    ASSERT_TRUE(w[i].m.Send(RawFrame(35).I32(4, w[i].db)));
    ASSERT_TRUE(srv_.Writers().WaitWaiting(i + 1, static_cast<int>(kHangMs)));
  }
  ASSERT_EQ(holder.End(t, true), 0);
  std::vector<std::size_t> served;
  std::vector<pollfd> p;
  for (auto& c : w) p.push_back({c.m.Fd(), POLLIN, 0});
  for (std::size_t k = 0; k < kWriters; ++k) {
    ASSERT_EQ(poll(p.data(), p.size(), static_cast<int>(kHangMs)), 1);
    std::size_t i = 0;
    while (!p[i].revents) ++i;
    RawFrame rep;
    ASSERT_TRUE(w[i].m.Recv(rep));
    ASSERT_EQ(rep.I32(98), 0);
    served.push_back(i);
    p[i].fd = -1;
    EXPECT_EQ(w[i].Sql(rep.I64(90), "insert into GOODS (NAME) values ('w')"), 0);
    EXPECT_EQ(w[i].End(rep.I64(90), true), 0);
  }
  EXPECT_EQ(served, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

// A writer waits for its turn no longer than its request's bound: then its
// begin answers 10060 and the holder's transaction goes on untouched.
TEST_F(QuietTest, AWriterWaitsForItsTurnNoLongerThanItsRequestsBound) {
  auto clock = std::make_shared<HandClock>();
  SetRetryClock(clock);
  opt_.statementMs = 1000;
  StartServer();
  Client a, b;
  SignIn(a, "PETROV", "p");
  SignIn(b, "SIDOROV", "s");
  const std::int64_t t = a.Begin();
  EXPECT_EQ(b.Ask(RawFrame(35).I32(4, b.db)).I32(98), kErrTimedOut);
  EXPECT_EQ(a.Sql(t, "insert into GOODS values (3, 'a')"), 0);
  EXPECT_EQ(a.End(t, true), 0);
  EXPECT_EQ(b.Exec("delete from GOODS where ID = 3"), 0);
}

}  // namespace
