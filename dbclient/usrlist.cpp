// Users and transactions of the database access service.
#include "dbclient/usrlist.h"

#include <string.h>

#include <algorithm>
#include <chrono>

#include "foundation/cp1251.h"
#include "foundation/strings.h"

namespace {

MEMSTAT TransactionKind;

// The engine's own system user, which has no catalogue entry.
constexpr char kSystemUser[] = "!@fuqp";

// The bytes are overwritten while size() still covers them, since clear() alone would leave the
// text in the buffer. explicit_bzero is used because a plain memset before the release could be
// optimised away.
void Wipe(std::string& s) {
  explicit_bzero(s.data(), s.size());
  s.clear();
  s.shrink_to_fit();
}

}  // namespace

// ---- TUsrList

TUsrList::~TUsrList() {
  // Works on a copy because FreUsrH removes each entry from FList, which would invalidate an
  // iterator over the list itself.
  std::vector<EUSR*> left(FList.begin(), FList.end());
  for (EUSR* e : left) FreUsrH(e);
}

EUSR* TUsrList::AddUsr(std::string_view name, std::string_view password, void* usyr, std::int32_t remote,
                       EODB* db) {
  auto* e = new EUSR;
  std::lock_guard<TListLock> lk(FLock);
  e->nusr = ShortStr(UpStr(std::string(name)));
  e->wusr.assign(password);
  e->nusrA = ShortStr(name);
  e->basd = db;
  e->rhnd = remote;
  e->usyr = usyr;
  e->uniq = FUniq.GetUnique();
  e->thri = CurThreadID();
  // Counted up under the lock, so two threads adding users get different handles; the first entry
  // gets 1.
  e->uhnd = ++FBTag;
  FList.push_back(e);
  return e;
}

void TUsrList::FreUsrH(EUSR* e) {
  if (!e) return;
  if (e->thri != CurThreadID())
    Fserv.OutProt("Warning * FreUsrH. Чужой поток для thri="_w + std::to_string(e->thri));
  {
    // Unlinked under the lock before the wipe, so Find and FindIf can't reach an entry whose
    // password is being cleared. A foreign thread only causes the warning: the entry is freed all
    // the same.
    std::lock_guard<TListLock> lk(FLock);
    FList.remove(e);
  }
  Wipe(e->wusr);
  delete e;
}

void TUsrList::DelUsr(EUSR*& e) {
  if (!e) return;
  // Must come before FreUsrH, which deletes the entry that holds the number.
  FUniq.FreeUnique(e->uniq);
  FreUsrH(e);
  e = nullptr;
}

EUSR* TUsrList::Find(std::int32_t uhnd) {
  std::lock_guard<TListLock> lk(FLock);
  for (EUSR* e : FList)
    if (e->uhnd == uhnd) return e;
  return nullptr;
}

void TUsrList::Renew(EUSR* e, std::int32_t rhnd) {
  std::lock_guard<TListLock> lk(FLock);
  // A zero handle never replaces the kept one. With rhnd 12, Renew to 15 gives xhnd 12; Renew to 0
  // gives xhnd 15; a later Renew to 20 leaves xhnd at 15.
  if (e->rhnd != 0) e->xhnd = e->rhnd;
  e->rhnd = rhnd;
}

EUSR* TUsrList::FindIf(const std::function<bool(const EUSR&)>& f) {
  std::lock_guard<TListLock> lk(FLock);
  for (EUSR* e : FList)
    if (f(*e)) return e;
  return nullptr;
}

std::vector<EUSR*> TUsrList::Entries() {
  // The copy holds bare pointers: once the lock is let go, an entry lives only until someone frees
  // it.
  std::lock_guard<TListLock> lk(FLock);
  return {FList.begin(), FList.end()};
}

std::int32_t TUsrList::Count() {
  std::lock_guard<TListLock> lk(FLock);
  return static_cast<std::int32_t>(FList.size());
}

// ---- TPusList

void TPusList::AddPus(EUSR* u, std::int32_t hap) {
  CSLock lk(FLock);
  FList.push_back({u, hap});
}

void TPusList::DelPus(EUSR* u) {
  CSLock lk(FLock);
  // Removes one record at most, so a user added twice needs two calls; a user not listed is
  // ignored.
  auto it = std::find_if(FList.begin(), FList.end(), [u](const XEUSR& x) { return x.xasd == u; });
  if (it != FList.end()) FList.erase(it);
}

std::int32_t TPusList::Count() {
  CSLock lk(FLock);
  return static_cast<std::int32_t>(FList.size());
}

// ---- TTransaction

TTransaction::TTransaction(TTraList* list, TTransaction* outer, std::int32_t hw, EUSR* usr, std::int64_t id)
    : Fid(id), Fhwt(hw), Ftid(CurThreadID()), Funq(static_cast<std::int32_t>(id)), FPal(list), FPes(usr),
      count_(TransactionKind) {
  if (usr) {
    const std::string name = usr->nusr.str();
    if (!usr->usyr && name != kSystemUser && name != UpStr(kSystemUser))
      list->FServ.OutProt(
          "Warning * TTransaction.Create. Не определен пользователь по системному каталогу"_w);
    Fstm = NowDaTi();
  }
  FPrevTr = outer;
  if (outer) {
    // Goes in directly behind outer, not at the chain's end: with A -> C, a new B begun in A gives
    // A -> B -> C.
    FNextTr = outer->FNextTr;
    if (FNextTr) FNextTr->FPrevTr = this;
    outer->FNextTr = this;
  }
}

TTransaction::~TTransaction() {
  // Joins the neighbours, so deleting B from A -> B -> C leaves A -> C, and the list may delete
  // its transactions in any order.
  if (FPrevTr) FPrevTr->FNextTr = FNextTr;
  if (FNextTr) FNextTr->FPrevTr = FPrevTr;
}

bool TTransaction::UnUseTra() {
  // FUse starts at 1. After one UseTra it is 2, so the first call here returns false and the
  // second true; further calls stay at 0 and return true.
  if (FUse > 0) --FUse;
  return FUse == 0;
}

// ---- TTraList

TTraList::~TTraList() {
  CSLock lk(FLock);
  for (TTransaction* t : FList) delete t;
}

TTransaction* TTraList::AddTra(EUSR* usr, std::int32_t hw, TTransaction* outer, std::int64_t id) {
  CSLock lk(FLock);
  auto* t = new TTransaction(this, outer, hw, usr, id);
  FList.push_back(t);
  return t;
}

void TTraList::DelTra(std::int64_t id) {
  CSLock lk(FLock);
  for (auto it = FList.begin(); it != FList.end(); ++it)
    if ((*it)->Fid == id) {
      delete *it;
      FList.erase(it);
      return;
    }
}

bool TTraList::FreeTra(TTransaction*& t) {
  if (t) DelTra(t->Fid);
  t = nullptr;
  return false;
}

TTransaction* TTraList::CurTra(std::int32_t hw) {
  // Taken before the lock, so the measured time includes waiting for it.
  const auto t0 = std::chrono::steady_clock::now();
  CSLock lk(FLock);
  const std::uint32_t me = CurThreadID();
  TTransaction* cur = nullptr;
  // Finds the oldest match in order of adding; the chain walk below then moves inward. For window
  // 5 and a chain with windows 5, 7, 5, it starts at the first and ends at the third.
  for (TTransaction* t : FList)
    if (t->Ftid == me && (hw == 0 || t->Fhwt == hw)) {
      cur = t;
      break;
    }
  // The last of its chain (for the same window) is the current one.
  for (TTransaction* t = cur ? cur->FNextTr : nullptr; t; t = t->FNextTr)
    if (hw == 0 || t->Fhwt == hw) cur = t;
  StatCur.calls.fetch_add(1, std::memory_order_relaxed);
  StatCur.ns.fetch_add(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count(),
      std::memory_order_relaxed);
  return cur;
}

TTransaction* TTraList::GTransa(std::int64_t id) {
  CSLock lk(FLock);
  for (TTransaction* t : FList)
    if (t->Fid == id) return t;
  return nullptr;
}

void TTraList::RbkForUsr(EUSR* usr) {
  CSLock lk(FLock);
  // FreeTra erases the node the iterator stands on, so the search starts again from the end after
  // each removal. FreeTra also enters FLock again through DelTra, so the lock has to be one its
  // holder can re-enter.
  for (bool again = true; again;) {
    again = false;
    for (auto it = FList.rbegin(); it != FList.rend(); ++it) {
      if ((*it)->FPes != usr) continue;
      TTransaction* t = *it;
      // The text is built first because FreeTra deletes t and clears the pointer.
      const std::string line = "Warning * TTraList.RbkForUsr. Откачена транзакция "_w + std::to_string(t->Fid) +
                               ", старт "_w + DaTiStrS(t->Fstm).str();
      FreeTra(t);
      FServ.OutProt(line + " с результатом "_w + "False" + " и кодом ошибки "_w + "0");
      again = true;
      break;
    }
  }
}

void TTraList::LostForUsr(EUSR* usr) {
  CSLock lk(FLock);
  // The entries stay listed, so GTransa and CurTra still return them, now with FRbk set.
  for (TTransaction* t : FList)
    if (t->FPes == usr) t->FRbk = true;
}

std::int32_t TTraList::Count() {
  CSLock lk(FLock);
  return static_cast<std::int32_t>(FList.size());
}
