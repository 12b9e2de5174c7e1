// The transport as a client meets it: registration, the read channel, notices,
// databases, the disconnect handshake, malformed requests and shutdown.
#include "server/server.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>

#include "foundation/retryclock.h"
#include "foundation/syserr.h"
#include "server/handclock_test.h"
#include "server/netio.h"
#include "testing/servertest.h"

namespace {

// A socket's failure has the system's code from the one errno table: a socket
// path longer than the system takes is 206, as a file name too long is.
TEST(NetIo, ASocketsFailureHasTheSystemsCode) {
  std::int32_t err = 0;
  EXPECT_LT(ListenUnix("/tmp/" + std::string(200, 'n'), err), 0);
  EXPECT_EQ(err, static_cast<std::int32_t>(kErrFileNameTooLong));
  for (int e = 1; e < 4096; ++e) EXPECT_EQ(SockErrCode(e), static_cast<std::int32_t>(SysErr(e))) << e;
}

TEST_F(ServerTest, RegistersOnBothTransportsAndDeliversNoticesOnTheReadChannelOnly) {
  StartServer();
  struct stat st{};
  ASSERT_EQ(stat(opt_.socketDir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(srv_.SocketPath(), opt_.socketDir + "/TESTSRV_Channel");

  RawSocket m1, r1, m2, r2;
  std::int32_t a = Open(m1, r1), b = Open(m2, r2, true);
  EXPECT_NE(a, b);
  ASSERT_TRUE(srv_.WaitRegistrations(2, 2000));

  struct Case { std::int32_t cmd; int off; std::int32_t v; std::string text; };
  const Case cases[] = {{1, 74, 1 << 2, ""}, {50, 86, 7, ""}, {56, 4, 50, "TABLE1"},
                        {89, 4, 12, "Hello"}, {90, 78, -3, "apl"}, {4711, 4, 0, ""}};
  for (const Case& c : cases) {
    RSVHDR n;
    n.cmd = c.cmd;
    n.hnd = c.off == 4 ? c.v : 0;
    n.a74 = c.off == 74 ? c.v : 0;
    n.a78 = c.off == 78 ? c.v : 0;
    n.a86 = c.off == 86 ? c.v : 0;
    n.txt = c.text;
    std::int32_t err = 0;
    ASSERT_TRUE(srv_.SendNotice(b, n, err)) << c.cmd;
    RawFrame got;
    ASSERT_TRUE(r2.Recv(got));
    EXPECT_EQ(got.I32(0), c.cmd);
    EXPECT_EQ(got.I32(c.off), c.v);
    EXPECT_EQ(got.Text(), c.text);
  }
  EXPECT_TRUE(m2.Quiet());
  EXPECT_TRUE(r1.Quiet());

  // The life signal has no reply and is recorded.
  auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(m1.Send(RawFrame(102)));
  RawFrame r = Connect(m1, "SUPPLY", "IVANOV", "secret");  // a later request orders the two
  EXPECT_NE(r.I32(4), 0);
  std::chrono::steady_clock::time_point life;
  ASSERT_TRUE(srv_.LastLife(a, life));
  EXPECT_GE(life, before);
}

TEST_F(ServerTest, ReadChannelRefusesUnknownAndBoundIds) {
  StartServer();
  RawSocket m, r;
  std::int32_t id = Open(m, r);
  for (std::int32_t bad : {0, id ^ 0x5A5A, id}) {
    RawSocket thief;
    ASSERT_TRUE(thief.ConnectTcp(srv_.Port()));
    ASSERT_TRUE(thief.Send(RawFrame(94).I32(4, bad).Text("OTHER")));
    ASSERT_TRUE(thief.PeerClosed()) << bad;
  }
  // The rightful channel still gets its notices.
  RSVHDR n;
  n.cmd = 89;
  n.txt = "still here";
  std::int32_t err = 0;
  ASSERT_TRUE(srv_.SendNotice(id, n, err));
  RawFrame got;
  ASSERT_TRUE(r.Recv(got));
  EXPECT_EQ(got.Text(), "still here");
}

TEST_F(ServerTest, ConnectChecksAccountsAndDatabases) {
  StartServer();
  RawSocket m, r;
  Open(m, r);
  struct Case { std::string db, user, psw; std::int32_t err; };
  const Case cases[] = {{"SUPPLY", "IVANOV", "wrong", 102}, {"SUPPLY", "NOBODY", "secret", 101},
                        {"OTHER", "IVANOV", "secret", 561}, {"supply", "IVANOV", "secret", 0},
                        {"SUPPLY", "IVANOV", "secret~", 102},  // a "~" is part of the password
                        {"SUPPLY", "IVANOV", "secret", 0}};
  std::vector<std::int32_t> handles;
  for (const Case& c : cases) {
    RawFrame rep = Connect(m, c.db, c.user, c.psw);
    EXPECT_EQ(rep.I32(98), c.err) << c.user << "/" << c.psw;
    EXPECT_EQ(rep.I32(4) != 0, c.err == 0);
    if (rep.I32(4)) handles.push_back(rep.I32(4));
  }
  ASSERT_EQ(handles.size(), 2u);
  EXPECT_NE(handles[0], handles[1]);

  // A password holding commas reaches the check whole.
  {
    TSqlStore store;
    std::int32_t err = 0;
    ASSERT_TRUE(store.Open(opt_.dataFile, err));
    ASSERT_TRUE(TUserStore(store, 1000).AddUser("PETROV", "a,b,,c", err));
  }
  EXPECT_NE(Connect(m, "SUPPLY", "PETROV", "a,b,,c").I32(4), 0);

  // Disconnecting a database answers 0; an unknown handle is refused.
  RawFrame rep;
  ASSERT_TRUE(m.Send(RawFrame(12).I32(4, handles[0])));
  ASSERT_TRUE(m.Recv(rep));
  EXPECT_EQ(rep.I32(4), 0);
  ASSERT_TRUE(m.Send(RawFrame(12).I32(4, handles[0])));
  ASSERT_TRUE(m.Recv(rep));
  EXPECT_EQ(rep.I32(4), handles[0]);
  EXPECT_EQ(rep.I32(98), 104);
}

TEST_F(ServerTest, DisconnectHandshakeClosesBothChannels) {
  StartServer();
  RawSocket m, r;
  Open(m, r);
  ASSERT_TRUE(m.Send(RawFrame(2)));
  RawFrame n;
  ASSERT_TRUE(r.Recv(n));
  EXPECT_EQ(n.I32(0), 2);
  EXPECT_TRUE(m.Quiet());
  ASSERT_TRUE(m.Send(RawFrame(1)));
  ASSERT_TRUE(m.PeerClosed());
  ASSERT_TRUE(r.PeerClosed());
  EXPECT_TRUE(srv_.Registrations().empty());
}

TEST_F(ServerTest, MalformedRequestsCloseOnlyTheirConnection) {
  opt_.maxPayload = 1 << 20;
  StartServer();
  RawSocket good, goodRead;
  Open(good, goodRead);
  struct Case { const char* what; RawFrame f; std::string tail; bool shutWrite; };
  const Case cases[] = {
      {"unknown command", RawFrame(777), "", false},
      {"negative length", RawFrame(9).I32(74, -1), "", false},
      {"length above the ceiling", RawFrame(9).I32(74, (1 << 20) + 1), "", false},
      {"truncated payload", RawFrame(9).I32(74, 100), "v1,0,0,", true},
      {"bad text slot", RawFrame(9).I32(74, 0).Text("x"), "", false},
  };
  for (Case c : cases) {
    if (std::string(c.what) == "bad text slot") c.f.b[8] = 200;  // length byte beyond 64
    RawSocket m, r;
    Open(m, r);
    ASSERT_TRUE(m.Send(c.f, c.tail));
    if (c.shutWrite) m.ShutWrite();
    ASSERT_TRUE(m.PeerClosed()) << c.what;
    ASSERT_TRUE(r.PeerClosed()) << c.what;
  }
  EXPECT_NE(Connect(good, "SUPPLY", "IVANOV", "secret").I32(4), 0);
  EXPECT_EQ(srv_.Registrations().size(), 1u);
}

TEST_F(ServerTest, HooksMisbehaveOnDemand) {
  StartServer();
  // A dropped connection, then a refused registration (id 0).
  srv_.Hooks().dropConnections = 1;
  {
    RawSocket m;
    ASSERT_TRUE(m.ConnectTcp(srv_.Port()));
    ASSERT_TRUE(m.PeerClosed());
  }
  srv_.Hooks().refuseRegistrations = 1;
  {
    RawSocket m;
    ASSERT_TRUE(m.ConnectTcp(srv_.Port()));
    ASSERT_TRUE(m.Send(RawFrame(93).Text("CompVirsion")));
    RawFrame r;
    ASSERT_TRUE(m.Recv(r));
    EXPECT_EQ(r.I32(4), 0);
  }
  RawSocket m, r;
  Open(m, r);
  // 262 twice, then the connect goes through.
  srv_.Hooks().refuseConnects = 2;
  EXPECT_EQ(Connect(m, "SUPPLY", "IVANOV", "secret").I32(98), 262);
  EXPECT_EQ(Connect(m, "SUPPLY", "IVANOV", "secret").I32(98), 262);
  EXPECT_NE(Connect(m, "SUPPLY", "IVANOV", "secret").I32(4), 0);
  // A patched reply slot, then a drop after the header.
  srv_.Hooks().Arm(TFault::Patch(9, 74, -5));
  EXPECT_EQ(Connect(m, "SUPPLY", "IVANOV", "secret").I32(74), -5);
  // A refused database disconnect answers the handle.
  std::int32_t h = Connect(m, "SUPPLY", "IVANOV", "secret").I32(4);
  srv_.Hooks().refuseDbDisconnect = true;
  RawFrame rep;
  ASSERT_TRUE(m.Send(RawFrame(12).I32(4, h)));
  ASSERT_TRUE(m.Recv(rep));
  EXPECT_EQ(rep.I32(4), h);
  srv_.Hooks().refuseDbDisconnect = false;
  // The read channel's acknowledgement withheld, or the channel closed after it.
  for (bool fail : {true, false}) {
    srv_.Hooks().failReadAck = fail;
    srv_.Hooks().closeReadAfterAck = !fail;
    RawSocket m2, r2;
    ASSERT_TRUE(m2.ConnectTcp(srv_.Port()));
    RawFrame reg;
    ASSERT_TRUE(m2.Send(RawFrame(93).Text("406.0.6.1")));
    ASSERT_TRUE(m2.Recv(reg));
    ASSERT_TRUE(r2.ConnectTcp(srv_.Port()));
    ASSERT_TRUE(r2.Send(RawFrame(94).I32(4, reg.I32(4))));
    RawFrame ack;
    EXPECT_EQ(r2.Recv(ack), !fail);
    // The acknowledgement names its command alone: every other byte is zero.
    if (!fail) {
      EXPECT_EQ(ack.Bytes(), RawFrame(94).Bytes());
    }
    EXPECT_TRUE(r2.PeerClosed());
    EXPECT_TRUE(m2.PeerClosed());
  }
  srv_.Hooks().failReadAck = false;
  srv_.Hooks().closeReadAfterAck = false;
  // No notice 2 for a disconnect: the client's wait runs out.
  srv_.Hooks().noNoticeTwo = true;
  {
    RawSocket m3, r3;
    Open(m3, r3);
    ASSERT_TRUE(m3.Send(RawFrame(2)));
    ASSERT_TRUE(m3.Send(RawFrame(102)));
    EXPECT_EQ(Connect(m3, "SUPPLY", "IVANOV", "secret").I32(98), 0);  // the session is still serving
    EXPECT_TRUE(r3.Quiet());
  }
  srv_.Hooks().noNoticeTwo = false;
  srv_.Hooks().Arm(TFault::Of(9, TFaultKind::DropMidReply));
  std::string text = "v1,0,0,SUPPLY,IVANOV,secret,";
  ASSERT_TRUE(m.Send(RawFrame(9).I32(74, static_cast<std::int32_t>(text.size())), text));
  std::string got;
  EXPECT_TRUE(m.RecvBytes(55, got));
  ASSERT_TRUE(m.PeerClosed());
}

TEST_F(ServerTest, StopAsksClientsToLetGoAndEndsEveryThread) {
  StartServer();
  RawSocket m1, r1, m2, r2;
  Open(m1, r1);
  Open(m2, r2);
  ASSERT_TRUE(srv_.WaitRegistrations(2, 2000));
  // The first client answers notice 2 as the client does; the second hangs in a request.
  srv_.Hooks().Arm(TFault::Of(9, TFaultKind::Hang));
  std::string text = "v1,0,0,SUPPLY,IVANOV,secret,";
  ASSERT_TRUE(m2.Send(RawFrame(9).I32(74, static_cast<std::int32_t>(text.size())), text));
  std::thread answer([&] {
    RawFrame n;
    if (r1.Recv(n) && n.I32(0) == 2) m1.Send(RawFrame(1));
  });
  srv_.Stop();
  answer.join();
  EXPECT_TRUE(m1.PeerClosed());
  EXPECT_TRUE(m2.PeerClosed());
  EXPECT_FALSE(std::filesystem::exists(opt_.socketDir + "/TESTSRV_Channel"));
}

}  // namespace

namespace {

// A table that a hostile client watches with many cursors while another client
// commits to it.
class StallTest : public ServerTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("create table GOODS (ID integer primary key, NAME text)", {}, err));
  }
  static RawFrame Ask(RawSocket& m, const RawFrame& f, const std::string& tail = {}) {
    RawFrame r;
    EXPECT_TRUE(m.Send(f, tail));
    EXPECT_TRUE(m.Recv(r));
    return r;
  }
  // The hostile client: a read channel whose socket takes almost nothing and is
  // never read, and 50 cursors on GOODS; its main socket stays quiet until the
  // server cuts it off. Then the other client commits until that happens, and
  // the server sends the silent client a notice 89 a commit (notices 50 of its
  // cursors are merged, so they alone never fill a queue).
  void CommitsGoOnUntilTheSilentReaderIsCutOff() {
    StartServer();
    RawSocket hm, hr, gm, gr;
    ASSERT_TRUE(hm.ConnectTcp(srv_.Port()));
    const std::int32_t id = Ask(hm, RawFrame(93).Text("406.0.6.1")).I32(4);
    ASSERT_TRUE(hr.ConnectTcp(srv_.Port()));
    hr.ShrinkReceive();
    ASSERT_TRUE(hr.Send(RawFrame(94).I32(4, id).Text("MYCOMP")));
    RawFrame ack;
    ASSERT_TRUE(hr.Recv(ack));
    const auto reg = srv_.FindRegistration(id);
    ASSERT_TRUE(reg);
    const std::int32_t hdb = Connect(hm, "SUPPLY", "IVANOV", "secret").I32(4);
    const std::string sel = "v1," + std::to_string(hdb) + ",?,\"select ID from GOODS\",0,{SUPPLY,ANY,0,0,0,[]}";
    for (int i = 0; i < 50; ++i)
      ASSERT_NE(Ask(hm, RawFrame(19).I32(74, static_cast<std::int32_t>(sel.size())), sel).I32(4), 0);

    Open(gm, gr);
    const std::int32_t db = Connect(gm, "SUPPLY", "IVANOV", "secret").I32(4);
    const std::string insert = "insert into GOODS (NAME) values ('x')";
    int commits = 0;
    for (; hm.Quiet() && commits < 20000; ++commits) {
      RSVHDR note;
      note.cmd = 89;
      std::int32_t err = 0;
      // A notice the queue cannot take cuts the client off as it is refused.
      if (!srv_.SendNotice(id, note, err)) {
        std::lock_guard<std::mutex> wl(reg->writeMu);
        ASSERT_TRUE(reg->cut) << commits;
      }
      const std::int64_t t = Ask(gm, RawFrame(35).I32(4, db)).I64(90);
      ASSERT_EQ(Ask(gm, RawFrame(42).I32(4, db).I64(90, t).I32(82, static_cast<std::int32_t>(insert.size())), insert)
                    .I32(98),
                0);
      ASSERT_EQ(Ask(gm, RawFrame(36).I32(4, db).I64(90, t)).I32(98), 0) << commits;
    }
    EXPECT_LT(commits, 20000);
    ASSERT_TRUE(hm.PeerClosed());
    // The server cut the client off and queues it nothing more: what waited is
    // dropped, and a notice after the cut finds no read channel.
    {
      std::lock_guard<std::mutex> wl(reg->writeMu);
      EXPECT_TRUE(reg->cut);
      EXPECT_TRUE(reg->notices.Empty());
    }
    RSVHDR note;
    note.cmd = 89;
    std::int32_t err = 0;
    EXPECT_FALSE(srv_.SendNotice(id, note, err));
    // What reached the read socket is whole notices 50 and 89, then a reset:
    // what the server's kernel still kept for it was dropped, not sent after
    // the cut. How much came before it is the kernel's affair.
    std::string got;
    EXPECT_TRUE(hr.ReadToReset(got));
    for (std::size_t at = 0; at + kRsvHdrSize <= got.size(); at += kRsvHdrSize) {
      const std::int32_t cmd = GetI32(reinterpret_cast<const unsigned char*>(got.data()) + at);
      ASSERT_TRUE(cmd == 50 || cmd == 89) << cmd << " at " << at;
    }
    // The other client goes on as before.
    EXPECT_NE(Connect(gm, "SUPPLY", "IVANOV", "secret").I32(4), 0);
  }
  std::shared_ptr<TRegistration> StartOnHandClock(const std::shared_ptr<HandClock>& clock, RawSocket& m, RawSocket& r);
};

TEST_F(StallTest, AClientWhoseNoticesFillItsQueueIsCutOff) {
  opt_.noticeQueue = 16;
  opt_.clientWaitMs = 3600000;
  CommitsGoOnUntilTheSilentReaderIsCutOff();
}

// Exactly noticeQueue notices wait for a client that takes none; one more cuts
// it off, and what waited is dropped, never written after the cut.
TEST_F(StallTest, ExactlyTheQueuesBoundOfNoticesWaitsThenOneMoreCutsTheClientOff) {
  opt_.noticeQueue = 16;
  StartServer();
  RawSocket m, r;
  const std::int32_t id = Open(m, r);
  srv_.Hooks().holdNotices = true;
  RSVHDR note;
  note.cmd = 89;
  std::int32_t err = 0;
  for (std::size_t i = 0; i < opt_.noticeQueue; ++i) ASSERT_TRUE(srv_.SendNotice(id, note, err)) << i;
  EXPECT_TRUE(m.Quiet());
  ASSERT_FALSE(srv_.SendNotice(id, note, err));
  srv_.Hooks().holdNotices = false;
  ASSERT_TRUE(m.PeerClosed());
  ASSERT_TRUE(r.PeerClosed());
}

// The server on a clock that moves by hand and a client on it, once its read
// channel's thread has made its first pass (the clock's second read after the
// registration's); the client's registration.
std::shared_ptr<TRegistration> StallTest::StartOnHandClock(const std::shared_ptr<HandClock>& clock, RawSocket& m,
                                                           RawSocket& r) {
  SetRetryClock(clock);
  StartServer();
  SetRetryClock(nullptr);  // the server keeps the hand clock; nothing else reads it
  const auto reg = srv_.FindRegistration(Open(m, r));
  EXPECT_TRUE(reg);
  EXPECT_TRUE(clock->Seen(2));
  return reg;
}

// A client whose socket takes nothing for clientWaitMs while notices wait is
// cut off by the first look at the clock that finds the limit reached, not a
// millisecond before; only a socket that took bytes at that very time (the
// kernel still passing on what it kept) keeps it served for another wait.
// What reached the read socket is whole notices, then a reset.
TEST_F(StallTest, AClientThatTakesNoNoticeWithinTheLimitIsCutOff) {
  opt_.noticeQueue = 1u << 30;
  opt_.clientWaitMs = 1000;
  opt_.signInMs = 3600000;  // the session reads no clock meanwhile
  const auto clock = std::make_shared<HandClock>();
  RawSocket m, r;
  const auto reg = StartOnHandClock(clock, m, r);
  ASSERT_TRUE(reg);
  r.ShrinkReceive();
  RSVHDR note;
  note.cmd = 89;
  std::int32_t err = 0;
  // Far more than the kernel's buffers between the server and the client hold.
  for (int i = 0; i < 1 << 14; ++i) ASSERT_TRUE(srv_.SendNotice(reg->id, note, err)) << i;
  std::int64_t now = 0;
  for (bool cut = false; !cut;) {
    std::int64_t taken = 0;
    {
      std::lock_guard<std::mutex> wl(reg->writeMu);
      taken = reg->takenMs;
    }
    const std::int64_t limit = taken + opt_.clientWaitMs;
    for (const std::int64_t to : {limit - 1, limit}) {
      clock->Move(to - now);
      now = to;
      srv_.SendNotice(reg->id, note, err);  // wakes the thread
      ASSERT_TRUE(clock->Seen()) << now;
      std::lock_guard<std::mutex> wl(reg->writeMu);
      cut = reg->cut;
      if (to < limit) {
        ASSERT_FALSE(cut) << now;
      } else if (!cut) {
        ASSERT_GT(reg->takenMs, taken) << now;
      }
    }
  }
  ASSERT_TRUE(m.PeerClosed());
  std::string got;
  EXPECT_TRUE(r.ReadToReset(got));
  for (std::size_t at = 0; at + kRsvHdrSize <= got.size(); at += kRsvHdrSize)
    ASSERT_EQ(GetI32(reinterpret_cast<const unsigned char*>(got.data()) + at), 89) << at;
}

// The kernel keeps at most 128 KiB of a client's notices: the server asks for
// 64 KiB and Linux doubles it.
TEST_F(StallTest, TheKernelKeepsAtMost128KiBOfAClientsNotices) {
  const auto clock = std::make_shared<HandClock>();
  RawSocket m, r;
  const auto reg = StartOnHandClock(clock, m, r);
  ASSERT_TRUE(reg);
  std::lock_guard<std::mutex> wl(reg->writeMu);
  int bytes = 0;
  socklen_t len = sizeof bytes;
  ASSERT_EQ(getsockopt(reg->readFd, SOL_SOCKET, SO_SNDBUF, &bytes, &len), 0);
  EXPECT_EQ(bytes, 128 << 10);
}

// A client that took its notices and then sat idle far past the wait owes
// nothing: the notice that finds its queue empty starts its wait afresh, and
// it is cut off once clientWaitMs passes with nothing taken, not a millisecond
// before. Its socket takes nothing from the first late notice on.
TEST_F(StallTest, AClientIdlePastTheWaitGetsAWholeWaitWhenItFallsBehind) {
  opt_.clientWaitMs = 1000;
  const auto clock = std::make_shared<HandClock>();
  RawSocket m, r;
  const auto reg = StartOnHandClock(clock, m, r);
  ASSERT_TRUE(reg);
  const std::int32_t id = reg->id;
  RSVHDR note;
  note.cmd = 89;
  std::int32_t err = 0;
  ASSERT_TRUE(srv_.SendNotice(id, note, err));
  RawFrame got;
  ASSERT_TRUE(r.Recv(got));  // taken at 0
  srv_.Hooks().holdNotices = true;
  const struct {
    std::int64_t move;
    bool cut;
  } steps[] = {{5 * 1000, false}, {1000 - 1, false}, {1, true}};
  for (const auto& step : steps) {
    clock->Move(step.move);
    srv_.SendNotice(id, note, err);  // the first finds the queue empty; the others wake the thread
    ASSERT_TRUE(clock->Seen()) << step.move;
    std::lock_guard<std::mutex> wl(reg->writeMu);
    ASSERT_EQ(reg->cut, step.cut) << step.move;
  }
  ASSERT_TRUE(m.PeerClosed());
  ASSERT_TRUE(r.PeerClosed());
}

}  // namespace

namespace {

// A row with a blob larger than every kernel buffer between the server and a
// client that never reads: Linux grows a send buffer to 4 MiB at most by
// default, and a receive buffer only as its reader reads.
class UnreadReplyTest : public ServerTest {
 protected:
  static constexpr std::size_t kBlob = 16u << 20;
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("create table GOODS (ID integer primary key, NAME text, PRICE real, NOTE blob)", {}, err));
    ASSERT_TRUE(store.Run("insert into GOODS values (1, 'big', 0, zeroblob(" + std::to_string(kBlob) + "))", {}, err));
  }
  static RawFrame Ask(RawSocket& m, const RawFrame& f, const std::string& tail = {}) {
    RawFrame r;
    EXPECT_TRUE(m.Send(f, tail));
    EXPECT_TRUE(m.Recv(r));
    return r;
  }
  static std::int32_t Sql(RawSocket& m, std::int32_t db, std::int64_t t, const std::string& text) {
    return Ask(m, RawFrame(42).I32(4, db).I64(90, t).I32(82, static_cast<std::int32_t>(text.size())), text).I32(98);
  }
  void TearDown() override {
    ServerTest::TearDown();
    SetRetryClock(nullptr);
  }
  // Opens a cursor over GOODS on db with the blob as a memo; its handle.
  static std::int32_t OpenGoods(RawSocket& m, std::int32_t db) {
    // ID longint key at 1, NAME string[10] at 5, PRICE double at 16, NOTE memo at 24.
    const std::string sel = "v1," + std::to_string(db) +
                            ",?,\"select ID, NAME, PRICE, NOTE from GOODS\",0,{SUPPLY,GOODS,4,31,1,"
                            "[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}{PRICE,82,16,8,12,0,3}{NOTE,87,24,8,31,0,4}]}";
    return Ask(m, RawFrame(19).I32(74, static_cast<std::int32_t>(sel.size())), sel).I32(4);
  }
  // Asks for the blob of row 1 through cursor h.
  static bool AskBlob(RawSocket& m, std::int32_t h) { return m.Send(RawFrame(85).I32(86, h).Text("NOTE").I64(90, 1)); }
};

// The send time-out of the server's end of a client's TCP connection, in
// milliseconds (-1: no such socket in this process). The server runs in the
// test's process, so its end is the socket whose peer is the client's end.
int ServerEnd(const RawSocket& client) {
  sockaddr_storage mine{}, peer{};
  socklen_t n = sizeof mine;
  if (getsockname(client.Fd(), reinterpret_cast<sockaddr*>(&mine), &n) != 0) return -1;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(e.path().filename().c_str());
    socklen_t m = sizeof peer;
    if (fd != client.Fd() && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &m) == 0 && m == n &&
        std::memcmp(&peer, &mine, n) == 0)
      return fd;
  }
  return -1;
}

int ServerSendWaitMs(const RawSocket& client) {
  timeval tv{};
  socklen_t k = sizeof tv;
  const int fd = ServerEnd(client);
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, &k) != 0) return -1;
  return static_cast<int>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

// The server's TCP sockets, main and read channel, have the kernel probe a
// quiet peer and give up on data it leaves unacknowledged, so one that
// vanished ends its session (and rolls back what it held) within a minute or
// so, not when the kernel gives up after hours; and they send each write at
// once, so that a reply of several writes is not held back for an
// acknowledgement the client delays.
TEST_F(ServerTest, TheServersTcpSocketsProbeAQuietPeerAndSendAtOnce) {
  StartServer();
  RawSocket m, r;
  Open(m, r);
  for (const RawSocket* s : {&m, &r}) {
    const int fd = ServerEnd(*s);
    ASSERT_GE(fd, 0);
    const struct {
      int level, name, want;
    } opts[] = {{SOL_SOCKET, SO_KEEPALIVE, 1},
                {IPPROTO_TCP, TCP_KEEPIDLE, 30},
                {IPPROTO_TCP, TCP_KEEPINTVL, 10},
                {IPPROTO_TCP, TCP_KEEPCNT, 3},
                {IPPROTO_TCP, TCP_USER_TIMEOUT, 60000},
                {IPPROTO_TCP, TCP_NODELAY, 1}};
    for (const auto& o : opts) {
      int v = -1;
      socklen_t k = sizeof v;
      ASSERT_EQ(getsockopt(fd, o.level, o.name, &v, &k), 0);
      EXPECT_EQ(v, o.want) << o.name;
    }
  }
}

// A client that asks for a reply it never takes a byte of is cut off once
// clientWaitMs has passed on the server's clock, and nothing it asks after
// runs: its session ends, its open transaction rolls back (the commit it
// sent meanwhile is never read), and the others write the same row at once.
// Before, a wait that ran out was taken for a reply written: the session went
// on, committed, and held its row until the kernel gave up on the client a
// minute later.
TEST_F(UnreadReplyTest, AClientThatTakesNoByteOfItsReplyIsCutOffAndRolledBack) {
  const auto clock = std::make_shared<HandClock>();
  SetRetryClock(clock);
  opt_.clientWaitMs = 100;
  StartServer();
  RawSocket am, ar;
  Open(am, ar);
  // The server's writes to it give up after the wait (else a send that the
  // client never takes would hold its session for ever).
  EXPECT_EQ(ServerSendWaitMs(am), 100);
  const std::int32_t adb = Connect(am, "SUPPLY", "IVANOV", "secret").I32(4);
  const std::int64_t t = Ask(am, RawFrame(35).I32(4, adb)).I64(90);
  ASSERT_EQ(Sql(am, adb, t, "insert into GOODS (ID, NAME) values (2, 'mine')"), 0);
  const std::int32_t cur = OpenGoods(am, adb);
  ASSERT_NE(cur, 0);
  ASSERT_TRUE(AskBlob(am, cur));
  // The reply's first bytes came: the server waits on the client, looking at its clock.
  pollfd p{am.Fd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, static_cast<int>(kHangMs)), 1);
  clock->Move(0);
  ASSERT_TRUE(clock->Seen());
  ASSERT_TRUE(am.Send(RawFrame(36).I32(4, adb).I64(90, t)));  // the commit, waiting in the socket
  clock->Move(100);
  TSqlStore probe;
  std::int32_t err = 0;
  ASSERT_TRUE(probe.Open(opt_.dataFile, err));
  const auto committed = [&] {
    std::vector<TSqlRow> rows;
    return probe.Run("select count(*) from GOODS where ID = 2", {}, err, &rows) && rows[0][0].i == 1;
  };
  ASSERT_TRUE(Eventually([&] { return ar.PeerClosed(0) || committed(); }));  // its session ended, or it committed
  ASSERT_FALSE(committed()) << "the commit sent after the wait ran";

  RawSocket bm, br;
  Open(bm, br);
  const std::int32_t bdb = Connect(bm, "SUPPLY", "IVANOV", "secret").I32(4);
  const std::int64_t u = Ask(bm, RawFrame(35).I32(4, bdb)).I64(90);
  EXPECT_EQ(Sql(bm, bdb, u, "insert into GOODS (ID, NAME) values (2, 'theirs')"), 0);
  EXPECT_EQ(Ask(bm, RawFrame(36).I32(4, bdb).I64(90, u)).I32(98), 0);
  // What reached the silent client is part of the reply, then its socket's end.
  const long long got = am.ReadToEnd(static_cast<int>(kHangMs));
  EXPECT_GE(got, 0);
  EXPECT_LT(got, static_cast<long long>(kRsvHdrSize + kBlob));
}

// A client that takes a large reply steadily is never cut off, however much
// longer than its wait the whole reply takes: the wait is renewed at each
// byte it takes. The blob's 16 MiB are read 256 KiB at a time, the server's
// clock moving 3 ms between reads, 192 ms in all against a wait of 20 ms;
// after each move the server, still writing, looks at its clock before the
// next read. Without the renewal the client was cut off once the clock had
// passed the wait.
TEST_F(UnreadReplyTest, AClientReadingAReplySlowlyButSteadilyIsNotCutOff) {
  const auto clock = std::make_shared<HandClock>();
  SetRetryClock(clock);
  opt_.clientWaitMs = 20;
  StartServer();
  RawSocket am, ar;
  Open(am, ar);
  const std::int32_t adb = Connect(am, "SUPPLY", "IVANOV", "secret").I32(4);
  const std::int32_t cur = OpenGoods(am, adb);
  ASSERT_NE(cur, 0);
  // Both ends keep far less than the rest of the reply: the server writes on
  // until the client has nearly all of it.
  const int little = 64 << 10;
  ASSERT_EQ(setsockopt(am.Fd(), SOL_SOCKET, SO_RCVBUF, &little, sizeof little), 0);
  ASSERT_EQ(setsockopt(ServerEnd(am), SOL_SOCKET, SO_SNDBUF, &little, sizeof little), 0);
  ASSERT_TRUE(AskBlob(am, cur));
  RawFrame rep;
  ASSERT_TRUE(am.Recv(rep));
  ASSERT_EQ(rep.I32(74), static_cast<std::int32_t>(kBlob));
  constexpr std::size_t kStep = 256 << 10;
  std::string piece;
  for (std::size_t left = kBlob; left > 0; left -= piece.size()) {
    ASSERT_TRUE(am.RecvBytes(std::min(left, kStep), piece)) << "cut off with " << left << " bytes left";
    clock->Move(3);
    if (left > 4 * kStep) ASSERT_TRUE(clock->Seen()) << left;  // the server writes on: it looks at the time
  }
  EXPECT_EQ(Ask(am, RawFrame(35).I32(4, adb)).I32(98), 0) << "the session serves on";
}

}  // namespace
