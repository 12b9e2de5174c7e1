// Socket tunnel descriptors and the service's log routing of them.
#include "dbclient/iptunnel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "dbclient/tables.h"
#include "foundation/cp1251.h"
#include "foundation/kobjects.h"
#include "foundation/syserr.h"
#include "testing/foundation/testdir.h"
#include "foundation/threads.h"
#include "testing/foundation/waits.h"

namespace {

TEST(IpTunnel, SocketErrorTexts) {
  const struct {
    std::int32_t code;
    std::string text;
  } cases[] = {
      {10004, "Abort by WSACancelBlockingCall"},
      {10014, "Namelen does not match sockaddr"},
      {10022, "Socket allready or not assigned"},
      {10024, "No free descriptors"},
      {10035, "Not channels need to connections"},
      {10036, "Was locked by any WinSocket function"},
      {10038, "Current parametr is not socket descriptor"},
      {10041, "Protocol does not match socket type"},
      {10043, "Invalid protocol"},
      {10044, "Socket type doesn not match address type"},
      {10045, "Not support this socket type"},
      {10047, "Invalid address type"},
      {10048, "Distenation address allready  in use"},
      {10050, "Net software is falured"},
      {10052, "Необходимо сбросить соединение"_w},
      {10053, "Сбой из-за слишком большой задержки"_w},
      {10054, "Сброс соединения удаленным узлом"_w},
      {10055, "No anought memory for buffer"},
      {10056, "Socket is not turn on"},
      {10057, "Socket is not connect"},
      {10058, "Сокет был закрыт функцией shutdouwn"_w},
      {10060, "Тайм-аут соединения с удаленным узлом"_w},
      {10061, "Невозможно установить соединение"_w},
      {10093, "WinSock was not initialised"},
      {11001, "Untexted error 11001"},
      {10062, "Untexted error 10062"},
      {0, "Untexted error 0"},
      {-5, "Untexted error -5"},
  };
  // The last four codes have no text of their own: 10062 lies between known codes, and 0 and -5
  // show that the number is printed as it is, sign included.
  for (const auto& c : cases) EXPECT_EQ(WinSockErrText(c.code), c.text) << c.code;
}

class Recorder : public TChnDscr {
 public:
  // Destroy must run here, while lines and onLine still exist and OutProt still resolves to this
  // class; in the base destructor the lines would go to TChnDscr::OutProt.
  ~Recorder() override { Destroy(); }
  std::vector<std::string> lines;
  // Called with each line, on the thread that writes it.
  std::function<void(const std::string&)> onLine;
  void OutProt(const std::string& s) override {
    // The line is stored before the callback runs. In these tests lines are written on the thread
    // that calls Destroy, so the vector needs no lock.
    lines.push_back(s);
    if (onLine) onLine(s);
  }
};

// A tube's thread: waits for wake-ups until it finds the stop bits, unless
// held; one that no wake-up reaches for kHangMs gives up and fails its test.
std::atomic<bool> gHold{false};
// The flags are tested before each wait, so stop bits raised before the thread first runs end it
// without a wake-up. While gHold is set, a wake-up only leads to another wait.
std::uint32_t TubeLoop(void* p) {
  auto* t = static_cast<TTube*>(p);
  while (gHold.load() || !(t->flags.load() & kTubeStop))
    if (!WaitEvtT(t->event, kHangMs)) {
      ADD_FAILURE() << "no wake-up reached the tube";
      return 1;
    }
  return 0;
}

TTube* StartTube(TChnDscr& d) {
  auto* t = new TTube(&d);
  // Set before the thread starts. Any nonzero value makes TakeStrayTubes pick the tube up, and 1
  // shares no bit with kTubeStop (0x30), so the loop keeps waiting until StopTube turns the flags
  // into 0x31.
  t->flags = 1;
  std::uint32_t id = 0;
  t->thread = StartThr(TubeLoop, t, id);
  return t;
}

// Searching from position 0 backwards can match only at the start. The tests compare beginnings
// because the elapsed time at the end of a line varies.
bool Begins(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

TEST(IpTunnel, DestroyWithNothingLeftWritesNothing) {
  Recorder r;
  // Both loops of Destroy leave on their first check, before a line is written. The destructor
  // then calls it once more.
  r.Destroy();
  EXPECT_TRUE(r.lines.empty());
}

TEST(IpTunnel, DestroyStopsALiveTubeAndWaitsForChannelsAndObjects) {
  int chan = 0;
  Recorder d;
  d.ChanList.Add(&chan);
  TTube* idle = new TTube(&d);  // flag byte 0: not running, so not stopped
  d.TubeList.Add(idle);
  d.TubeList.Add(StartTube(d));
  d.IncQbj(1);
  // Other threads let go of the channel and the idle tube once the live tube
  // has ended, and of their object once Destroy waits for it.
  std::vector<std::thread> others;
  d.onLine = [&](const std::string& s) {
    // This runs inside Destroy, after the live tube's thread has ended and without the list lock
    // held. The idle tube leaves the list before it is deleted, so Destroy never meets a dangling
    // pointer.
    if (Begins(s, "поток туннеля завершен за "_w)) others.emplace_back([&] {
        d.ChanList.Del(&chan);
        d.TubeList.Del(idle);
        delete idle;
      });
    // This line is written only after Destroy has read a count of 1, so releasing the object here
    // cannot make the line disappear.
    if (s == "Info * TChnDscr.Destroy. 1. objects=1") others.emplace_back([&] { d.IncQbj(-1); });
  };
  d.Destroy();
  // Joined before the checks, and before chan and d, which the threads refer to, go out of scope.
  for (auto& t : others) t.join();

  const std::string head = "Info * TChnDscr.Destroy. ";
  // The four certain lines are the first pass, the removal notice, the tube's end and the wait for
  // the object.
  ASSERT_GE(d.lines.size(), 4u);
  EXPECT_EQ(d.lines[0], head + "1. slot=0, tube=2, chan=1, objects=1");
  EXPECT_EQ(d.lines[1], head + "Удаляется оставшийся от слота туннель ..."_w);
  EXPECT_TRUE(Begins(d.lines[2], "поток туннеля завершен за "_w)) << d.lines[2];
  EXPECT_EQ(d.lines.back(), head + "1. objects=1");
  // While the others are not done, Destroy waits: one line at most per change
  // (the channel and the idle tube go one after the other).
  const std::size_t waits = d.lines.size() - 4;
  // Taking the live tube out counts as a change, so pass 2 does not sleep. It may still see chan=1
  // and tube=1, and pass 3 chan=0 and tube=1; once the idle tube is gone too, the loop ends
  // without a line. If the other thread is quicker, there are fewer lines.
  EXPECT_LE(waits, 2u);
  for (std::size_t i = 0; i < waits; ++i) {
    const std::string w = d.lines[3 + i], pass = head + std::to_string(2 + i) + ". slot=0, tube=1, chan=";
    EXPECT_TRUE(w == pass + "1, objects=1" || w == pass + "0, objects=1") << w;
  }
  // Done once: a second Destroy finds nothing.
  d.lines.clear();
  d.Destroy();
  EXPECT_TRUE(d.lines.empty());
}

TEST(IpTunnel, ATubeThatDoesNotEndInTimeIsLeftRunningAndReported) {
  Recorder d;
  // With a wait of 0 and the thread held by gHold, the stop is bound to time out.
  d.FTubeWaitMs = 0;
  gHold = true;
  TTube* t = StartTube(d);
  d.TubeList.Add(t);
  SetSysLastError(0);
  d.Destroy();
  // The pass line, the removal notice and the error line. The late tube has already left the list,
  // so Destroy returns without waiting for its thread.
  ASSERT_EQ(d.lines.size(), 3u);
  EXPECT_TRUE(Begins(d.lines[2], "Error: поток туннеля не завершен за 0 мс, break по истечении "_w)) << d.lines[2];
  // The late thread still has its tube; let it end.
  gHold = false;
  // The tube is still valid because FreeTube kept it. The hold is lifted first; otherwise the
  // thread would wake, find itself held and wait again. Its stop bits are already up.
  SetEvt(t->event);
}

class TunnelLog : public ScratchTest {};

TEST_F(TunnelLog, LinesGoToTheNamedFileNumberedByThread) {
  TChnDscr d;
  d.WProt("nowhere");  // no file named: nothing written
  TunnelLogFile = P("tunnel.txt");
  d.WProt("first");
  // The name is global to the process, so it is cleared to keep the lines of later tests out of
  // this file.
  TunnelLogFile.clear();
  const std::string log = Slurp(P("tunnel.txt"));
  EXPECT_EQ(log.rfind("#" + std::to_string(CurThreadID()) + "-", 0), 0u) << log;
  // Seven characters: the five of "first" and the CR LF that ends the line.
  EXPECT_EQ(log.substr(log.size() - 7), "first\r\n");
  EXPECT_EQ(log.find("nowhere"), std::string::npos);
}

class Serv : public TDbcServ {
 public:
  std::vector<std::string> lines;
  void OutProt(const std::string& s) override { lines.push_back(s); }
  EUSR* UsrOfUhnd(std::int32_t) override { return nullptr; }
  EODB* DbOfRemote(TRsvObj*, std::int32_t) override { return nullptr; }
  // Reports error 1 and no server, which is what makes the first open in the TableSource test
  // fail.
  TRsvObj* GetRsv(EODB*, const char*, std::int32_t& err) override { return err = 1, nullptr; }
  ERSV* AddSrv(std::string_view, std::string_view, TPRONIP) override { return nullptr; }
  void CloseCursor(std::int32_t&, std::int32_t& err) override { err = 126; }
  bool FrameCursor(std::int32_t, std::int32_t& err, FCUROL, std::int32_t, std::int32_t, void*&, std::int32_t&,
                   std::int32_t&, FRACUC, bool) override {
    return err = 126, false;
  }
  void CloseTbl(std::int32_t&) override {}
};

TEST(IpTunnel, TheServiceListWritesSocketLinesToItsProtocol) {
  Serv serv;
  TScksList l(serv);
  l.WProt("open");
  l.WProtErr("lost");
  ASSERT_EQ(serv.lines.size(), 2u);
  // The service list puts its own prefix before the text, and its error line carries no socket
  // error text, unlike TChnDscr::WProtErr.
  EXPECT_EQ(serv.lines[0], "Info-Sockets * open");
  EXPECT_EQ(serv.lines[1], "Error-Sockets * lost");
}

TEST(TableSource, WithoutServerOrSourceClassTheOpenFailsAndLeavesNothing) {
  Serv serv;
  TCotList cots(serv);
  FISA fi;
  std::int32_t err = 0;
  OTAP p;
  EXPECT_EQ(cots.OpenCot(err, &fi, nepTcpIP, p, 0, "T", "127.0.0.1:1", "NONE"), 0);
  EXPECT_EQ(err, kErrBesMake);
  EXPECT_EQ(cots.OpenCount(), 0);
  p.rma = rmaLocal;  // no source class for local tables
  EXPECT_EQ(cots.OpenCot(err, &fi, nepTcpIP, p, 0, "T", "127.0.0.1:1", "NONE"), 0);
  EXPECT_EQ(err, kErrBesMake);
  int made = 0, failed = 0;
  // The lines of both opens are counted together, so each failed open has to leave one constructor
  // error and one connection error.
  for (const auto& l : serv.lines) {
    made += l.find("] открылась с ошибкой конструктора"_w) != std::string::npos;
    failed += l.find("ERROR * Неудача соединения с T"_w) != std::string::npos;
  }
  EXPECT_EQ(made, 2);
  EXPECT_EQ(failed, 2);
}

}  // namespace
