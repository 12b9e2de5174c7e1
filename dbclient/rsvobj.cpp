// Connection to one remote server: registration, the read loop, breaks and repair.
#include "dbclient/rsvobj.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "dbclient/listlock.h"
#include "dbclient/rsvlog.h"
#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "foundation/retryclock.h"
#include "foundation/strings.h"
#include "foundation/sysinfo.h"

// Keeps a client's connection to a server on two channels: requests and their answers use the main
// channel under RsvLock, while a loop thread reads the server's notices from a second one.
// Registration on the main channel yields the handle tar, which the loop needs to open the read
// channel, so it comes first. When the loop's channel fails, it reports the break, drops the main
// channel and sets the broken mark. The next use then repairs the connection on its own thread.
// TRsvList holds the connections by server, computer and thread, and ends them outside its lock.
MEMSTAT MemRsvObj;

namespace {
constexpr std::int32_t kErrPipeBusy = 231, kErrRefused = 10061;
// Allocated and not freed, so a connection that ends during static destruction can still build its
// messages.
const std::string& kSep = *new std::string("          \r\n");
}  // namespace

// A failed registration does not throw: the object is made anyway, and its maker has to ask
// IsWrkCha, as AddSrv does.
TRsvObj::TRsvObj(ERSV* entry, TPRONIP prt, bool noVer, TRsvHost* serv)
    : TRsvQbj(noVer), Fersv(entry), Fserv(serv), FPrt(prt), FLHat(serv), FLHac(serv), count_(MemRsvObj) {
  RegInServ(true);
  StartLoopReadSrv();
}

// The goodbye goes first because it needs both channels; the loop is joined last, before the
// members it uses are gone. If DisConnSrv has already joined it, StopLoop returns at once.
TRsvObj::~TRsvObj() {
  try {
    DisConnSrv();
    CloseMainCha();
    StopLoop();
  } catch (...) {
    OutProt("EXCEPTION in TRsvObj.Destroy");
  }
  if (FInitSock) {
    OutProt("Будет отключена WinSock.dll"_w);
    WinSockStop();
  }
}

void TRsvObj::SetBroken(bool on) {
  if (on)
    Fersv->rsv |= SetBit(rsvBreak);
  else
    Fersv->rsv &= ~SetBit(rsvBreak);
}

std::int32_t TRsvObj::UserHandle() {
  const std::vector<std::int32_t> users = Fserv->UsersOf(this);
  return users.empty() ? 0 : users.front();
}

// Gives null for an unknown transport, otherwise a channel the caller owns and must test with
// IsWrk. A busy pipe or a refused TCP connection is tried again, up to kRsvAttempts times in all;
// other errors return at once. The last failed channel is returned, not deleted, so that its
// ErrorConn can still be read.
TCliCha* TRsvObj::OpenChannel(const char* who) {
  const bool pipe = FPrt == nepPipeN;
  if (!pipe && FPrt != nepTubIP && FPrt != nepTcpIP) return nullptr;
  const std::int32_t busy = pipe ? kErrPipeBusy : kErrRefused;
  const std::string what = pipe ? "ERROR_PIPE_BUSY" : "WSAECONNREFUSED";
  TCliCha* ch = nullptr;
  for (std::int32_t left = kRsvAttempts;;) {
    if (pipe)
      ch = new TCliChaNip(Server() + "_Channel", Computer(), 1000);
    else
      ch = new TCliChaTcp(Computer());
    if (ch->IsWrk() || ch->ErrorConn() != busy) return ch;
    --left;
    OutProt("Error * " + std::string(who) + ". " + what + ", осталось попыток "_w + std::to_string(left));
    if (left <= 0) return ch;
    delete ch;
  }
}

// True when the server gave a nonzero handle. With report false, as in a repair, a channel that
// cannot be opened shows the user nothing.
bool TRsvObj::RegInServ(bool report) {
  // Cleared first, so a failed attempt leaves the connection unregistered.
  Fersv->tar = 0;
  // FInitSock limits the start to one per object, however often it registers again, and the
  // destructor stops WinSock only if it is set.
  if ((FPrt == nepTubIP || FPrt == nepTcpIP) && !FInitSock && WinSockStart()) {
    FInitSock = true;
    OutProt("Подключена WinSock.dll: "_w + WinSockDescription());
  }
  TCliCha* ch = OpenChannel("RegInServ");
  if (ch && !ch->IsWrk() && report) {
    const std::string text = "канал ["_w + (FPrt == nepPipeN ? Server() + "_Channel" : Server()) + "]" + kSep +
                             "на компе ["_w + Computer() + "]" + kSep +
                             "Ошибка подключения для регистрации на сервере: "_w + std::to_string(ch->ErrorConn());
    // The message box appears if there is no callback object or if its FallRegInServ returns
    // false.
    const bool told = Fserv->WithServErrs([&](TServErrs* se) {
      if (!se) return false;
      se->ErrorServerName = Server();
      se->ErrorComputerName = Computer();
      return se->FallRegInServ(ch->ErrorConn(), text);
    });
    if (!told) MessageError(text, "КЛИЕНТ TRsvObj.RegInServ"_w);
  }
  if (!ch || !ch->IsWrk()) {
    delete ch;
    return false;
  }
  // Taken only now, so the attempts and the message above do not hold up the lock. The old channel
  // is replaced only once a working one exists.
  RsvLock lk(*this);
  delete Fchma;
  Fchma = ch;
  RSVHDR rq, rp;
  rq.cmd = rcmRegister;
  rq.txt = ShortStr(std::string_view(FNoVer ? std::string(kRsvNoVersion) : Fserv->VersionText()).substr(0, kRsvTextMax));
  std::int32_t err = 0;
  if (Put(rq, nullptr, 0, err) && Get(rp, err)) Fersv->tar = rp.hnd;
  return Fersv->tar != 0;
}

// The flag is set under the mutex, so the starter cannot miss it between its test and its wait. A
// second call does no harm.
void TRsvObj::SignalStart() {
  std::lock_guard<std::mutex> lk(FStartMu);
  FStarted = true;
  FStartCv.notify_all();
}

// Returns once the loop has opened its read channel or given up, so an IsWrkCha right afterwards
// gives a settled answer.
void TRsvObj::StartLoopReadSrv() {
  StopLoop();
  FStarted = false;
  {
    std::lock_guard<std::mutex> lk(FEndMu);
    FEnded = false;
  }
  try {
    FLoop = std::thread([this] { LoopReadSrv(); });
  } catch (const std::system_error& e) {
    OutProt("Error * TRsvObj.StartLoopReadSrv. Поток запустить не удалось, err="_w + std::to_string(e.code().value()));
    std::lock_guard<std::mutex> lk(FEndMu);
    // With no thread to set it, FEnded must be set here, or AwaitLoopVerdict could wait forever.
    FEnded = true;
    return;
  }
  std::unique_lock<std::mutex> lk(FStartMu);
  FStartCv.wait(lk, [this] { return FStarted; });
}

// Must not be called on the loop's own thread, which cannot join itself.
void TRsvObj::StopLoop() {
  if (!FLoop.joinable()) return;
  // Set before the shutdown, so the read that fails because of it is not reported as a break.
  FQuiet = true;
  {
    std::lock_guard<std::mutex> lk(FRdMu);
    // Ends a blocked read. The channel is only shut down here; the loop deletes it.
    if (Fchrd) Fchrd->Shutdown();
  }
  {
    NoListLockHeld();
    TErrsGuard::TWaitFor w(Fserv->ErrsGuard(), FLoop.get_id());
    FLoop.join();
  }
  FQuiet = false;
}

void TRsvObj::LoopReadSrv() {
  Fthrs = FHtrs = CurThreadID();
  const std::string tn = PronipName(FPrt);
  try {
    TCliCha* ch = nullptr;
    if (!IsRegServ()) {
      OutProt("Error * TRsvObj. поток LoopReadSrv не будет запущен из-за ~IsRegServ"_w);
    } else if (ch = OpenChannel("LoopReadSrv"); !ch || !ch->IsWrk()) {
      OutProt("Error * LoopReadSrv " + tn + " не создан, err="_w + std::to_string(ch ? ch->ErrorConn() : 0));
      delete ch;
      ch = nullptr;
    } else {
      RSVHDR rq;
      rq.cmd = rcmOpenReadChannel;
      // Ties the read channel to the session registered on the main one.
      rq.hnd = Fersv->tar;
      int e = 0;
      ShortStr comp;
      GetCompName(e, comp);
      rq.txt = comp;
      unsigned char b[kRsvHdrSize];
      RsvEncode(rq, b);
      bool opened = false;
      if (!ch->Write(b, kRsvHdrSize))
        OutProt("Error * LoopReadSrv " + tn + " ~Fchrd.Write");
      else if (!ch->ReadA(b, kRsvHdrSize))
        OutProt("Error * LoopReadSrv " + tn + " ~Fchrd.ReadA, err=" + std::to_string(ch->ErrorReadA()));
      else
        opened = true;
      // Only a channel that took its opening is the read channel: a repair
      // that sees one clears the broken mark, and a start that failed leaves it.
      if (opened) {
        std::lock_guard<std::mutex> lk(FRdMu);
        Fchrd = ch;
      } else {
        delete ch;
        ch = nullptr;
      }
    }
    // Comes after Fchrd is set, and is sent on failure too, since the starter waits for it either
    // way.
    SignalStart();
    while (ch) {
      unsigned char b[kRsvHdrSize];
      RSVHDR n;
      std::int32_t err = 0;
      // Read without FRdMu: only this thread deletes the channel, and holding the mutex during a
      // blocking read would keep StopLoop from shutting it down.
      if (!ch->ReadA(b, kRsvHdrSize) || !RsvDecode(b, kRsvHdrSize, n, err)) {
        // A decoding error has its own code; if err is 0, the read itself failed and its code is
        // reported.
        if (!FQuiet) BreakLoopReadSrv(brsERR, err ? err : ch->ErrorReadA());
        break;
      }
      bool end = false;
      Dispatch(n, end);
      if (end) break;
    }
  } catch (...) {
    OutProt("EXCEPTION in TRsvObj.LoopReadSrv");
    // An exception before the first signal would otherwise leave the starter waiting forever.
    SignalStart();
  }
  {
    // Deleted under the mutex, so a Shutdown from another thread meets either a live channel or
    // null.
    std::lock_guard<std::mutex> lk(FRdMu);
    delete Fchrd;
    Fchrd = nullptr;
  }
  {
    std::lock_guard<std::mutex> lk(FEndMu);
    FEnded = true;
    FEndCv.notify_all();
  }
  // After the verdict: whoever waited for it goes on while the loop's own
  // connections end, and a join waits for their end too.
  Fserv->EndLoopThread();
}

// Runs on the loop's thread; setting end makes the loop finish after this notice.
void TRsvObj::Dispatch(const RSVHDR& n, bool& end) {
  switch (n.cmd) {
    case rntStopRequest: {
      const FLCOB flags = static_cast<FLCOB>(n.CloseFlags());
      if (const std::int32_t u = UserHandle(); (flags & SetBit(flcCloServ)) && u != 0) {
        // 0: no callback object, which lets the server stop unasked.
        const int answer = Fserv->WithServErrs([&](TServErrs* se) {
          return !se ? 0 : se->QueryStopServer(u, n.Pause()) ? 1 : -1;
        });
        if (answer != 0) OutProt(std::string("Info * TRsvObj. QueryStopServer -> ") + (answer > 0 ? "True" : "False"));
        // A refusal leaves both channels open, and the loop reads on.
        if (answer < 0) return;
      }
      // No break is reported here: the flags stay until IsWrkServDB turns them into a broken mark
      // at the next database request.
      FFclo = flags;
      CloseMainCha();
      end = true;
      return;
    }
    case rntDisconnect: {
      {
        // The answer needs the main channel, so it goes out before the break closes it.
        RsvLock lk(*this);
        RSVHDR a;
        a.cmd = rcmAnswerDiscon;
        std::int32_t err = 0;
        Put(a, nullptr, 0, err);
      }
      BreakLoopReadSrv(brsCMD, 0);
      CloseMainCha();
      end = true;
      return;
    }
    case rntCursorChanged: return SignalCurCh(n);
    case rntCheckDB:
      try {
        Fserv->MessageNewStateCheckDB(static_cast<CDBCHECK>(n.CheckState() & 0xFF), n.txt.str(), n.hnd);
      } catch (...) {
        OutProt("EXCEPTION in TRsvObj.SignalCheckDB");
      }
      return;
    case rntTextMessage: return SignalSysMes(n);
    case rntAplMessage: return SignalAplMes(n);
    default: return;
  }
}

// The notice carries the server's cursor handle. One not registered in FLHac, or without a local
// cursor, is dropped.
void TRsvObj::SignalCurCh(const RSVHDR& n) {
  try {
    if (!FLHac.Has(n.hnd)) return;
    if (const std::int32_t local = Fserv->GRCursor(this, n.hnd))
      Fserv->MessageRegenViewCurs(local, static_cast<CSMKLI>(n.ChangeKind() & 0xFF), n.ChangedRecNo());
  } catch (...) {
    OutProt("EXCEPTION in TRsvObj.SignalCurCh");
  }
}

void TRsvObj::SignalAplMes(const RSVHDR& n) {
  const std::int32_t u = UserHandle();
  Fserv->WithServErrs([&](TServErrs* se) {
    if (se) se->AplMessage(Server(), u, n.hnd, n.Param1(), n.Param2(), n.txt.str());
  });
}

void TRsvObj::SignalSysMes(const RSVHDR& n) {
  const std::string text = n.txt.str();
  OutProt("От сервера ["_w + Server() + "] получено сообщение:"_w + "\r\n" + text + "\r\n" + " с id="_w +
          std::to_string(n.hnd));
  if (Fserv->HasAppWindow()) {
    std::int32_t k;
    {
      std::lock_guard<std::mutex> lk(FRingMu);
      // The slot wraps around: were FQMm 4, the sixth message (FCMm 5) would take slot 1 and
      // overwrite the second. The window gets just the slot number and must fetch the text before
      // the ring comes round again.
      k = FCMm % FQMm;
      FMms[static_cast<std::size_t>(k)].idk = n.hnd;
      FMms[static_cast<std::size_t>(k)].cmd = ShortStr(("[" + Server() + "]: " + text).substr(0, kRsvTextMax));
      ++FCMm;
    }
    Fserv->PostAppMessage(1030, k, reinterpret_cast<std::intptr_t>(this));
  }
  const std::int32_t u = UserHandle();
  Fserv->WithServErrs([&](TServErrs* se) {
    if (se) se->SysMessage(Server(), u, n.hnd, text);
  });
}

std::int32_t TRsvObj::RingCount() {
  std::lock_guard<std::mutex> lk(FRingMu);
  return FCMm;
}

// Returns a copy made under the mutex, so a later message cannot change it in the reader's hands.
CLIMES TRsvObj::Ring(std::int32_t k) {
  std::lock_guard<std::mutex> lk(FRingMu);
  return FMms[static_cast<std::size_t>(k % FQMm)];
}

void TRsvObj::BreakLoopReadSrv(CBRKSRV kind, std::int32_t code) {
  // After this client's own goodbye the end is expected: the channel closes without a report or a
  // mark.
  if (FDisc) return CloseMainCha();
  ++FBreaks;
  std::string text = kind == brsERR ? "Произошел разрыв связи с сервером."_w + kSep + "Код ошибки "_w + std::to_string(code)
                                    : "Отсоединился сервер."_w;
  text += kSep + "Сервер данных: ["_w + Server() + "]." + kSep + "Компьютер: ["_w + Computer() + "]." + kSep;
  const bool marked = Fserv->MarkRemoteSources(this);
  const std::vector<std::int32_t> users = Fserv->UsersOf(this);
  // With no sources marked and no users, nobody is told; the break is still marked and logged.
  if (marked || !users.empty()) {
    const bool told = Fserv->WithServErrs([&](TServErrs* se) {
      if (!se) return false;
      for (const std::int32_t h : users) se->BreakHandle(h);
      se->ErrorServerName = Server();
      se->ErrorComputerName = Computer();
      return se->BreakServer(kind, code, text);
    });
    if (!told) MessageError(text, Fserv->ServiceName());
  }
  // The channel goes before the mark, so that a repair never meets the old one;
  // the line comes last, so that whoever reads it finds the break marked.
  CloseMainCha();
  SetBroken(true);
  OutProt(text);
}

// Needs a registration and both channels working. The two locks are taken one after the other, not
// nested.
bool TRsvObj::IsWrkCha() {
  if (Fersv->tar == 0) return false;
  {
    RsvLock lk(*this);
    if (!Fchma || !Fchma->IsWrk()) return false;
  }
  std::lock_guard<std::mutex> lk(FRdMu);
  return Fchrd && Fchrd->IsWrk();
}

// Shutting down the read channel makes the loop's read fail, so the break is reported by the loop
// and not by the thread whose request failed.
void TRsvObj::MainFailed() {
  std::lock_guard<std::mutex> lk(FRdMu);
  if (Fchrd) Fchrd->Shutdown();
}

// Between the main channel's release and the broken mark, Broken still says false. Waiting for the
// loop's end closes that gap, so the caller goes on to a repair.
void TRsvObj::AwaitLoopVerdict() {
  if (Broken()) return;
  {
    RsvLock lk(*this);
    if (Fchma) return;
  }
  // A released main channel while the loop still runs: the loop is ending (its
  // channel was shut down or the server said goodbye) and reports the break.
  NoListLockHeld();
  TErrsGuard::TWaitFor w(Fserv->ErrsGuard(), FLoop.get_id());
  std::unique_lock<std::mutex> lk(FEndMu);
  FEndCv.wait(lk, [this] { return FEnded; });
}

// Tests a sound connection and repairs a broken one on the calling thread. A call that arrives
// during another's repair gets false instead of waiting.
bool TRsvObj::GetIsWrkServ() {
  AwaitLoopVerdict();
  if (!Broken()) return IsWrkCha();
  // Reopening twice would leave the first reopening's server cursors and
  // tables open for the session's life: the next use repairs again.
  if (FRepairing.exchange(true)) return false;
  const bool ok = Repair();
  FRepairing = false;
  return ok;
}

// True means the connection works again, even if some databases could not be reopened; that is
// only logged.
bool TRsvObj::Repair() {
  StopLoop();
  if (!RegInServ(false)) return false;
  StartLoopReadSrv();
  // The mark stays until the repair worked, so that the next use tries again.
  if (!IsWrkCha()) return false;
  // Cleared before the databases are reopened: a request made meanwhile through GetIsWrkServ would
  // otherwise be refused because of FRepairing.
  SetBroken(false);
  const bool ok = Fserv->ReConnBases(this);
  if (!ok) OutProt("Warning * TRsvObj.ReConnBases. Не все переоткрытия БД выполнены успешно"_w);
  Fserv->ReopenRemoteSources(this);
  if (ok)
    OutProt("INFO * TRsvObj.GIsWrkServ. Повторная регистрация на ["_w + Computer() + "].[" + Server() + "] состоялась"_w);
  else
    OutProt("Warning * TRsvObj.GIsWrkServ. Повторная регистрация на ["_w + Computer() + "].[" + Server() +
            "] завершилась не полностью"_w);
  return true;
}

// Call before a database request, and send the h it leaves: after a repair, the user's old server
// handle is exchanged for the new one.
bool TRsvObj::IsWrkServDB(std::int32_t& h) {
  const FLCOB both = SetBit(flcDelCon) | SetBit(flcCloServ);
  AwaitLoopVerdict();
  const FLCOB had = FFclo & both;
  if (had) {
    // Taken out before the repair, so the stop is handled once; they are put back below if the
    // repair fails, so the next call tries again.
    FFclo &= ~both;
    SetBroken(true);
  }
  const bool was = Broken();
  const bool ok = GetIsWrkServ();
  if (was && ok) h = Fserv->RenewedHandle(this, h);
  if (!ok) FFclo |= had;
  return ok;
}

bool TRsvObj::IsWrkServCursor(std::int32_t& h) {
  AwaitLoopVerdict();
  const bool was = Broken();
  // Looked up before the repair, while h still leads to the local cursor. If local cursor 3 had
  // server handle 7 and is reopened as 12, h comes in as 7 and leaves as 12. Without a local
  // cursor h stays as it was.
  const std::int32_t local = Fserv->GRCursor(this, h);
  const bool ok = GetIsWrkServ();
  if (ok && local) {
    const std::int32_t old = h;
    h = Fserv->CursorRemote(local);
    if (was)
      OutProt("DEBUG * TRsvObj.IsWrkServCursor. Прежний Handle="_w + std::to_string(old) + ", новый Handle="_w +
              std::to_string(h));
  }
  return ok;
}

void TRsvObj::SendCliLife() {
  if (!GetIsWrkServ()) return;
  RsvLock lk(*this);
  RSVHDR rq;
  rq.cmd = rcmClientLife;
  std::int32_t err = 0;
  Put(rq, nullptr, 0, err);
}

// Does nothing unless both channels work. The goodbye is followed by a wait of at most
// kRsvDisconnectMs for the loop to end by itself; after that StopLoop shuts its channel down.
void TRsvObj::DisConnSrv() {
  if (!IsRegServ() || !IsWrkCha()) return;
  // Set before the request, since the loop may see the end at once and would report it as a break.
  FDisc = true;
  {
    RsvLock lk(*this);
    RSVHDR rq;
    rq.cmd = rcmDisconnect;
    std::int32_t err = 0;
    Put(rq, nullptr, 0, err);
  }
  const auto clock = GetRetryClock();
  const std::int64_t t0 = clock->NowMs();
  bool ended;
  {
    TErrsGuard::TWaitFor w(Fserv->ErrsGuard(), FLoop.get_id());
    std::unique_lock<std::mutex> lk(FEndMu);
    ended = clock->WaitUntilMs(FEndCv, lk, t0 + kRsvDisconnectMs, [this] { return FEnded; });
  }
  if (!ended)
    OutProt("ERROR * TRsvObj: поток ["_w + std::to_string(FHtrs) + "] не завершен за время "_w + "1000" + " мс, "_w +
            std::string(DurToStr((clock->NowMs() - t0) * 1000000).view()));
  StopLoop();
}

// A connection is destroyed after the list's lock is let go: its end waits for
// its read loop, and the loop may wait for the table lock, whose holder may be
// looking a server up in this list.
void TRsvList::Destroy(ERSV* e) {
  delete e->obs;
  delete e;
}

TRsvList::~TRsvList() {
  std::vector<ERSV*> all;
  {
    CSLock lk(FTes);
    all.swap(FList);
  }
  for (ERSV* e : all) Destroy(e);
}

// Gives the calling thread's entry for this server and computer, compared in upper case, or makes
// one; null on failure. The transport is not compared, so an existing entry keeps its first one.
ERSV* TRsvList::AddSrv(std::string_view server, std::string_view computer, TPRONIP transport) {
  const std::string s = UpStr(server), c = UpStr(computer);
  const std::uint32_t tid = CurThreadID();
  ERSV* e = nullptr;
  {
    CSLock lk(FTes);
    // An entry still being made is this thread's, inside a callback of its
    // registration that signs in to the same server again: no connection yet.
    for (ERSV* x : FList)
      if (x->Seno.view() == s && x->Neno.view() == c && x->dhri == tid) return x->obs ? x : nullptr;
    e = new ERSV;
    e->Seno = ShortStr(s);
    e->Neno = ShortStr(c);
    e->dhri = tid;
    // Listed before its connection exists, so a nested sign-in finds it instead of making a second
    // one.
    FList.push_back(e);
  }
  auto* o = new TRsvObj(e, transport, false, Fserv);
  e->obs = o;
  if (o->IsWrkCha()) return e;
  Fserv->OutProt("ERROR * TRsvList.AddSrv. Неудача подсоединения к серверу ["_w + s + "], комп ["_w + c + "].");
  {
    CSLock lk(FTes);
    // Searched for again, because the list may have changed while the lock was released.
    FList.erase(std::find(FList.begin(), FList.end(), e));
  }
  Destroy(e);
  return nullptr;
}

// Destroys the entry even if it is no longer listed, so the caller must hold a live one; its
// pointer is then cleared.
void TRsvList::DelSrv(ERSV*& e) {
  if (!e) return;
  {
    CSLock lk(FTes);
    auto it = std::find(FList.begin(), FList.end(), e);
    if (it != FList.end()) FList.erase(it);
  }
  Destroy(e);
  e = nullptr;
}

std::int32_t TRsvList::DelThreadSrvs(std::uint32_t tid) {
  std::vector<ERSV*> gone;
  {
    CSLock lk(FTes);
    // Moves the thread's entries to the end and keeps the order of the rest: for threads 5, 7, 5
    // and tid 5, the entry of 7 stays and 2 is returned.
    const auto from = std::stable_partition(FList.begin(), FList.end(), [tid](ERSV* e) { return e->dhri != tid; });
    gone.assign(from, FList.end());
    FList.erase(from, FList.end());
  }
  for (ERSV* e : gone) Destroy(e);
  return static_cast<std::int32_t>(gone.size());
}

void TRsvList::CliLifeSrvs() {
  std::vector<TRsvObj*> mine;
  {
    CSLock lk(FTes);
    const std::uint32_t tid = CurThreadID();
    for (ERSV* e : FList)
      if (e->dhri == tid && e->obs) mine.push_back(e->obs);
  }
  // Sent outside the lock, because a broken connection is repaired here, which joins its loop and
  // can take long.
  for (TRsvObj* o : mine) o->SendCliLife();
}

std::int32_t TRsvList::Count() {
  CSLock lk(FTes);
  return static_cast<std::int32_t>(FList.size());
}
