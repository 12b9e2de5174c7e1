// The connection against a real turvsqld started in-process on loopback.
#include "dbclient/rsvobj.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/tcp.h>  // tcp_info with its byte counts
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "dbclient/wire/fisatext.h"
#include "dbclient/rsvlog.h"
#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "foundation/ospath.h"
#include "foundation/retryclock.h"
#include "foundation/strings.h"
#include "testing/servertest.h"
#include "testing/foundation/waits.h"

namespace {

// Each test drives the client connection against a server started in its own SetUp and checks both
// what the calls return and what the application side heard. Errs records the callbacks, Host
// plays the service (structures, cursors, reopening after a repair, protocol lines), and ConnTest
// holds them together with the connection list. Connect registers, opens the database and one
// cursor; the tests then send notices with Send or plant faults through srv_.Hooks(). Notices are
// handled on the connection's read-loop thread, so a test waits with Eventually before it reads
// what was recorded. A repair gives cursors new server handles, and the current one is then in
// host_.curs, not in hc_.
const std::string kGoods =
    "{SUPPLY,GOODS,4,31,1,[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}{PRICE,82,16,8,12,0,3}"
    "{NOTE,87,24,8,31,0,4}]}";
const std::string kSelect = "select ID, NAME, PRICE, NOTE from GOODS order by ID";

// The bytes a socket has received and its reader has taken off it so far.
std::uint64_t BytesTaken(int fd) {
  tcp_info info{};
  socklen_t len = sizeof info;
  int queued = 0;
  // A failed query yields 0, which reads the same as a socket that has received nothing.
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 || ioctl(fd, FIONREAD, &queued) != 0) return 0;
  // Received counts what the kernel has accepted, FIONREAD what still waits for the reader: 300
  // received with 74 still queued means the reader has taken 226.
  return info.tcpi_bytes_received - static_cast<std::uint64_t>(queued);
}

// What the application hears, with the thread it heard it on.
class Errs : public TServErrs {
 public:
  // The meaning of a and b depends on the callback: each override below decides which of its
  // arguments go there.
  struct Call {
    std::string what;
    std::thread::id tid;
    std::int32_t a = 0, b = 0;
    std::string s;
  };
  // The answer to QueryStopServer. A test sets it before it sends the stop notice, because the
  // question is asked on the loop thread at a moment the test does not control.
  bool stopAnswer = false;
  // Returns a copy made under the lock, so a test can walk it while the loop thread goes on adding
  // calls.
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lk(mu_);
    return calls_;
  }
  bool Has(const std::string& what) {
    for (const auto& c : Calls())
      if (c.what == what) return true;
    return false;
  }
  // Answers true, meaning the user has been told; the test of a dropped reply relies on it when it
  // expects no message box.
  bool BreakServer(std::int32_t m, std::int32_t err, const std::string& s) override {
    Add("BreakServer", m, err, s);
    return true;
  }
  bool FallRegInServ(std::int32_t e, const std::string& s) override {
    Add("FallRegInServ", e, 0, s);
    return true;
  }
  bool QueryStopServer(std::int32_t h, std::int32_t pau) override {
    Add("QueryStopServer", h, pau, "");
    return stopAnswer;
  }
  void AplMessage(const std::string&, std::int32_t h, std::int32_t cm, std::int32_t p1, std::int32_t p2,
                  const std::string& s) override {
    // The two parameters and the user handle are folded into one sum, so a single comparison
    // covers all three: 10 + 20 + 5 gives 35.
    Add("AplMessage", cm, p1 + p2 + h, s);
  }
  void SysMessage(const std::string&, std::int32_t, std::int32_t ev, const std::string& s) override {
    Add("SysMessage", ev, 0, s);
  }

 private:
  // Runs on the thread that made the callback and stores its id, which is how a test shows that a
  // notice was not delivered on its own thread.
  void Add(const std::string& what, std::int32_t a, std::int32_t b, const std::string& s) {
    std::lock_guard<std::mutex> lk(mu_);
    calls_.push_back({what, std::this_thread::get_id(), a, b, s});
  }
  std::mutex mu_;
  std::vector<Call> calls_;
};

// The service's part: a structure list, one database and its cursors per connection.
class Host : public TRsvHost {
 public:
  // One open cursor: the local handle stays for its whole life, while the server handle is
  // replaced by ReConnBase after a repair.
  struct Cur {
    TRsvObj* c;
    std::int32_t local, remote;
  };
  Errs errs;
  TNamesArea names{64, 4096, "names"};
  TUniqueNums uniq{64};
  // Takes pointers to the two members above, so they must stay declared before it: they are then
  // constructed earlier and destroyed later.
  TFisListX fisas{&names, &uniq};
  FISA goods;
  std::vector<Cur> curs;
  std::vector<std::int32_t> posted;
  // Lines arrive from the test's thread and from read loops, hence the lock here and the copy in
  // Log.
  void OutProt(const std::string& s) override {
    std::lock_guard<std::mutex> lk(mu_);
    log_.push_back(s);
  }
  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lk(mu_);
    return log_;
  }
  // Counts lines that contain the part, not occurrences, over the whole life of the host. The log
  // is not cleared between connections, so a test with several phases compares running totals or
  // differences.
  int Count(const std::string& part) {
    int n = 0;
    for (const auto& l : Log()) n += l.find(part) != std::string::npos;
    return n;
  }
  TServErrs* ServErrs() override { return &errs; }
  std::string ServiceName() override { return "TEST_cli"; }
  FISA* AddFisa(const FISA& fi) override { return fisas.AddFISAfi(fi); }
  std::int32_t GRCursor(TRsvObj* c, std::int32_t remote) override {
    for (auto& k : curs)
      if (k.c == c && k.remote == remote) return k.local;
    return 0;
  }
  std::int32_t CursorRemote(std::int32_t local) override {
    for (auto& k : curs)
      if (k.local == local) return k.remote;
    return 0;
  }
  // The service's share of a repair: signs in again with the same names as Connect, then reopens
  // this connection's cursors. A sign-in that fails leaves the user entry and the cursors as they
  // were.
  bool ReConnBase(TRsvObj* c, EUSR* u) override {
    std::int32_t kod = 0, err = 0;
    const std::int32_t h = c->RemoteConnToDB("SUPPLY", "IVANOV", "secret", false, 0, kod, err);
    if (h == 0) return false;
    // The old handle must be saved before rhnd is overwritten; a caller may still come with it
    // after the repair.
    u->xhnd = u->rhnd;
    u->rhnd = h;
    // Only the server handle changes. The filter on the connection matters because the list may
    // hold cursors of several connections.
    for (auto& k : curs)
      if (k.c == c) k.remote = c->RemoteOpenCursor(h, "SUPPLY", err, "?", kSelect, 0, &goods);
    return true;
  }
  // Packs the three arguments into one number: handle 1 and record 7 give 10007 plus 1000 times
  // the kind. The parts stay distinct only while the record number is below 1000 and the kind
  // below 10.
  void MessageRegenViewCurs(std::int32_t h, CSMKLI kind, std::int32_t dr) override {
    std::lock_guard<std::mutex> lk(mu_);
    regen.push_back(h * 10000 + kind * 1000 + dr);
  }
  // Joined as table, state and number, so table GOODS in state 2 with number 40 is kept as
  // "GOODS:2:40".
  void MessageNewStateCheckDB(CDBCHECK cdck, const std::string& table, std::int32_t pro) override {
    std::lock_guard<std::mutex> lk(mu_);
    checks.push_back(table + ":" + std::to_string(cdck) + ":" + std::to_string(pro));
  }
  std::vector<std::int32_t> Regen() {
    std::lock_guard<std::mutex> lk(mu_);
    return regen;
  }
  std::vector<std::string> Checks() {
    std::lock_guard<std::mutex> lk(mu_);
    return checks;
  }
  std::vector<std::int32_t> regen;
  std::vector<std::string> checks;
  bool HasAppWindow() override { return true; }
  bool PostAppMessage(std::uint32_t msg, std::intptr_t wParam, std::intptr_t) override {
    std::lock_guard<std::mutex> lk(mu_);
    posted.push_back(static_cast<std::int32_t>(msg * 100 + wParam));
    return true;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> log_;
};

// Fixture with one server, one host and one connection list per test. Connect fills e_, usr_ and
// hc_ for the newest connection, and Send depends on e_ being set.
class ConnTest : public ServerTest {
 protected:
  // Four rows with ID 10 to 13, names item0 to item3 and prices 1.5, 3, 4.5 and 6. The tests count
  // on these: a count of 4, and ID 12 at position 3.
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("create table GOODS (ID integer primary key, NAME text, PRICE real, NOTE text)", {}, err));
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(store.Run("insert into GOODS (ID, NAME, PRICE, NOTE) values (?, ?, ?, ?)",
                            {TSqlValue::MakeInt(10 + i), TSqlValue::MakeText("item" + std::to_string(i)),
                             TSqlValue::MakeReal(1.5 * (i + 1)), TSqlValue::MakeText("note")},
                            err));
  }
  // The socket directory and the server name must be in place before StartServer. The process id
  // in the name keeps test processes running side by side from using the same one.
  void SetUp() override {
    ServerTest::SetUp();
    std::string msg;
    ASSERT_TRUE(FisaFromText("v1," + kGoods, host_.goods, msg)) << msg;
    boxes_ = std::make_shared<RecordingBoxes>();
    SetMesBoxProvider(boxes_);
    std::uint32_t e = 0;
    ASSERT_TRUE(PrivateDir("pipe", opt_.socketDir, e));
    opt_.name = "T" + std::to_string(getpid());
    StartServer();
  }
  // The list goes first, while the server still runs and can answer a disconnect; the box provider
  // is taken away only after the connections are gone.
  void TearDown() override {
    list_.reset();
    SetMesBoxProvider(nullptr);
    ServerTest::TearDown();
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(srv_.Port()); }
  // A connection with the database open and one cursor on GOODS.
  TRsvObj* Connect(TPRONIP prt = nepTcpIP) {
    // A pipe is addressed by "." for this computer, TCP by loopback and the port the server really
    // got. Null comes back when registration fails, so callers check before using e_.
    e_ = list_->AddSrv(opt_.name, prt == nepPipeN ? "." : Address(), prt);
    if (!e_) return nullptr;
    TRsvObj* c = e_->obs;
    std::int32_t kod = 0, err = 0;
    // The local user handle that callbacks receive; 5 is the part of the 35 that the AplMessage
    // check expects beyond the two parameters.
    usr_.uhnd = 5;
    usr_.rhnd = c->RemoteConnToDB("SUPPLY", "IVANOV", "secret", false, 0, kod, err);
    EXPECT_NE(usr_.rhnd, 0) << err;
    // Set only after the sign-in, so the entry already holds a server handle when the connection
    // starts to serve this user.
    c->FXUsr = &usr_;
    hc_ = c->RemoteOpenCursor(usr_.rhnd, "SUPPLY", err, "?", kSelect, 0, &host_.goods);
    EXPECT_NE(hc_, 0) << err;
    // The local handle is 1 for every connection made here, which is what the expected view-change
    // number is built from.
    host_.curs.push_back({c, 1, hc_});
    return c;
  }
  RSVHDR Notice(std::int32_t cmd) {
    RSVHDR n;
    n.cmd = cmd;
    return n;
  }
  // The registration id is read at each call, so after a repair the notice goes to the new
  // registration.
  bool Send(const RSVHDR& n) {
    std::int32_t err = 0;
    return srv_.SendNotice(e_->tar, n, err);
  }

  Host host_;
  std::unique_ptr<TRsvList> list_ = std::make_unique<TRsvList>(&host_);
  std::shared_ptr<RecordingBoxes> boxes_;
  ERSV* e_ = nullptr;
  EUSR usr_;
  std::int32_t hc_ = 0;
};

// Both transports go through the same requests, one connection after the other on the same server.
TEST_F(ConnTest, ConnectsOverTcpAndPipeAndRunsCursorRequests) {
  for (TPRONIP prt : {nepTcpIP, nepPipeN}) {
    TRsvObj* c = Connect(prt);
    ASSERT_NE(c, nullptr) << PronipName(prt);
    // Starts at -1 so that the 0 expected below proves the call set it.
    std::int32_t err = -1;
    EXPECT_EQ(c->RemoteCountCursor(err, hc_), 4);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(c->RemotePosKeyCursor(err, hc_, 12), 3);
    std::vector<unsigned char> scratch(110 + 31);
    unsigned char rec[31] = {};
    EXPECT_TRUE(c->RemoteFetchCursor(err, hc_, scratch.data(), rec, 31, fetFirst, 0));
    // The first row in ID order has ID 10, whose low byte stands at the start of the record.
    EXPECT_EQ(rec[0], 10);
    void* blob = nullptr;
    std::int32_t z = 0;
    EXPECT_TRUE(c->RemoteUpdateKyBlobCursor(hc_, err, 11, "NOTE", "abc", 3));
    EXPECT_TRUE(c->RemoteReadKyBlobCursor(hc_, err, 11, "NOTE", blob, z));
    ASSERT_EQ(z, 3);
    EXPECT_EQ(std::string(static_cast<char*>(blob), 3), "abc");
    // The buffer was allocated for the caller, who gives it back to the same counter with the same
    // size.
    CountedFree(MemRsv, blob, 3);
    FISA* f = c->RemoteFisaCursor(hc_, err);
    ASSERT_NE(f, nullptr) << err;
    EXPECT_EQ(f->qfl, 4);
    EXPECT_EQ(c->RemoteCloseCursor(err, hc_), 0);
    EXPECT_EQ(c->RemoteCloseCursor(err, hc_), 0);  // no longer registered: nothing sent
    // The second close of each pass logs one warning and the log spans both passes: 1 after TCP, 2
    // after the pipe.
    EXPECT_EQ(host_.Count("Warning * RemoteCloseCursor. FLHac.UnRegistr=FALSE. Handle="), 1 + (prt == nepPipeN));
    list_->DelSrv(e_);
    // DelSrv has ended the connection these entries point to, so they must go before the next
    // Connect adds its own.
    host_.curs.clear();
  }
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// Lets the kernel pick a free port by binding to port 0, then closes the socket so that a
// connection there is refused at once.
TEST_F(ConnTest, RefusedConnectionsAreTriedTwentyTimesAndReportedOnce) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len), 0);
  close(fd);  // nothing listens there now
  const std::string addr = "127.0.0.1:" + std::to_string(ntohs(sa.sin_port));
  EXPECT_EQ(list_->AddSrv("NONE", addr, nepTcpIP), nullptr);
  // Every refused attempt logs how many are left, counting from 19 down to 0, which makes 20
  // lines.
  EXPECT_EQ(host_.Count("Error * RegInServ. WSAECONNREFUSED, осталось попыток "_w), 20);
  EXPECT_EQ(host_.Count("осталось попыток 19"_w), 1);
  EXPECT_EQ(host_.Count("осталось попыток 0"_w), 1);
  EXPECT_EQ(host_.Count("Неудача подсоединения к серверу [NONE], комп ["_w), 1);
  int reports = 0;
  // 10061 is WSAECONNREFUSED, the code the application is given; twenty attempts must still
  // produce a single report.
  for (const auto& c : host_.errs.Calls()) reports += c.what == "FallRegInServ" && c.a == 10061;
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(list_->Count(), 0);
}

// The hook refuses one registration only. The failed AddSrv must start no read loop and return
// null, and the same list must then connect normally.
TEST_F(ConnTest, RefusedRegistrationLeavesNoConnection) {
  srv_.Hooks().refuseRegistrations = 1;
  EXPECT_EQ(list_->AddSrv(opt_.name, Address(), nepTcpIP), nullptr);
  EXPECT_EQ(host_.Count("не будет запущен из-за ~IsRegServ"_w), 1);
  EXPECT_EQ(host_.Count("ERROR * TRsvList.AddSrv. Неудача подсоединения"_w), 1);
  ASSERT_NE(Connect(), nullptr);  // the next one registers
}

// One unknown notice, one application message and 17 texts are sent. The unknown one must leave no
// callback, so 18 calls are expected.
TEST_F(ConnTest, NoticesReachTheCallbacksOnTheLoopThread) {
  TRsvObj* c = Connect();
  ASSERT_NE(c, nullptr);
  RSVHDR odd = Notice(77);  // unknown: skipped, the loop reads on
  ASSERT_TRUE(Send(odd));
  RSVHDR apl = Notice(rntAplMessage);
  apl.hnd = 3;
  apl.Param1() = 10;
  apl.Param2() = 20;
  apl.txt = "job";
  ASSERT_TRUE(Send(apl));
  // One text more than the 16 slots of the ring: text i lands in slot (i - 1) mod 16, so text 17
  // replaces text 1 in slot 0 while slot 1 still holds text 2.
  for (int i = 1; i <= 17; ++i) {
    RSVHDR m = Notice(rntTextMessage);
    m.hnd = i;
    m.txt = ShortStr("text " + std::to_string(i));
    ASSERT_TRUE(Send(m));
  }
  // The ring counts a text before its callback runs: the wait is for the last callback.
  ASSERT_TRUE(Eventually([&] { return host_.errs.Calls().size() == 18u; }));
  const auto calls = host_.errs.Calls();
  // The count is of all texts received and is not capped at the ring's size.
  EXPECT_EQ(c->RingCount(), 17);
  EXPECT_EQ(calls[0].what, "AplMessage");
  EXPECT_EQ(calls[0].a, 3);
  EXPECT_EQ(calls[0].b, 35);  // 10 + 20 + user handle 5
  EXPECT_EQ(calls[0].s, "job");
  EXPECT_EQ(calls[17].what, "SysMessage");
  EXPECT_EQ(calls[17].a, 17);
  for (const auto& k : calls) EXPECT_NE(k.tid, std::this_thread::get_id());
  EXPECT_EQ(c->Ring(0).idk, 17);  // the 17th text took slot 0 again
  EXPECT_EQ(c->Ring(0).cmd.str(), "[" + UpStr(opt_.name) + "]: text 17");
  EXPECT_EQ(c->Ring(1).idk, 2);
  EXPECT_EQ(host_.Count("] получено сообщение:"_w), 17);
  std::int32_t err = 0;
  // Requests use the main channel and must still work after the read channel has carried a notice
  // the client does not know.
  EXPECT_EQ(c->RemoteCountCursor(err, hc_), 4);
}

TEST_F(ConnTest, CursorAndCheckNoticesReachTheService) {
  TRsvObj* c = Connect();
  ASSERT_NE(c, nullptr);
  RSVHDR ch = Notice(rntCursorChanged);
  ch.hnd = hc_ + 1;  // not a cursor of this connection: ignored
  ASSERT_TRUE(Send(ch));
  ch.hnd = hc_;
  ch.ChangeKind() = 0x100 | csmNumRec;  // only the low byte counts
  ch.ChangedRecNo() = 7;
  ASSERT_TRUE(Send(ch));
  RSVHDR chk = Notice(rntCheckDB);
  chk.CheckState() = cdckTable;
  chk.hnd = 40;
  chk.txt = "GOODS";
  ASSERT_TRUE(Send(chk));
  // The check notice was sent last and the loop reads in order, so once it has arrived both cursor
  // notices have been dealt with. The single entry in Regen then proves that the foreign handle
  // was ignored.
  ASSERT_TRUE(Eventually([&] { return host_.Checks().size() == 1; }));
  EXPECT_EQ(host_.Regen(), std::vector<std::int32_t>{1 * 10000 + csmNumRec * 1000 + 7});
  EXPECT_EQ(host_.Checks()[0], "GOODS:2:40");
}

// Life signals and removal by thread both work on the entries of one client thread, here the
// test's own.
TEST_F(ConnTest, LifeSignalsGoOnTheCallingThreadsConnections) {
  ASSERT_NE(Connect(), nullptr);
  std::chrono::steady_clock::time_point before, after;
  // The earlier time is taken before the signal is sent, so that only a later signal can satisfy
  // the wait.
  ASSERT_TRUE(srv_.LastLife(e_->tar, before));
  list_->CliLifeSrvs();
  ASSERT_TRUE(Eventually([&] { return srv_.LastLife(e_->tar, after) && after > before; }));
  std::thread other([&] { list_->CliLifeSrvs(); });  // another thread has no connection here
  other.join();
  // Ends this test's one connection; e_ must not be used after this call.
  EXPECT_EQ(list_->DelThreadSrvs(CurThreadID()), 1);
  EXPECT_EQ(list_->Count(), 0);
}

// The same notice is sent twice. Declined, it leaves the registration as it was; accepted, it
// marks the connection closed, and the next use repairs it under a new registration id.
TEST_F(ConnTest, StopRequestIsAskedAndRepairedOrRefused) {
  TRsvObj* c = Connect();
  ASSERT_NE(c, nullptr);
  const std::int32_t firstId = e_->tar;
  RSVHDR stop = Notice(rntStopRequest);
  stop.CloseFlags() = static_cast<std::int32_t>(SetBit(flcCloServ));
  stop.Pause() = 30;
  ASSERT_TRUE(Send(stop));  // declined: the connection keeps working
  ASSERT_TRUE(Eventually([&] { return host_.Count("QueryStopServer -> False") == 1; }));
  std::int32_t err = 0;
  EXPECT_EQ(c->RemoteCountCursor(err, hc_), 4);
  EXPECT_EQ(e_->tar, firstId);

  host_.errs.stopAnswer = true;
  ASSERT_TRUE(Send(stop));
  ASSERT_TRUE(Eventually([&] { return c->FFclo != 0u; }));
  // A copy of the handle from before the repair. IsWrkServDB takes it by reference and must
  // replace it with the user's new one.
  std::int32_t h = usr_.rhnd;
  EXPECT_TRUE(c->IsWrkServDB(h));  // registers again, reopens the database
  EXPECT_NE(e_->tar, firstId);
  EXPECT_EQ(h, usr_.rhnd);
  EXPECT_EQ(c->RemoteCountCursor(err, host_.curs[0].remote), 4);  // the reopened cursor
  EXPECT_EQ(host_.Count("DEBUG * TRsvObj.IsWrkServCursor. Прежний Handle="_w), 0);  // repaired before
  EXPECT_EQ(host_.Count("состоялась"_w), 1);
}

// With the simple flag the application is not asked, and the connection does not repair itself:
// later uses fail with error 2.
TEST_F(ConnTest, SimpleStopLeavesTheConnectionUnusable) {
  TRsvObj* c = Connect();
  ASSERT_NE(c, nullptr);
  RSVHDR stop = Notice(rntStopRequest);
  stop.CloseFlags() = static_cast<std::int32_t>(SetBit(flcSimple));
  ASSERT_TRUE(Send(stop));
  ASSERT_TRUE(Eventually([&] { return c->FFclo != 0u; }));
  std::int32_t err = 0;
  EXPECT_EQ(c->RemoteCountCursor(err, hc_), 0);
  EXPECT_EQ(err, 2);
  std::int32_t h = usr_.rhnd;
  EXPECT_FALSE(c->IsWrkServDB(h));
  EXPECT_FALSE(host_.errs.Has("QueryStopServer"));
}

// The interrupted request is not repeated for the caller: it returns 0 with error 2, and only the
// next call repairs the connection.
TEST_F(ConnTest, DropMidReplyFailsWithTwoAndIsRepairedOnNextUse) {
  TRsvObj* c = Connect();
  ASSERT_NE(c, nullptr);
  srv_.Hooks().Arm(TFault::Of(rcmCountCursor, TFaultKind::DropMidReply));
  std::int32_t err = 0;
  EXPECT_EQ(c->RemoteCountCursor(err, hc_), 0);
  EXPECT_EQ(err, 2);
  // Passes the handle from before the break; the check ahead of the request exchanges it for the
  // reopened cursor's, as the log line with the old handle shows.
  EXPECT_EQ(c->RemoteCountCursor(err, hc_), 4);  // re-registered, cursor reopened
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(host_.errs.Has("BreakServer"));
  EXPECT_EQ(host_.Count("Произошел разрыв связи с сервером."_w), 1);
  EXPECT_EQ(host_.Count("Прежний Handle="_w + std::to_string(hc_)), 1);
  EXPECT_NE(host_.curs[0].remote, hc_);
  EXPECT_TRUE(boxes_->Boxes().empty());  // the callback told the user
}

// Replies with impossible sizes or a missing tail must end in error 2 and a broken link that the
// next request repairs, whatever size the server claimed.
TEST_F(ConnTest, BadSizesFromTheServerFailTheExchange) {
  TRsvObj* c = Connect();
  ASSERT_NE(c, nullptr);
  // Looks the handle up at each call, because every case ends in a repair that reopens the cursor
  // under a new one.
  auto H = [this] { return host_.curs[0].remote; };
  struct Case {
    const char* what;
    TFault fault;
    std::function<bool()> call;
    int logged;  // lines saying no structure came: a structure's text not read is read as none
  };
  // These three stand before the table because its lambdas capture them by reference.
  std::int32_t err = 0;
  void* blob = nullptr;
  std::int32_t z = 0;
  const Case cases[] = {
      {"blob size -1", TFault::Patch(rcmReadKyBlob, 74, -1),
       [&] { return c->RemoteReadKyBlobCursor(H(), err, 11, "NOTE", blob, z); }, 0},
      {"blob size 2^31-1", TFault::Patch(rcmReadKyBlob, 74, 0x7FFFFFFF),
       [&] { return c->RemoteReadKyBlobCursor(H(), err, 11, "NOTE", blob, z); }, 0},
      {"structure size -7", TFault::Patch(rcmFisaCursor, 74, -7), [&] { return c->RemoteFisaCursor(H(), err) != nullptr; },
       1},
      {"structure size 2^30", TFault::Patch(rcmFisaCursor, 74, 0x40000000),
       [&] { return c->RemoteFisaCursor(H(), err) != nullptr; }, 1},
      {"structure cut after the header", TFault::Of(rcmFisaCursor, TFaultKind::DropAfterHeader),
       [&] { return c->RemoteFisaCursor(H(), err) != nullptr; }, 1},
  };
  const std::string noStructure = "Error * ReceiveFisaM. не получена структура"_w;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const int before = host_.Count(noStructure);
    srv_.Hooks().Arm(k.fault);
    EXPECT_FALSE(k.call());
    EXPECT_EQ(err, 2);
    EXPECT_EQ(host_.Count(noStructure) - before, k.logged);
    // A refused size must leave no buffer with the caller.
    EXPECT_EQ(blob, nullptr);
    // The fault is cleared before the next request, which repairs the connection and so gives the
    // following case a working one.
    srv_.Hooks().Clear();
    EXPECT_EQ(c->RemoteCountCursor(err, H()), 4) << "repaired";
  }
}

// The first call meets the dropped link, the second a repair whose registration is refused, the
// third a repair that succeeds. The broken mark must survive the failed repair, and the original
// cursor handle must still lead to the reopened cursor.
TEST_F(ConnTest, FailedRepairIsTriedAgainOnTheNextUse) {
  TRsvObj* c = Connect();
  ASSERT_NE(c, nullptr);
  srv_.Hooks().Arm(TFault::Of(rcmCountCursor, TFaultKind::DropBefore));
  std::int32_t err = 0;
  EXPECT_EQ(c->RemoteCountCursor(err, hc_), 0);
  srv_.Hooks().refuseRegistrations = 1;
  EXPECT_EQ(c->RemoteCountCursor(err, hc_), 0);
  EXPECT_EQ(err, 2);
  EXPECT_EQ(c->RemoteCountCursor(err, hc_), 4);
  EXPECT_EQ(err, 0);
}

TEST_F(ConnTest, NoticeTwoDuringARequestIsAnsweredAfterTheReply) {
  TRsvObj* c = Connect();
  ASSERT_NE(c, nullptr);
  const auto* rd = dynamic_cast<TCliChaTcp*>(c->Fchrd);
  ASSERT_NE(rd, nullptr);
  // Taken before the notice is sent, so that the wait below can look for exactly one header more.
  const std::uint64_t before = BytesTaken(rd->Socket());
  // Holds the main channel on this thread. The count request below runs on the same thread inside
  // the lock, while the loop's answer to the notice has to wait for rsUnLock.
  c->rsLock();  // a request in flight
  ASSERT_TRUE(Send(Notice(rntDisconnect)));
  // The loop has taken the notice off its channel; it reports the goodbye only
  // after answering it, which it cannot do while the request holds the channel.
  ASSERT_TRUE(Eventually([&] { return BytesTaken(rd->Socket()) == before + kRsvHdrSize; }));
  EXPECT_FALSE(host_.errs.Has("BreakServer"));
  EXPECT_EQ(srv_.Registrations().size(), 1u);  // no answer yet
  std::int32_t err = 0;
  EXPECT_EQ(c->RemoteCountCursor(err, hc_), 4);  // the request and its reply go first
  c->rsUnLock();
  // The protocol line follows the callback.
  ASSERT_TRUE(Eventually([&] { return host_.Count("Отсоединился сервер."_w) == 1; }));
  EXPECT_TRUE(host_.errs.Has("BreakServer"));
  EXPECT_TRUE(Eventually([&] { return srv_.Registrations().empty(); }));
  EXPECT_EQ(c->RemoteCountCursor(err, hc_), 4);  // repaired
}

// The disconnect has two ways to end: the server's notice 2 arrives, or 1000 ms pass without it.
// Each half uses a clock under which only one of them can happen, and neither may be reported as a
// break.
TEST_F(ConnTest, OwnDisconnectHandshakeAndSilentServer) {
  ASSERT_NE(Connect(), nullptr);
  // A clock that never moves: only the server's answer ends the wait.
  struct Stopped : RetryClock {
    std::int64_t NowMs() override { return 0; }
    void SleepMs(std::uint32_t) override {}
    bool WaitUntilMs(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::int64_t,
                     const std::function<bool()>& ready) override {
      // Ignores the deadline and waits for the condition alone; a lost answer would hang here
      // instead of passing as a timeout.
      return WaitOn(cv, lock, ready);
    }
  };
  SetRetryClock(std::make_shared<Stopped>());
  list_->DelSrv(e_);
  // Null puts the usual clock back before Eventually is used again.
  SetRetryClock(nullptr);
  EXPECT_TRUE(Eventually([&] { return srv_.Registrations().empty(); }));
  EXPECT_EQ(host_.Count("не завершен за время"_w), 0);
  EXPECT_FALSE(host_.errs.Has("BreakServer"));

  host_.curs.clear();
  ASSERT_NE(Connect(), nullptr);
  // Set after Connect, so that only the goodbye goes unanswered.
  srv_.Hooks().noNoticeTwo = true;
  // Time moves only by the pauses asked for, so the full wait takes no real second and its length
  // can be checked exactly.
  struct PausesOnlyCount : RetryClock {  // the test server's threads read it too
    std::atomic<std::int64_t> now{0};
    std::int64_t NowMs() override { return now; }
    void SleepMs(std::uint32_t ms) override { now += ms; }
  };
  auto clock = std::make_shared<PausesOnlyCount>();
  SetRetryClock(clock);
  list_->DelSrv(e_);  // waits its 1000 ms, then unblocks the loop and joins it
  SetRetryClock(nullptr);
  EXPECT_EQ(clock->now, 1000);
  EXPECT_EQ(host_.Count("] не завершен за время 1000 мс, 1.000s"_w), 1);
  EXPECT_FALSE(host_.errs.Has("BreakServer"));
}

// Both channels have the kernel probe an idle link, and send each write at
// once: a request of two writes (a record, then its tail) would otherwise wait
// some 40 ms for the server's delayed acknowledgement of the first.
TEST_F(ConnTest, BothTcpChannelsHaveTheKernelProbeAnIdleLinkAndSendAtOnce) {
  TRsvObj* c = Connect();
  ASSERT_NE(c, nullptr);
  // With these values a silent link is given up after about 30 + 3 * 10 = 60 seconds, the same
  // limit as the 60000 ms allowed for unacknowledged data.
  const struct {
    int level, name, want;
    const char* what;
  } opts[] = {
      {SOL_SOCKET, SO_KEEPALIVE, 1, "keepalive"},
      {IPPROTO_TCP, TCP_KEEPIDLE, 30, "idle"},
      {IPPROTO_TCP, TCP_KEEPINTVL, 10, "interval"},
      {IPPROTO_TCP, TCP_KEEPCNT, 3, "probes"},
      {IPPROTO_TCP, TCP_USER_TIMEOUT, 60000, "unacknowledged"},
      {IPPROTO_TCP, TCP_NODELAY, 1, "no delay"},
  };
  for (TCliCha* ch : {c->Fchma, c->Fchrd}) {
    auto* tcp = dynamic_cast<TCliChaTcp*>(ch);
    ASSERT_NE(tcp, nullptr);
    for (const auto& o : opts) {
      int v = -1;
      socklen_t n = sizeof v;
      ASSERT_EQ(getsockopt(tcp->Socket(), o.level, o.name, &v, &n), 0) << o.what;
      EXPECT_EQ(v, o.want) << o.what << " on " << (ch == c->Fchma ? "main" : "read");
    }
  }
}

// Names travel in comma-separated text, so a comma or a quote inside one would shift the fields
// after it. Such names are refused before anything is sent, and the open connection stays usable.
TEST_F(ConnTest, NamesThatWouldBreakTheCommaTextAreRefused) {
  TRsvObj* c = Connect();
  ASSERT_NE(c, nullptr);
  std::int32_t kod = 0, err = 0;
  EXPECT_EQ(c->RemoteConnToDB("SUP,PLY", "IVANOV", "secret", false, 0, kod, err), 0);
  EXPECT_EQ(err, errRsvBadParameter);
  EXPECT_EQ(c->RemoteConnToDB("SUPPLY", "IVA\"NOV", "secret", false, 0, kod, err), 0);
  EXPECT_EQ(err, errRsvBadParameter);
  EXPECT_EQ(c->RemoteOpenCursor(usr_.rhnd, "SUPPLY", err, "V,1", kSelect, 0, &host_.goods), 0);
  EXPECT_EQ(err, errRsvBadParameter);
  EXPECT_EQ(c->RemoteCountCursor(err, hc_), 4);  // nothing was sent
  // The password was handed over in the accepted sign-in and in both refused ones, and it must
  // appear in no protocol line.
  for (const auto& l : host_.Log()) EXPECT_EQ(l.find("secret"), std::string::npos) << l;
}

}  // namespace
