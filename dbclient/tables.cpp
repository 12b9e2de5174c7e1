// Temporary-table handles and the table sources behind them.
#include "dbclient/tables.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

#include "dbclient/rsvobj.h"
#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "foundation/sysinfo.h"

namespace {

constexpr int kLockProbes = 50000;

}  // namespace

// ---- TBesObj: the base operations only say that a source lacks them

void TBesObj::NotOverridden(const char* op) {
  OutProt("ERROR * TBesObj."_w + op + ". Метод не перекрыт в потомке !"_w);
}
void TBesObj::DisCon(ECOT*) { NotOverridden("DisCon"); }
bool TBesObj::OpenData() { return NotOverridden("OpenData"), false; }
void TBesObj::CloseData() { NotOverridden("CloseData"); }
bool TBesObj::ReadBux(ECOT*, std::int32_t&, std::int32_t& err) {
  err = kErrBesNotServed;
  return NotOverridden("ReadBux"), false;
}
bool TBesObj::AddRecBus(ECOT*, std::int32_t& err) {
  err = kErrBesNotServed;
  return NotOverridden("AddRecBus"), false;
}
bool TBesObj::AddBlockBus(ECOT*, const void*, std::int32_t& err, std::int32_t) {
  err = kErrBesNotServed;
  return NotOverridden("AddBlockBus"), false;
}
bool TBesObj::CompareStru(ECOT*) { return NotOverridden("CompareStru"), false; }
void TBesObj::ReadRec(ECOT*, const unsigned char*) { NotOverridden("ReadRec"); }
void TBesObj::WriteRec(ECOT*, unsigned char*) { NotOverridden("WriteRec"); }

// ---- TRmaBes

TRmaBes::TRmaBes(TDbcServ& serv, EBES* bes, std::int32_t hBsd, std::string_view server, std::string_view computer,
                 TPRONIP prt)
    : TBesObj(serv, bes), FhBsd(hBsd), FHwnd(bes->hwn) {
  FyDB = hBsd != 0;
  FRSrv = serv.AddSrv(server, computer, prt);
  FGutCreate = FRSrv != nullptr;
  if (FRSrv) {
    FeBsd = serv.DbOfRemote(FRSrv->obs, hBsd);
    OpenData();
  } else {
    OutProt("Нет доступа к серверу ["_w + std::string(server) + "] комп ["_w + std::string(computer) + "].");
  }
}

TRmaBes::~TRmaBes() { CloseData(); }

TRsvObj* TRmaBes::Conn() { return FRSrv ? FRSrv->obs : nullptr; }

bool TRmaBes::OpenData() {
  if (!Conn()) return false;
  if (crmOpn) return true;
  if (!OpenTable()) {
    FGutCreate = false;
    return false;
  }
  crmOpn = true;
  return true;
}

// The request's check may repair the link and so wait for the read loop: no
// lock is held here, the request lock included (the loop takes it to release
// the main channel).
bool TRmaBes::OpenTable() {
  FBreaksAtOpen = Conn()->FBreaks;
  std::int32_t err = 0, rz = 0;
  std::int32_t h = Conn()->RemoteOpenTableName(FhBsd, FeBsd ? FeBsd->Name.view() : std::string_view(), err,
                                               Fbes->Din, FHwnd, Fbes->Fic, rz);
  // The server's record size sizes every read and append: it must fit the wire's bounds.
  if (h != 0 && (rz <= 0 || rz > kRsvMaxReply)) {
    err = errRsvBadData;
    h = 0;
  }
  if (h != 0) {
    Fhnd = h;
    Frz = rz;
    return true;
  }
  OutProt("ERROR * Ошибка "_w + std::to_string(err) + " удаленного открытия ["_w + Fbes->Din + "]");
  return false;
}

// A link that broke took the server's table with it: the close talks only over
// working channels and neither waits for the read loop's verdict nor repairs
// the link (the next request repairs).
void TRmaBes::CloseData() {
  TRsvObj* c = Conn();
  if (!c || !crmOpn) return;
  if (c->IsWrkCha()) {
    std::int32_t err = 0;
    c->RemCloseTab(Fhnd, err);
  }
  crmOpn = false;
}

bool TRmaBes::Usable(std::int32_t& err) {
  TRsvObj* c = Conn();
  if (!c) return err = errRsvNoServer, false;
  if (!crmOpn) return err = kErrBesNotOpen, false;
  if (!c->GetIsWrkServ()) return err = errRsvNoServer, false;
  return true;
}

bool TRmaBes::ReadBux(ECOT* el, std::int32_t& n, std::int32_t& err) {
  err = 0;
  if (!Conn()) return err = errRsvNoServer, false;
  if (!crmOpn) return err = kErrBesNotOpen, false;
  if (n == kLastRecordNum) {
    err = kErrBesNotServed;
    OutProt("ERROR * TRmaBes.ReadBux. На n=LastRecordNum пока не рассчитана"_w);
    return false;
  }
  if (!Usable(err)) return false;
  std::vector<unsigned char> buf(static_cast<std::size_t>(Frz));
  if (!Conn()->RemReadTab(Fhnd, n, buf.data(), Frz, err) && err == 0) err = errRsvNoServer;
  if (err == 0) ReadRec(el, buf.data());
  return err == 0;
}

void TRmaBes::ReadRec(ECOT* el, const unsigned char* buf) {
  const std::size_t z = static_cast<std::size_t>(std::min(el->Zrc, Frz));
  std::memcpy(el->Rec.data(), buf, z);
}

void TRmaBes::WriteRec(ECOT* el, unsigned char* buf) {
  const std::size_t z = static_cast<std::size_t>(std::min(el->Zrc, Frz));
  std::memset(buf, 0, static_cast<std::size_t>(Frz));
  std::memcpy(buf, el->Rec.data(), z);
}

bool TRmaBes::AddRecBus(ECOT* el, std::int32_t& err) {
  err = 0;
  if (!Usable(err)) return false;
  std::vector<unsigned char> buf(static_cast<std::size_t>(Frz));
  WriteRec(el, buf.data());
  return Conn()->RemAddRecTab(Fhnd, buf.data(), Frz, err);
}

bool TRmaBes::AddBlockBus(ECOT*, const void* block, std::int32_t& err, std::int32_t size) {
  err = 0;
  if (!Usable(err)) return false;
  return Conn()->RemAddBlockTab(Fhnd, Frz, block, size, err);
}

std::int64_t TRmaBes::GetRecsCount() {
  std::int32_t err = 0;
  if (!Conn() || !crmOpn || !Conn()->GetIsWrkServ()) return -1;
  return Conn()->RemCountTab(Fhnd, err);
}

void TRmaBes::Listed() {
  if (Conn() && Conn()->FBreaks != FBreaksAtOpen) MarkReOpen();
}

bool TRmaBes::MarkReOpen() {
  if (!crmOpn) return false;
  crmCsv = true;
  return true;
}

bool TRmaBes::ReOpenIfMarked() {
  TRsvObj* c = Conn();
  if (!c || !c->IsWrkCha() || !crmCsv.exchange(false)) return false;
  if (OpenTable()) return true;
  crmCsv = true;
  return false;
}

// ---- TBesList

TBesList::~TBesList() {
  for (EBES* e : FList) {
    delete e->obj;
    delete e;
  }
}

void TBesList::AttachCot(EBES* e, ECOT* el) {
  e->cot.push_back(el);
  el->Bel = e;
  if (TRsvObj* c = e->obj ? e->obj->Conn() : nullptr) c->FLHat.Registr(el->Hnd);
}

void TBesList::DetachCot(ECOT* el) {
  EBES* e = el->Bel;
  // Handles mostly go newest first (a clear walks back): look from the end.
  const auto it = std::find(e->cot.rbegin(), e->cot.rend(), el);
  if (it != e->cot.rend()) e->cot.erase(std::next(it).base());
  if (e->obj) {
    if (TRsvObj* c = e->obj->Conn()) c->FLHat.UnRegistr(el->Hnd);
    e->obj->DisCon(el);
  }
}

void TBesList::Destroy(EBES* e) {
  if (!e) return;
  delete e->obj;
  delete e;
}

bool TBesList::FindBes(ECOT* el, REMACS acr, std::int32_t hBsd, std::int32_t hw, std::string_view table,
                       std::string_view computer, std::string_view server) {
  StatScope st(StatFind);
  const std::string din = UpStr(table), srv = UpStr(server), comp = UpStr(computer);
  const std::uint32_t me = CurThreadID();
  for (EBES* e : FList) {
    if (e->Din != din) continue;
    // A remote source serves one thread and window, on one server and database.
    if (acr == rmaRemot &&
        (e->bhri != me || e->hwn != hw || e->server != srv || e->computer != comp || e->hBsd != hBsd))
      continue;
    AttachCot(e, el);
    return true;
  }
  return false;
}

EBES* TBesList::MakeBes(std::int32_t& err, FISA* fis, TPRONIP prt, REMACS acr, std::int32_t hBsd, BZCLSDBF cld,
                        std::int32_t hw, std::string_view table, std::string_view computer,
                        std::string_view server) {
  auto* e = new EBES;
  e->Din = UpStr(table);
  e->hwn = hw;
  e->cld = cld;
  e->acr = acr;
  e->Fic = fis;
  e->bhri = CurThreadID();
  e->server = UpStr(server);
  e->computer = UpStr(computer);
  e->hBsd = hBsd;
  if (acr == rmaRemot) e->obj = new TRmaBes(FServ, e, hBsd, server, computer, prt);
  if (e->obj && e->obj->FGutCreate) return e;
  err = kErrBesMake;
  FServ.OutProt("ERROR * Таблица ["_w + e->Din + "] открылась с ошибкой конструктора"_w);
  Destroy(e);
  return nullptr;
}

void TBesList::AddBes(EBES* e, ECOT* el) {
  FList.push_back(e);
  e->obj->Listed();
  FQmax = std::max(FQmax, Count());
  AttachCot(e, el);
}

EBES* TBesList::CloseBes(ECOT* el) {
  EBES* e = el->Bel;
  if (!e) return nullptr;
  DetachCot(el);
  el->Bel = nullptr;
  if (!e->cot.empty()) return nullptr;
  FList.remove(e);
  return e;
}

bool TBesList::ReadBes(ECOT* el, std::int32_t& n, std::int32_t& err) {
  return el->Bel && el->Bel->obj ? el->Bel->obj->ReadBux(el, n, err) : (err = errRsvNoServer, false);
}

// ---- TOpaList

void TOpaList::AddOpa(std::int32_t h) {
  CSLock lk(FCots.TableLock());
  FList.push_back(h);
}

void TOpaList::DelOpa(std::int32_t h) {
  CSLock lk(FCots.TableLock());
  std::erase(FList, h);
}

void TOpaList::CloseAllOpa(TDbcServ& serv) {
  std::vector<std::int32_t> left;
  {
    CSLock lk(FCots.TableLock());
    left.swap(FList);
    for (std::int32_t h : left)
      if (ECOT* el = FCots.GetCot(h)) el->bos = nullptr;
  }
  // Newest first, as every close of many handles goes (see TCotList::Clear).
  for (auto it = left.rbegin(); it != left.rend(); ++it) {
    serv.OutProt("Warning * TOpaList.CloseAllOpa. Осталась открытой таблица h="_w + std::to_string(*it));
    std::int32_t h = *it;
    serv.CloseTbl(h);
  }
}

// ---- TCotList

TCotList::TCotList(TDbcServ& serv) : Fserv(serv), FLBes(serv) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kLockProbes; ++i) {
    Lock();
    UnLock();
  }
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
  Fserv.OutProt("Test * TCotList.Create. Среднее время одного вызова LockCheps/UnLockCheps: "_w +
                DurToStr(ns / kLockProbes).str() + ", итераций усреднения "_w + std::to_string(kLockProbes));
}

TCotList::~TCotList() { Clear(); }

std::int32_t TCotList::OpenCount() {
  CSLock lk(FLock);
  // Every slot holds an open handle but the freed ones waiting for reuse.
  return static_cast<std::int32_t>(FSlots.size() - FFree.size());
}

void TCotList::FreeHandle(std::int32_t h) {
  delete FSlots[static_cast<std::size_t>(h - 1)];
  FSlots[static_cast<std::size_t>(h - 1)] = nullptr;
  // The top handle lowers the top; any other waits for reuse.
  if (h == static_cast<std::int32_t>(FSlots.size())) FSlots.pop_back();
  else FFree.push_back(h);
}

std::int32_t TCotList::NewCot(std::int32_t& err, FISA* fis, REMACS rma) {
  std::int32_t h;
  if (!FFree.empty()) {
    h = FFree.back();
    FFree.pop_back();
  } else if (static_cast<std::int32_t>(FSlots.size()) < kCotMax) {
    FSlots.push_back(nullptr);
    h = static_cast<std::int32_t>(FSlots.size());
  } else {
    Fserv.OutProt("ERROR * AddCot. Слишком много открытых рукояток"_w);
    err = kErrCotFull;
    return 0;
  }
  auto* el = new ECOT;
  FSlots[static_cast<std::size_t>(h - 1)] = el;
  el->Hnd = h;
  el->Rac = rma;
  el->Fis = fis;
  el->Zrc = fis ? fis->siz : 0;
  el->Rec.assign(static_cast<std::size_t>(el->Zrc), 0);
  FQmax = std::max(FQmax, OpenCount());
  return h;
}

// The lock is held for the lists; a new source finds its connection and opens
// its server table between two holds. The handle is its thread's (so is the
// source), and no other thread makes the same source meanwhile.
std::int32_t TCotList::OpenCot(std::int32_t& err, FISA* fis, TPRONIP prt, const OTAP& p, std::int32_t hw,
                               std::string_view table, std::string_view computer, std::string_view server) {
  err = 0;
  std::int32_t h;
  ECOT* el;
  bool found;
  {
    CSLock lk(FLock);
    h = NewCot(err, fis, p.rma);
    if (h == 0) return 0;
    el = FSlots[static_cast<std::size_t>(h - 1)];
    found = FLBes.FindBes(el, p.rma, p.hBsd, hw, table, computer, server);
  }
  EBES* made = found ? nullptr : FLBes.MakeBes(err, fis, prt, p.rma, p.hBsd, p.cld, hw, table, computer, server);
  EBES* gone = nullptr;
  {
    CSLock lk(FLock);
    if (!found && !made) {
      FreeHandle(h);
      Fserv.OutProt("ERROR * Неудача соединения с "_w + std::string(table));
      return 0;
    }
    if (made) FLBes.AddBes(made, el);
    if (!el->Bel->obj->CompareStru(el)) {
      Fserv.OutProt("ERROR * Неподходящая структура "_w + std::string(table));
      gone = Release(el);
      FreeHandle(h);
      h = 0;
    }
  }
  TBesList::Destroy(gone);
  return h;
}

// Reads and appends do not hold the table lock while they talk to the server:
// a broken link makes them wait for the read loop, which takes that lock to
// mark the sources. A handle is used by the thread that opened it.

EBES* TCotList::Release(ECOT* el) {
  el->Rec.clear();
  return FLBes.CloseBes(el);
}

ECOT* TCotList::GetCot(std::int32_t h) {
  StatScope st(StatGet);
  CSLock lk(FLock);
  const auto top = static_cast<std::int32_t>(FSlots.size());
  const bool inRange = h >= 1 && h <= top;
  ECOT* el = inRange ? FSlots[static_cast<std::size_t>(h - 1)] : nullptr;
  if (!el)
    Fserv.OutProt("Error * TDskList.GItemQuick. n="_w + std::to_string(std::int64_t{h} - 1) +
                  (inRange ? " удален"_w : std::string()) + ", всего "_w + std::to_string(top) + ", реальных "_w +
                  std::to_string(OpenCount()));
  return el;
}

void TCotList::CloseCot(std::int32_t& h) {
  EBES* gone = nullptr;
  {
    CSLock lk(FLock);
    ECOT* el = GetCot(h);
    if (!el) return;
    if (el->bos && el->bos->opa) el->bos->opa->DelOpa(h);
    el->bos = nullptr;
    gone = Release(el);
    FreeHandle(h);
  }
  // The server table closes once the lock is let go.
  TBesList::Destroy(gone);
  h = 0;
}

bool TCotList::ReadCot(std::int32_t h, std::int32_t n, std::int32_t& err, ECOT*& el) {
  el = GetCot(h);
  if (!el) return err = kErrCotClosed, false;
  return ReadCotH(el, n, err);
}

bool TCotList::ReadCotH(ECOT* el, std::int32_t n, std::int32_t& err) {
  return FLBes.ReadBes(el, n, err);
}

bool TCotList::AddRecCot(std::int32_t h, const void* rec, std::int32_t& err) {
  ECOT* el = GetCot(h);
  if (!el) return err = kErrCotClosed, false;
  return AddRecCotH(el, rec, err);
}

bool TCotList::AddRecCotH(ECOT* el, const void* rec, std::int32_t& err) {
  if (el->Zrc) std::memcpy(el->Rec.data(), rec, static_cast<std::size_t>(el->Zrc));
  return el->Bel->obj->AddRecBus(el, err);
}

bool TCotList::AddBlockCot(std::int32_t h, const void* block, std::int32_t size, std::int32_t& err) {
  ECOT* el = GetCot(h);
  if (!el) return err = kErrCotClosed, false;
  return el->Bel->obj->AddBlockBus(el, block, err, size);
}

std::int32_t TCotList::RecordCountCot(std::int32_t h) {
  ECOT* el = GetCot(h);
  return el ? static_cast<std::int32_t>(el->Bel->obj->GetRecsCount()) : -1;
}

bool TCotList::MarkReOpenSrv(ERSV* e) {
  CSLock lk(FLock);
  bool any = false;
  for (EBES* b : FLBes.Entries())
    if (auto* r = dynamic_cast<TRmaBes*>(b->obj); r && r->FRSrv == e) any = r->MarkReOpen() || any;
  return any;
}

void TCotList::ReOpenSrv(ERSV* e, const std::function<std::int32_t(std::int32_t)>& renewed) {
  auto ofConn = [e](EBES* b) {
    auto* r = dynamic_cast<TRmaBes*>(b->obj);
    return r && r->FRSrv == e ? r : nullptr;
  };
  // The repaired connection gave the sources' users new database handles; they
  // are asked for outside the table lock, which comes after the user list's.
  std::map<std::int32_t, std::int32_t> now;
  {
    CSLock lk(FLock);
    for (EBES* b : FLBes.Entries())
      if (TRmaBes* r = ofConn(b)) now[r->FhBsd] = r->FhBsd;
  }
  for (auto& [old, h] : now) h = renewed(old);
  std::vector<TRmaBes*> marked;
  {
    CSLock lk(FLock);
    for (EBES* b : FLBes.Entries()) {
      TRmaBes* r = ofConn(b);
      if (!r) continue;
      if (const auto it = now.find(r->FhBsd); it != now.end()) r->FhBsd = b->hBsd = it->second;
      if (r->crmCsv) marked.push_back(r);
    }
  }
  for (TRmaBes* r : marked) r->ReOpenIfMarked();
}

void TCotList::Clear() {
  std::vector<EBES*> gone;
  {
    CSLock lk(FLock);
    // Newest first, so that each handle leaves the end of its source's and its
    // connection's lists: a clear of many handles takes time in step with them.
    for (std::size_t i = FSlots.size(); i-- > 0;) {
      ECOT* el = FSlots[i];
      if (!el) continue;
      Fserv.OutProt(std::string("Warning * TCotList.ClearCotEx. Принудительно закрыта "_w) + "таблица ["_w +
                    (el->Bel ? el->Bel->NameT : std::string()) + "]");
      if (EBES* e = Release(el)) gone.push_back(e);
      delete el;
      FSlots[i] = nullptr;
    }
    FSlots.clear();
    FFree.clear();
  }
  for (EBES* e : gone) TBesList::Destroy(e);
}
