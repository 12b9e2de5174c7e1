// The client's connection to one remote database server for one client thread.
//
// A TRsvObj opens the main channel, registers (command 93), starts a read-loop
// thread that opens the read channel (command 94) and turns the server's
// notices into calls of the application's TServErrs callbacks, notices a broken
// link and repairs itself on the next use (registers again, restarts the loop,
// reopens its database and the remote table sources). TRsvList is the
// service's list of connections, keyed by server, computer and client thread.
//
//   TRsvList list(&host);
//   ERSV* e = list.AddSrv("TURVSQL", "127.0.0.1:7000", nepTcpIP);   // null: no server
//   int32_t err, kod;
//   int32_t hdb = e->obs->RemoteConnToDB("SUPPLY", "IVANOV", psw, false, 0, kod, err);
//   list.DelSrv(e);
//
// The parts of the database service that a connection needs (its protocol file,
// structure list, callback object, cursors and databases, window messages) are
// reached through TRsvHost, which the service implements.
//
// Threads are never killed: the own disconnect writes command 2, waits at most
// 1000 ms for the server's notice 2 to end the loop, and then shuts the read
// channel down so that the loop returns, and joins it.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dbclient/errsguard.h"
#include "dbclient/fislistx.h"
#include "dbclient/rsvqbj.h"
#include "dbclient/serverrs.h"
#include "foundation/pipes.h"

class TRsvObj;

// What a connection needs of the database service.
class TRsvHost {
 public:
  virtual ~TRsvHost() = default;
  // A line of the service's protocol.
  virtual void OutProt(const std::string& s);
  virtual TServErrs* ServErrs() { return nullptr; }
  // f(the callback object, or none) under the callback guard: the read loops of
  // every connection call the one object, and the names it is handed in
  // ErrorServerName and ErrorComputerName must be the caller's own. A callback
  // the object's own call of the library reaches runs nested (TErrsGuard).
  template <class F>
  auto WithServErrs(F f) {
    return FErrsGuard.Run(ServErrs(), f);
  }
  TErrsGuard& ErrsGuard() { return FErrsGuard; }
  // Caption of the service's message boxes.
  virtual std::string ServiceName() { return {}; }
  // Text sent at registration.
  virtual std::string VersionText();
  // Registers a received structure in the service's structure list.
  virtual FISA* AddFisa(const FISA&) { return nullptr; }
  // The user entry of connection c whose server database handle is h.
  virtual EUSR* UsrOfHnd(TRsvObj* c, std::int32_t h);
  // The local handle of connection c's cursor whose server handle is remote
  // (0 when none), and the server handle now of the cursor with a local handle
  // (0 when it is gone; a repair reopens cursors under new server handles).
  // Handles, not the cursor: another thread may close a cursor the moment its
  // list lets go of it. Keyed by connection: server handles of two
  // connections may be equal.
  virtual std::int32_t GRCursor(TRsvObj* c, std::int32_t remote) { (void)c, (void)remote; return 0; }
  virtual std::int32_t CursorRemote(std::int32_t local) { (void)local; return 0; }
  virtual void MessageRegenViewCurs(std::int32_t h, CSMKLI kind, std::int32_t dr) { (void)h, (void)kind, (void)dr; }
  virtual void MessageNewStateCheckDB(CDBCHECK cdck, const std::string& table, std::int32_t pro) {
    (void)cdck, (void)table, (void)pro;
  }
  // Marks the open remote table sources of c for reopening; true when any was.
  virtual bool MarkRemoteSources(TRsvObj* c) { (void)c; return false; }
  virtual void ReopenRemoteSources(TRsvObj* c) { (void)c; }
  // The local handles of the users connection c serves (its thread's sign-ins
  // on its server), oldest first: by default c's one user FXUsr.
  virtual std::vector<std::int32_t> UsersOf(TRsvObj* c);
  // After a repair, reopens the database of every user c serves, each with its
  // cursors; true when all reopened. By default ReConnBase of c's one user.
  virtual bool ReConnBases(TRsvObj* c);
  virtual bool ReConnBase(TRsvObj* c, EUSR* usr) { (void)c, (void)usr; return true; }
  // The server handle now of c's user whose handle before the last repair was h;
  // h when there is none.
  virtual std::int32_t RenewedHandle(TRsvObj* c, std::int32_t h);
  // The service's close of a temporary table by handle (h becomes 0).
  virtual void CloseTbl(std::int32_t& h) { (void)h; }
  // On a read loop's own thread, as the loop ends: what the loop's callbacks
  // made on it (a clone of another thread's sign-in, a sign-in of their own,
  // each with its connection) ends with it.
  virtual void EndLoopThread() {}
  // Whether the service has been given an application window.
  virtual bool HasAppWindow() { return false; }
  // Posts a window message to the application window; false when there is none.
  virtual bool PostAppMessage(std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam) {
    (void)msg, (void)wParam, (void)lParam;
    return false;
  }

 private:
  TErrsGuard FErrsGuard;
};

// Flags of an entry (set of REMOSV).
enum REMOSV : std::uint32_t { rsvBreak = 0 };

// One server of the access service's list TRsvList, by name, computer and
// calling thread, with the connection TRsvObj that TRsvList::AddSrv made for it.
struct ERSV {
  ShortStr Seno;                     // server name, upper case
  ShortStr Neno;                     // computer or a.b.c.d:port, upper case
  TRsvObj* obs = nullptr;            // null while being created
  std::atomic<std::uint32_t> rsv{0};  // REBOSV
  std::atomic<std::int32_t> tar{0};   // registration id; 0 = not registered
  std::uint32_t dhri = 0;            // thread that added the entry
};

// How a connection's read loop broke, for its report (BreakLoopReadSrv): an
// error on the read channel, or the server's own goodbye (notice 2).
enum CBRKSRV : std::int32_t { brsERR = 0, brsCMD = 1 };

// One slot of the ring of server texts.
struct CLIMES {
  std::int32_t idk = 0;  // the message id
  ShortStr cmd;  // "[server]: " and the text, cut to 64 characters
};

inline constexpr std::int32_t kRsvRing = 16;
inline constexpr std::int32_t kRsvAttempts = 20;
inline constexpr std::uint32_t kRsvDisconnectMs = 1000;

// The server handle registry of one host, whose protocol goes to the host.
class THtsRsv : public THatRsv {
 public:
  THtsRsv(TRsvHost* h) : THatRsv(0), host_(h) {}
  void OutProt(const std::string& s) override { host_->OutProt(s); }

 private:
  TRsvHost* host_;
};

// The cursor handle registry of one host, whose protocol goes to the host.
class THcsRsv : public THacRsv {
 public:
  THcsRsv(TRsvHost* h) : THacRsv(0), host_(h) {}
  void OutProt(const std::string& s) override { host_->OutProt(s); }

 private:
  TRsvHost* host_;
};

extern MEMSTAT MemRsvObj;

// A server connection of the service: the wire connection with its entry, read thread and handle
// registries.
class TRsvObj : public TRsvQbj {
 public:
  TRsvObj(ERSV* entry, TPRONIP prt, bool noVer, TRsvHost* serv);
  ~TRsvObj() override;

  void OutProt(const std::string& s) override { Fserv->OutProt(s); }
  bool GetIsWrkServ() override;
  EUSR* UsrOfHnd(std::int32_t h) override { return Fserv->UsrOfHnd(this, h); }
  std::int32_t SrvHndOfUsr(EUSR* usr, std::int32_t h) override { return usr ? usr->rhnd : h; }
  bool IsWrkServCursor(std::int32_t& h) override;
  bool IsWrkServDB(std::int32_t& h) override;
  FISA* AddFisaRsv(const FISA& fi) override { return Fserv->AddFisa(fi); }
  void RegCurHnd(std::int32_t h) override { FLHac.Registr(h); }
  bool UnRegCurHnd(std::int32_t h) override { return FLHac.UnRegistr(h); }
  // A failed exchange: the read channel is shut down so that the loop reports the break.
  void MainFailed() override;

  // Registration id not 0 and both channels working.
  bool IsWrkCha();
  bool IsRegServ() const { return Fersv->tar != 0; }
  void SendCliLife();
  void DisConnSrv();

  // The slot k of the ring of server texts.
  CLIMES Ring(std::int32_t k);
  std::int32_t RingCount();

  ERSV* Fersv;
  TRsvHost* Fserv;
  TPRONIP FPrt;
  // The one user of a connection whose host keeps no user list of its own (the
  // connection's stand-ins); the service answers UsersOf from its users.
  std::atomic<EUSR*> FXUsr{nullptr};
  THtsRsv FLHat;
  THcsRsv FLHac;
  std::atomic<FLCOB> FFclo{0};
  std::atomic<bool> FDisc{false};
  // Breaks the loop has reported, each counted before it marks the sources: a
  // source opened outside the table lock and listed after a break's marking
  // sees the count moved and marks itself.
  std::atomic<std::uint32_t> FBreaks{0};
  bool FInitSock = false;

 private:
  bool RegInServ(bool report);
  // A channel to the server with the retries on a busy pipe or a refused connection.
  TCliCha* OpenChannel(const char* who);
  void StartLoopReadSrv();
  void StopLoop();
  void LoopReadSrv();
  void SignalStart();
  void BreakLoopReadSrv(CBRKSRV kind, std::int32_t code);
  void Dispatch(const RSVHDR& n, bool& end);
  void SignalCurCh(const RSVHDR& n);
  void SignalSysMes(const RSVHDR& n);
  void SignalAplMes(const RSVHDR& n);
  // The first user the connection serves, for the callbacks; 0 when none.
  std::int32_t UserHandle();
  // Registers again, restarts the loop and reopens what the connection served.
  bool Repair();
  // A repair is running; a check inside it (the link broke again while it
  // reopened) fails instead of repairing again.
  std::atomic<bool> FRepairing{false};
  void AwaitLoopVerdict();
  bool Broken() const { return (Fersv->rsv & SetBit(rsvBreak)) != 0; }
  void SetBroken(bool on);
  std::string Server() const { return Fersv->Seno.str(); }
  std::string Computer() const { return Fersv->Neno.str(); }

  std::thread FLoop;
  std::mutex FRdMu;                // guards Fchrd against Shutdown from other threads
  std::atomic<bool> FQuiet{false};  // the loop is being stopped by its owner: end without a report
  std::mutex FStartMu;
  std::condition_variable FStartCv;
  bool FStarted = false;            // the start event
  std::mutex FEndMu;
  std::condition_variable FEndCv;
  bool FEnded = true;
  std::mutex FRingMu;
  std::array<CLIMES, kRsvRing> FMms;
  std::int32_t FQMm = kRsvRing;
  std::int32_t FCMm = 0;
  InstanceCount count_;
};

// The database access service's list of known servers. Its lock guards the
// list alone: a connection is made, and ended (which waits for its read loop),
// outside it.
class TRsvList : public TQbject {
 public:
  explicit TRsvList(TRsvHost* serv) : Fserv(serv) {}
  ~TRsvList() override;
  // The calling thread's connection to the server; made when missing. Null when
  // the server cannot be reached.
  ERSV* AddSrv(std::string_view server, std::string_view computer, TPRONIP transport);
  void DelSrv(ERSV*& e);
  std::int32_t DelThreadSrvs(std::uint32_t tid);
  void CliLifeSrvs();
  std::int32_t Count();

 private:
  static void Destroy(ERSV* e);
  TRsvHost* Fserv;
  THECSE FTes;
  std::vector<ERSV*> FList;
};
