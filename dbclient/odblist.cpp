// The databases of the access service: connections, cursors, SQL and transactions.
#include "dbclient/odblist.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dbclient/rsvobj.h"
#include "dbclient/servtbl.h"
#include "foundation/cp1251.h"
#include "foundation/retryclock.h"
#include "foundation/strings.h"
#include "foundation/threads.h"

namespace {

// Serves calls on remote databases by handle: a call finds the sign-in entry of the handle, its
// database entry and the server connection, sends the request and brings the local lists in step
// with the answer. Each database entry is paired with a TODBObj, which holds its cursors, open
// tables, transactions and users and is reached through the entry's pointers. A handle used by
// another thread is served through a clone, a sign-in of that thread's own, made on demand in
// GetODB. Failures come back as a zero, null, false or -1 result, mostly with a code in err. The
// locks of the database, user and transaction lists are let go before a request goes out.
MEMSTAT ODBObjKind;

}  // namespace

// ---- TODBObj

TODBObj::TODBObj(TServTbl& serv, TODBList& par, EODB* e)
    : Fserv(serv), FPar(par), Fodbe(e), FLCux(serv, e), FLOpa(*serv.FLCot), FLTra(serv, serv.FLCot->TableLock()),
      FHeapEdb(KHeapCreate(81920, true)), FHeapAdb(KHeapCreate(4096, true)), FHeapRdb(KHeapCreate(65536, true)),
      count_(ODBObjKind) {
  // The entry now points at this object and its lists, and the destructor clears the same five
  // pointers. AddODB counts on it: it keeps no result of its new, so e->oda is the only way back
  // to the object, and Free deletes it through there.
  e->oda = this;
  e->cux = &FLCux;
  e->tra = &FLTra;
  e->pus = &FLPus;
  e->opa = &FLOpa;
}

// step tells the log which close threw: 1 for the cursors, 2 for the open tables. A standard
// exception is logged and goes no further, so the pointers are cleared and the heaps destroyed in
// that case too. The entry must still exist here, since its name, flags and pointers are used to
// the end.
TODBObj::~TODBObj() {
  int step = 0;
  CSLock lk(Fscy);
  try {
    step = 1;
    FLCux.CloseAllCux(*Fserv.FLCur, (Fodbe->rsu & SetBit(rsuCliTE)) != 0);
    step = 2;
    // Their sources hold the connection and this entry: they go before either.
    FLOpa.CloseAllOpa(Fserv);
  } catch (const std::exception& x) {
    const std::string line = "EXCEPTION in TODBObj.Destroy ["_w + Fodbe->Name.str() + "] " + std::to_string(step);
    OutProt(line);
    LogThreadException(line + "\r\n" + x.what());
  }
  if (!IsRemote()) OutProt("Info * TODBObj.Destroy. ["_w + Fodbe->Name.str() + "] закрыта"_w);
  Fodbe->cux = nullptr;
  Fodbe->tra = nullptr;
  Fodbe->pus = nullptr;
  Fodbe->opa = nullptr;
  Fodbe->oda = nullptr;
  for (HHEAP h : {FHeapEdb, FHeapAdb, FHeapRdb}) KHeapDestroy(h);
}

// A length of 0 or less gives null and takes nothing from the heap. HeapFree skips the same
// lengths, so the caller gives back a block with the n it asked for.
void TODBObj::HeapAlloc(void*& a, std::int32_t n) { a = n > 0 ? KHeapAlloc(FHeapRdb, n) : nullptr; }

void TODBObj::HeapFree(void*& a, std::int32_t n) {
  if (n > 0) KHeapFree(FHeapRdb, a);
}

void TODBObj::OutProt(const std::string& s) { Fserv.OutProt(s); }

FISA* TODBObj::GetFisa(BZInifType Inif) { return Fserv.GetFisaInif(Inif, Fodbe->Name.view()); }

// Signs usr in again on the server, stores the new server handle and has the cursors reopened.
// rsuBreak is cleared only when both steps worked, so a failure in either leaves the database
// marked as it was.
bool TODBObj::ReConn(std::int32_t& err, EUSR* usr) {
  err = 0;
  if (!IsRemote()) {
    OutProt("ERROR * TODBObj.ReConn. По своему смыслу данная процедура применима только к удаленным подключениям"_w);
    return false;
  }
  TRsvObj* conn = Fserv.GetRsv(Fodbe, "TODBObj.ReConn", err);
  if (!conn) return false;
  std::int32_t h = 0, kod = 0;
  // Only kErrDbRetry brings another try; a handle or a different code ends the loop. The wait
  // comes before every try but the first, so three tries would sleep 200 ms in all.
  for (int i = 0; i < kReConnTries; ++i) {
    if (i > 0) GetRetryClock()->SleepMs(100);
    h = conn->RemoteConnToDB(Fodbe->Name.view(), usr->nusrA.view(), usr->wusr, true, 0, kod, err);
    if (h != 0 || err != kErrDbRetry) break;
  }
  // The server refused the account itself (its password changed meanwhile):
  // no later repair would do better.
  if (h == 0 && (err == kErrDbUnknownUser || err == kErrDbWrongPassword)) Fserv.FLUsr->Renew(usr, 0);
  if (h == 0) {
    OutProt("ERROR * TODBObj.ReConn. Ошибка переоткрытия "_w + std::to_string(err) + " для ["_w + Fodbe->Name.str() +
            "]");
    return false;
  }
  // The entry takes the new handle before the cursors are reopened. If ReCopx then fails, the
  // result is false although the sign-in itself was renewed.
  Fserv.FLUsr->Renew(usr, h);
  if (!FLCux.ReCopx(err, Fodbe, usr)) {
    OutProt("ERROR * TODBObj.ReConn. ReCopx вернула err="_w + std::to_string(err));
    return false;
  }
  Fodbe->rsu &= ~SetBit(rsuBreak);
  return true;
}

// Enters the sign-in twice: in the service's user list, which makes the entry, and in this
// database's own list together with hp, the server handle of the owner when this is a clone.
// DelUser undoes it in reverse, so the database's list lets go of the entry before the service's
// list removes it.
EUSR* TODBObj::AddUser(std::string_view usr, std::string_view psw, std::int32_t rh, std::int32_t hp) {
  EUSR* u = Fserv.FLUsr->AddUsr(usr, psw, nullptr, rh, Fodbe);
  FLPus.AddPus(u, hp);
  return u;
}

void TODBObj::DelUser(EUSR* usr) {
  CSLock lk(Fscy);
  FLPus.DelPus(usr);
  Fserv.FLUsr->DelUsr(usr);
}

// Transactions first, then cursors, then the entry: the first two steps are given usr, so it has
// to outlive them.
void TODBObj::DisConnUser(EUSR* usr) {
  FLTra.RbkForUsr(usr);
  // No lock is held across the closes: a close whose link broke waits for the
  // read loop, which takes the table lock to mark the sources.
  FLCux.CloseForUsr(usr);
  DelUser(usr);
}

// The table goes into this database's list, and its own entry gets a pointer back to the database.
// A handle without an entry is still listed, only without that pointer.
void TODBObj::AddOpenTable(std::int32_t h) {
  FLOpa.AddOpa(h);
  if (ECOT* el = Fserv.FLCot->GetCot(h)) el->bos = Fodbe;
}

// Numbers rise by one per database entry, 4 being followed by 5, and the lock keeps two threads
// from drawing the same one. BeginTransaction arrives here with that lock already held, so it has
// to be one a thread can take again.
std::int64_t TODBObj::NextTraNum() {
  CSLock lk(Fserv.FLCot->TableLock());
  return ++Fodbe->FTraC;
}

// rid is the server's number for the transaction, which requests carry; callers of TODBList are
// handed Fid instead.
TTransaction* TODBObj::AddTransaction(EUSR* usr, std::int32_t hw, TTransaction* outer, std::int64_t rid) {
  TTransaction* t = FLTra.AddTra(usr, hw, outer, NextTraNum());
  t->Frid = rid;
  return t;
}

// ---- TODBList: entries

std::int32_t TODBList::Count() {
  std::lock_guard<TListLock> lk(FLock);
  return static_cast<std::int32_t>(FList.size());
}

// Needs FLock held by the caller. AddODB stores names in upper case, so only the argument is
// converted: "Main" finds MAIN. Several entries may share a name, as every successful connect adds
// one, and the first is returned.
EODB* TODBList::FindODB(std::string_view name) {
  const std::string up = UpStr(name);
  for (EODB* e : FList)
    if (e->Name.view() == up) return e;
  return nullptr;
}

// Gives no handle in any case. What counts is err, set when the name is already listed and
// otherwise left as it came.
std::int32_t TODBList::LocConnToDB(std::string_view Name, std::int32_t& err) {
  std::lock_guard<TListLock> lk(FLock);
  if (FindODB(Name)) err = kErrDbRemote;
  return 0;
}

// The entry is filled and has its TODBObj before it joins the list, so a thread walking the list
// does not meet a half-made one. A name already listed is not looked for.
EODB* TODBList::AddODB(std::string_view Name, std::string_view serna, std::string_view nen, TPRONIP p) {
  auto* e = new EODB;
  e->Name = ShortStr(UpStr(Name));
  e->serna = ShortStr(serna);
  e->nen = ShortStr(nen);
  e->prt = p;
  new TODBObj(Fserv, *this, e);
  std::lock_guard<TListLock> lk(FLock);
  FList.push_back(e);
  return e;
}

// The entry is deleted last, because the destructor of its TODBObj still reads and writes it.
void TODBList::Free(EODB* e) {
  delete e->oda;
  // Read loops look at the entries of listed users: none is left with this one.
  TUsrList& users = *Fserv.FLUsr;
  users.Lock();
  for (EUSR* u : users.Entries())
    if (u->basd == e) u->basd = nullptr;
  users.UnLock();
  delete e;
}

// The entry leaves the list under its lock and ends outside it: its end
// closes tables and cursors on the server.
void TODBList::DelODB(EODB* e) {
  {
    std::lock_guard<TListLock> lk(FLock);
    FList.remove(e);
  }
  Free(e);
  std::lock_guard<TListLock> lk(FLock);
  // The lock is taken anew after the entry's end, and another thread may have added a database
  // meanwhile. The structures are therefore dropped only if the list is empty now.
  if (FList.empty() && Fserv.FLFis) Fserv.FLFis->Clear();
}

// Takes the whole list out under the lock and ends the entries outside it, for the same reason as
// DelODB. A database added meanwhile lands in the emptied list and stays.
void TODBList::Clear() {
  std::list<EODB*> all;
  {
    std::lock_guard<TListLock> lk(FLock);
    all.swap(FList);
  }
  for (EODB* e : all) Free(e);
}

// What a clone is made of, copied under the user list's lock: the owner may
// sign out while the clone connects.
struct TODBList::TCloneOf {
  std::string name, serna, nen, user, psw;
  TPRONIP prt = nepNIL;
  std::int32_t rhnd = 0;
  // Wipes the password copy. A plain memset just before the memory is released could be optimised
  // away, which explicit_bzero rules out.
  ~TCloneOf() { explicit_bzero(psw.data(), psw.size()); }
};

// Finds the database of handle h and sets usr to the entry that serves the calling thread. Say
// thread A signed in and got 7, and thread B calls with 7: entry 7 belongs to A, so a user with
// phnd 7 and thread B is sought. There is none, so Clone connects and gets, say, 9 with phnd 7;
// B's next call with 7 finds 9 at once. On failure both the result and usr are null.
EODB* TODBList::GetODB(std::int32_t h, EUSR*& usr, bool signOut) {
  StatScope st(StatGetODB);
  const std::uint32_t me = CurThreadID();
  TUsrList& users = *Fserv.FLUsr;
  TCloneOf of;
  std::string missing;
  EODB* found = nullptr;  // taken under the lock: another thread may free the entry after it
  {
    users.Lock();
    EUSR* orig = users.Find(h);
    usr = orig;
    // An entry without a server handle is not cloned, since the clone's connect sends that handle
    // as hp.
    if (orig && orig->basd && orig->rhnd != 0 && orig->thri != me) {
      usr = users.FindIf([&](const EUSR& u) { return u.phnd == h && u.thri == me; });
      if (!usr) {
        const EODB* db = orig->basd;
        of = {db->Name.str(), db->serna.str(), db->nen.str(), orig->nusrA.str(), orig->wusr, db->prt, orig->rhnd};
      }
    }
    // An entry without a database serves nobody. One without a server handle is let through for a
    // sign-out only, so that DisConnDB can still remove it.
    if (usr && (!usr->basd || (usr->rhnd == 0 && !signOut))) usr = nullptr;
    if (usr) found = usr->basd;
    // The text is built under the lock, because it reads the entries, and written to the log after
    // it.
    if (!usr && of.rhnd == 0) missing = Missing(h);
    users.UnLock();
  }
  // of.rhnd also tells whether a clone is wanted: it is filled only in the branch above, and there
  // it is not 0. Clone talks to the server, so it runs after the user list is unlocked, on the
  // copies in of. It logs its own failures, which is why missing is empty then.
  if (of.rhnd != 0 && (usr = Clone(h, of)) != nullptr) found = usr->basd;
  if (found) return found;
  if (!missing.empty()) Fserv.OutProt(missing);
  usr = nullptr;
  return nullptr;
}

// Needs the user list locked by the caller. An entry reads as own handle, server handle, owner's
// handle and thread, such as 9(31,7:4120)[MAIN], with [?NIL] for one that has no database.
std::string TODBList::Missing(std::int32_t h) {
  std::string dump = "Warning * TODBList.GetODB. искомый "_w + std::to_string(h) + ", имеется: "_w;
  for (EUSR* u : Fserv.FLUsr->Entries())
    dump += std::to_string(u->uhnd) + "(" + std::to_string(u->rhnd) + "," + std::to_string(u->phnd) + ":" +
            std::to_string(u->thri) + ")" + (u->basd ? "[" + u->basd->Name.str() + "]" : std::string("[?NIL]")) + ", ";
  return dump;
}

// A clone whose owner signed out while it connected is signed out again: the
// caller gets 104, as it would a moment later.
EUSR* TODBList::Clone(std::int32_t h, const TCloneOf& of) {
  std::int32_t kod = 0, err = 0;
  EUSR* clone = nullptr;
  ConnToDB(of.name, of.serna, of.nen, of.prt, of.user, of.psw, true, of.rhnd, clone, kod, err);
  if (!clone) {
    Fserv.OutProt("Warning * TODBList.GetODB. Ошибка клонирования подключения. err="_w + std::to_string(err));
    return nullptr;
  }
  TUsrList& users = *Fserv.FLUsr;
  users.Lock();
  const bool owner = users.Find(h) != nullptr;
  // This link lets GetODB find the clone next time. It is set under the same lock as the test for
  // the owner, so the owner cannot leave the list between the two.
  if (owner) clone->phnd = h;
  users.UnLock();
  if (owner) return clone;
  Fserv.OutProt("Warning * TODBList.GetODB. Владелец подключения "_w + std::to_string(h) + " отключился"_w);
  std::int32_t ch = clone->uhnd;
  ERSV* srv = nullptr;
  DisConnDB(ch, srv, err);
  // DisConnDB only hands back a connection that has served its last sign-in; dropping it is left
  // to its caller, which is this method here.
  if (srv) Fserv.DropSrv(srv);
  return nullptr;
}

EODB* TODBList::GetODBErr(std::int32_t h, EUSR*& usr, const char* where, std::int32_t& err, bool signOut) {
  err = 0;
  EODB* db = GetODB(h, usr, signOut);
  if (!db) {
    err = kErrDbNoUser;
    Fserv.OutProt("ERROR * TODBList."_w + where + ". Не найдена открытая БД по рукоятке пользователя"_w);
  }
  return db;
}

EODB* TODBList::FindODBByRemote(TRsvObj* c, std::int32_t rhnd) {
  EUSR* u = Fserv.UsrOfHnd(c, rhnd);
  return u ? u->basd : nullptr;
}

// ---- connecting

std::int32_t TODBList::ConnToDB(std::string_view Name, std::string_view serna, std::string_view nen, TPRONIP p,
                                std::string_view usr, std::string_view psw, bool yNU, std::int32_t hp, EUSR*& user,
                                std::int32_t& kod, std::int32_t& err) {
  err = 0;
  kod = 0;
  user = nullptr;
  // Only err matters here. With neither serna nor nen to find a server by, a listed name ends as
  // kErrDbRemote and an unlisted one as kErrDbNoServer. Otherwise the code is cleared again, and
  // being listed does not hinder another connect.
  LocConnToDB(Name, err);
  // A database no server can be asked for is a failure, not a handle 0 without a code.
  if (serna.empty() && nen.empty()) return err = err ? err : kErrDbNoServer, 0;
  err = 0;
  return RemConnToDB(Name, serna, nen, p, usr, psw, yNU, hp, user, kod, err);
}

// The server is asked first and the local entries are made only for a handle other than 0, so a
// refused sign-in leaves nothing behind. The result is the client's own handle uhnd, not the
// server's rh.
std::int32_t TODBList::RemConnToDB(std::string_view Name, std::string_view serna, std::string_view nen, TPRONIP p,
                                   std::string_view usr, std::string_view psw, bool yNU, std::int32_t hp,
                                   EUSR*& user, std::int32_t& kod, std::int32_t& err) {
  // The list is not held while the server connection is found or made.
  ERSV* srv = Fserv.GetRsvByName(serna, nen, p);
  if (!srv) {
    err = kErrDbNoServer;
    Fserv.OutProt("ERROR * TODBList.RemConnToDB. Не найти сервер. Подключение к БД ["_w + std::string(Name) +
                  "] невозможно"_w);
    return 0;
  }
  const std::int32_t rh = srv->obs->RemoteConnToDB(Name, usr, psw, yNU, hp, kod, err);
  if (rh == 0) return 0;
  EODB* db = AddODB(Name, serna, nen, p);
  if (!db) return err = kErrDbEntry, 0;
  // Kept whole: a clone and a reconnect must send what this connect sent.
  user = db->oda->AddUser(usr, psw, rh, hp);
  return user->uhnd;
}

// Ends one sign-in. h becomes 0 only when all of it went through; each early return leaves h as it
// was and srv null. The connection's users are counted after the entry is gone, so this sign-in no
// longer counts, and a srv that is set is for the caller to drop.
void TODBList::DisConnDB(std::int32_t& h, ERSV*& srv, std::int32_t& err) {
  srv = nullptr;
  EUSR* u = nullptr;
  EODB* db = GetODBErr(h, u, "DisConnDB", err, true);
  if (!db) return;
  TRsvObj* conn = Fserv.GetRsv(db, "TODBList.RemDisConnDB", err);
  if (!conn) return;
  // Only this sign-in's tables: the connection may serve another of the thread.
  db->opa->CloseAllOpa(Fserv);
  // The request works on a copy and reports success by setting it to 0, so a refusal leaves the
  // entry's own handle in place.
  std::int32_t rh = u->rhnd;
  // One left without a server handle has nothing to end there.
  if (rh != 0) conn->RemoteDisConnDB(rh, err);
  // A refused disconnect keeps the entry and the connection that still serves it.
  if (rh != 0) return;
  TODBObj* o = db->oda;
  o->DisConnUser(u);
  if (o->Users() == 0) DelODB(db);
  // The connection ends with the last sign-in it served.
  if (Fserv.UsersOf(conn).empty()) srv = conn->Fersv;
  h = 0;
}

// Copies the pointers out under the lock, so that the callers can close and delete without it. A
// thread with two sign-ins to A and one to B yields A and B once each, but all three users; those
// without a database are in users as well.
std::vector<EODB*> TODBList::ThreadDbs(std::uint32_t z, std::vector<EUSR*>& users) {
  TUsrList& list = *Fserv.FLUsr;
  std::vector<EODB*> dbs;
  list.Lock();
  for (EUSR* u : list.Entries()) {
    if (u->thri != z) continue;
    users.push_back(u);
    if (u->basd && std::find(dbs.begin(), dbs.end(), u->basd) == dbs.end()) dbs.push_back(u->basd);
  }
  list.UnLock();
  return dbs;
}

void TODBList::CloseThreadTables(std::uint32_t z) {
  std::vector<EUSR*> users;
  for (EODB* e : ThreadDbs(z, users)) e->opa->CloseAllOpa(Fserv);
}

// The databases go first: their cursors, forgotten, let go of the users, which
// a read loop may still look at through them.
void TODBList::EndThread(std::uint32_t z) {
  std::vector<EUSR*> users;
  for (EODB* e : ThreadDbs(z, users)) {
    // Set before DelODB, because the destructor of the TODBObj reads it and passes it on to
    // CloseAllCux.
    e->rsu |= SetBit(rsuCliTE);
    DelODB(e);
  }
  for (EUSR* u : users) Fserv.FLUsr->DelUsr(u);
}

// ---- tables

std::int32_t TODBList::OpenTableName(std::int32_t h, std::int32_t& err, BZInifType Inif, FISA* fis, std::int32_t hw,
                                     std::string_view name) {
  EUSR* u = nullptr;
  EODB* db = GetODBErr(h, u, "OpenTableName", err);
  if (!db) return 0;
  // A caller that brings no structure gets the one the database has for Inif. If there is none
  // either, the call ends before a connection is sought.
  if (!fis) fis = db->oda->GetFisa(Inif);
  if (!fis) return err = kErrDbNoStruct, 0;
  // The result is only tested: OpenTbl is given the server's names and the user's server handle,
  // not the connection.
  if (!Fserv.GetRsv(db, "TODBList.RemOpenTableName", err)) return 0;
  const OTAP p{cldPGD, u->rhnd, rmaRemot, db};
  const std::int32_t t = Fserv.OpenTbl(err, fis, db->serna.view(), db->nen.view(), name, hw, p, db->prt);
  if (t != 0) {
    db->oda->AddOpenTable(t);
  }
  return t;
}

// ---- cursors

TCursor* TODBList::Cur(std::int32_t h, std::int32_t& err) {
  err = 0;
  TCursor* c = Fserv.FLCur->FindCur(h);
  if (!c) err = kErrDbNoCursor;
  return c;
}

// Goes by the user handle kept in the cursor, so a call from a thread other than that user's may
// connect a clone here. A missing user gets a code of its own, by which CloseCursor tells it from
// a missing connection.
TRsvObj* TODBList::CurConn(TCursor* c, const char* where, std::int32_t& err) {
  EUSR* u = nullptr;
  EODB* db = GetODB(c->Fhbd, u);
  if (!db) return err = kErrDbNoUser, nullptr;
  return Fserv.GetRsv(db, where, err);
}

std::int32_t TODBList::OpenCursor(std::int32_t h, std::int32_t& err, BZInifType Inif, FISA* fis, std::int32_t hw,
                                  std::string_view sel, std::string_view view) {
  EUSR* u = nullptr;
  EODB* db = GetODBErr(h, u, "OpenCursor", err);
  if (!db) return 0;
  if (!fis) fis = db->oda->GetFisa(Inif);
  if (!fis) return err = kErrDbNoStruct, 0;
  const std::string_view name = PstrView(Fserv.FNames->GetName(view));
  TRsvObj* conn = Fserv.GetRsv(db, "TODBList.RemOpenCursor", err);
  if (!conn) return 0;
  // The server opens the cursor first, and a refusal leaves no local entry. The caller gets the
  // local Fhnd; later calls translate it to the server's handle through FhndRem.
  const std::int32_t remote = conn->RemoteOpenCursor(u->rhnd, db->Name.view(), err, name, sel, hw, fis);
  if (remote == 0) return 0;
  // The cursor is served by the user entry of this thread (a clone for a foreign one).
  TCursor* c = Fserv.FLCur->AddCur(db, name, sel, remote, u->uhnd, fis, hw);
  if (!c) return err = kErrDbCursorReg, 0;
  c->Fxid = CurThreadID();
  return c->Fhnd;
}

// The local cursor goes even when the server refuses the close, which is only logged, or when no
// connection can be had. In the latter case h is 0 while err still tells why. Only a missing user
// keeps the cursor and h.
void TODBList::CloseCursor(std::int32_t& h, std::int32_t& err) {
  err = 0;
  TCursor* c = Fserv.FLCur->FindCurLock(h);
  if (!c) {
    err = kErrDbNoCursor;
    Fserv.OutProt("ERROR * TODBList.CloseCursor. ErrorSRVT_Cursor_Not_Found. Handle="_w + std::to_string(h));
    return;
  }
  if (c->IsOpenData()) {
    if (TRsvObj* conn = CurConn(c, "TODBList.RemCloseCursor", err)) {
      const std::int32_t remote = c->FhndRem;
      std::int32_t e = 0;
      if (const std::int32_t z = conn->RemoteCloseCursor(e, remote); z != 0)
        Fserv.OutProt("Warning * RemCloseCursor. z="_w + std::to_string(z) + " по "_w + std::to_string(remote) +
                      " ...");
    } else if (err == kErrDbNoUser) {
      // No user left to serve it: dropped by the caller's walk (CloseAllCux).
      c->DropCloseMark();
      return;
    }
  }
  Fserv.FLCur->DelCur(c);
  h = 0;
}

std::int32_t TODBList::ServerHndCursor(std::int32_t h) {
  TCursor* c = Fserv.FLCur->FindCur(h);
  return c ? c->FhndRem.load() : 0;
}

FISA* TODBList::FisaCursor(std::int32_t h, std::int32_t& err) {
  TCursor* c = Cur(h, err);
  if (!c || !c->IsOpenData()) return nullptr;
  TRsvObj* conn = CurConn(c, "TODBList.RemFisaCursor", err);
  if (!conn) return nullptr;
  FISA* x = conn->RemoteFisaCursor(c->FhndRem, err);
  // A cursor opened without fields takes the server's; it holds a use of its own.
  if (x && (!c->Ffis || c->Ffis->qfl == 0)) c->Ffis = Fserv.AddFisa(*x);
  return x;
}

void TODBList::FreeFisaCursor(FISA*& x) {
  if (x && Fserv.FLFis) Fserv.FLFis->DelFISA(x);
  x = nullptr;
}

void TODBList::RentgenCursor(std::int32_t h, std::int32_t& err) {
  TCursor* c = Cur(h, err);
  if (!c) return;
  if (!c->IsOpenData()) return Fserv.OutProt("ERROR * TODBList.RentgenCursor. ~Remote невозможно"_w);
  if (TRsvObj* conn = CurConn(c, "TODBList.RemRentgenCursor", err)) conn->RemoteRentgenCursor(err, c->FhndRem);
}

// A result of 0 may be a count or a failure, so err has to be read with it. A cursor that is not
// open gives 0 without a code.
std::int32_t TODBList::CountCursor(std::int32_t h, std::int32_t& err) {
  TCursor* c = Cur(h, err);
  if (!c || !c->IsOpenData()) return 0;
  TRsvObj* conn = CurConn(c, "TODBList.RemCountCursor", err);
  return conn ? conn->RemoteCountCursor(err, c->FhndRem) : 0;
}

bool TODBList::ParamsCursor(std::int32_t h, std::string_view text, std::int32_t& err) {
  TCursor* c = Cur(h, err);
  if (!c || !c->IsOpenData()) return false;
  TRsvObj* conn = CurConn(c, "TODBList.RemParamsCursor", err);
  if (!conn || !conn->RemoteParamsCursor(err, c->FhndRem, text)) return false;
  // Kept only once the server has accepted it, so a refused text does not replace the one in
  // force.
  c->FParams = text;
  return true;
}

// Fetches one record into x or, when x is null, into the cursor's own buffer behind a header of
// kRsvHdrSize bytes. z must equal the record size. With a size of 40 and z of 64 the call fails: a
// given x is zeroed for 64 bytes, the own buffer for 40 only, and a negative z zeroes nothing.
bool TODBList::FetchCursor(std::int32_t h, void* x, std::int32_t z, std::int32_t& err, MFETCH m, std::int64_t n) {
  TCursor* c = Cur(h, err);
  if (!c) return false;
  unsigned char* a = c->GetKac();
  const std::int32_t size = c->Ffis ? c->Ffis->siz : 0;
  unsigned char* own = a + kRsvHdrSize;
  if (z != size) {
    err = kErrDbRecSize;
    Fserv.OutProt("Warning * TODBList.FetchCursor. Размер записи курсора: "_w + std::to_string(size) +
                  ", Размер записи приемника: "_w + std::to_string(z));
    // The cursor's own buffer holds one record of its size, never more.
    if (x) std::memset(x, 0, static_cast<std::size_t>(std::max(z, 0)));
    else std::memset(own, 0, static_cast<std::size_t>(std::clamp(z, 0, size)));
    return false;
  }
  if (!c->IsOpenData()) return false;
  TRsvObj* conn = CurConn(c, "TODBList.RemFetchCursor", err);
  if (!conn) return false;
  if (x) return conn->RemoteFetchCursor(err, c->FhndRem, a, x, z, m, n);
  // The request is handed a, and own lies inside that buffer, so the record is received apart and
  // copied in afterwards. The copy is made after a failed fetch too, which replaces the old record
  // with whatever arrived, or with zeros. An empty record skips it, as rec.data() may be null
  // then.
  std::vector<unsigned char> rec(static_cast<std::size_t>(z));
  const bool ok = conn->RemoteFetchCursor(err, c->FhndRem, a, rec.data(), z, m, n);
  if (z) std::memcpy(own, rec.data(), rec.size());
  return ok;
}

bool TODBList::FrameCursor(std::int32_t h, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup,
                           void*& a, std::int32_t& z, std::int32_t& n, FRACUC frcu, bool fu) {
  TCursor* c = Cur(h, err);
  if (!c || !c->IsOpenData()) return false;
  // Row access and the block given back answer from the cursor's frame: no connection.
  const bool local = frmc == frmcData || frmc == frmcKern || frmc == frmcHead || frmc == frmcFrdd || frmc == frmcFrRC;
  TRsvObj* conn = local ? nullptr : CurConn(c, "TODBList.RemFrameCursor", err);
  if (!local && !conn) return false;
  return FrameRequest(*c, conn, err, frmc, qur, qup, a, z, n, frcu, fu);
}

bool TODBList::SaveCursor(std::int32_t h, const void* ke, std::int32_t z, void* bo, std::int32_t zb,
                          std::int32_t& ren, std::int32_t& err, CUTYS cut) {
  TCursor* c = Cur(h, err);
  if (!c) return false;
  // A cursor without a structure counts as size 0 and so accepts only an empty record. The sizes
  // are compared before a connection is sought, so a mismatch sends nothing.
  const std::int32_t size = c->Ffis ? c->Ffis->siz : 0;
  if (zb != size) {
    err = kErrDbRecSize;
    Fserv.OutProt("Warning * TODBList.SaveCursor. Размер записи курсора: "_w + std::to_string(size) +
                  ", Размер сохраняемой записи: "_w + std::to_string(zb));
    return false;
  }
  if (!c->IsOpenData()) return false;
  TRsvObj* conn = CurConn(c, "TODBList.RemSaveCursor", err);
  return conn && conn->RemoteSaveCursor(err, c->FhndRem, ke, z, bo, zb, cut, ren);
}

std::int32_t TODBList::PosKeyCursor(std::int32_t h, std::int64_t key, std::int32_t& err) {
  TCursor* c = Cur(h, err);
  if (!c || !c->IsOpenData()) return -1;
  TRsvObj* conn = CurConn(c, "TODBList.RemPosKeyCursor", err);
  return conn ? conn->RemotePosKeyCursor(err, c->FhndRem, key) : -1;
}

bool TODBList::SearchOrderCursor(std::int32_t h, std::string_view text, CSEACURORD scm, std::int32_t& n,
                                 std::int32_t& err) {
  TCursor* c = Cur(h, err);
  if (!c || !c->IsOpenData()) return false;
  TRsvObj* conn = CurConn(c, "TODBList.RemSearchOrderCursor", err);
  return conn && conn->RemoteSearchOrderCursor(err, c->FhndRem, text, scm, n);
}

bool TODBList::ReadKyBlobCursor(std::int32_t h, std::string_view field, std::int32_t& err, void*& a, std::int32_t& z,
                                std::int64_t key) {
  // Cleared before the look-up, so that after an early failure the caller finds null and 0 rather
  // than old values. A block that does come back is the caller's to free.
  a = nullptr;
  z = 0;
  TCursor* c = Cur(h, err);
  if (!c || !c->IsOpenData()) return false;
  TRsvObj* conn = CurConn(c, "TODBList.RemReadKyBlobCursor", err);
  return conn && conn->RemoteReadKyBlobCursor(c->FhndRem, err, key, field, a, z);
}

bool TODBList::UpdateKyBlobCursor(std::int32_t h, std::string_view field, std::int32_t& err, std::int32_t z,
                                  const void* data, std::int64_t key) {
  TCursor* c = Cur(h, err);
  if (!c || !c->IsOpenData()) return false;
  TRsvObj* conn = CurConn(c, "TODBList.RemUpdateKyBlobCursor", err);
  return conn && conn->RemoteUpdateKyBlobCursor(c->FhndRem, err, key, field, data, z);
}

std::string TODBList::ReadKyStringCursor(std::int32_t h, std::string_view field, std::int32_t& err,
                                         std::int64_t key) {
  void* a = nullptr;
  std::int32_t z = 0;
  std::string text;
  if (ReadKyBlobCursor(h, field, err, a, z, key) && a) text.assign(static_cast<const char*>(a), static_cast<std::size_t>(z));
  // Freed whether or not the read succeeded, and with the size it came with, which CountedFree is
  // given for its count.
  if (a) CountedFree(MemRsv, a, static_cast<std::size_t>(z));
  return text;
}

bool TODBList::ReadKyBlobTable(std::int32_t& err, void*& a, std::int32_t& z) {
  err = -1;
  a = nullptr;
  z = 0;
  Fserv.OutProt("Error * TODBList.ReadKyBlobTable. Метод не реализован"_w);
  return false;
}

// ---- SQL and transactions

TTransaction* TODBList::Tra(EODB* db, std::int64_t id, std::int32_t hw, std::int32_t none, std::int32_t& err) {
  // A nonzero id names the transaction; 0 takes the current one of hw. One marked rolled back
  // yields null with its own code, so the callers need a single test.
  TTransaction* t = id != 0 ? db->tra->GTransa(id) : db->tra->CurTra(hw);
  if (!t) err = none;
  else if (t->FRbk) err = kErrDbRolledBack, t = nullptr;
  return t;
}

// They are marked rolled back, so that their statements answer 153 without a
// request until each is ended; the server forgets each at its rollback.
void TODBList::MarkLost(EODB* db, EUSR* u, std::int32_t err) {
  if (EndedLost(err)) db->tra->LostForUsr(u);
}

bool TODBList::ExecuteSQL(std::int32_t h, std::string_view text, std::int32_t& raf, std::int64_t id,
                          std::int32_t& err, std::int32_t hw) {
  // Cleared first, so every return before the request leaves 0 here.
  raf = 0;
  EUSR* u = nullptr;
  EODB* db = GetODBErr(h, u, "ExecuteSQL", err);
  if (!db) return false;
  try {
    TTransaction* t = Tra(db, id, hw, kErrDbNoTransaction, err);
    if (!t) return false;
    TRsvObj* conn = Fserv.GetRsv(db, "TODBList.RemExecuteSQL", err);
    if (!conn) return false;
    const bool ok = conn->RemoteExecuteSQL(u->rhnd, err, text, hw, t->Frid, raf);
    MarkLost(db, u, err);
    return ok;
  } catch (...) {
    // The text may carry a password (user statements): it is not written.
    Fserv.OutProt("EXCEPTION in TODBList.ExecuteSQL\r\n"_w);
    throw;
  }
}

// The transaction routines hold the table lock (the transaction list's) only
// while they look up or change the list, never while they talk to the server:
// a broken link makes a request wait for the read loop, which takes that lock
// to mark the sources. A transaction is used by the thread that began it.

std::int64_t TODBList::LastInsertKey(std::int32_t h, std::int32_t hw, std::int64_t id, std::int32_t& err) {
  EUSR* u = nullptr;
  EODB* db = GetODBErr(h, u, "LastInsertKey", err);
  if (!db) return -1;
  std::int64_t rid = 0;
  {
    // Frid is copied while the lock is held, and the entry is not touched once it is released.
    CSLock lk(Fserv.FLCot->TableLock());
    TTransaction* t = Tra(db, id, hw, kErrDbNoTransaction, err);
    if (!t) return -1;
    id = t->Fid;
    rid = t->Frid;
  }
  TRsvObj* conn = Fserv.GetRsv(db, "TODBList.RemLastInsertKey", err);
  if (!conn) return -1;
  const std::int64_t k = conn->RemoteLastInsertKey(u->rhnd, hw, err, rid);
  MarkLost(db, u, err);
  return err ? -1 : k;
}

std::int64_t TODBList::BeginTransaction(std::int32_t h, bool yA, std::int32_t& err, std::int32_t hw) {
  EUSR* u = nullptr;
  EODB* db = GetODBErr(h, u, "BeginTransactionEx", err);
  if (!db) return 0;
  {
    CSLock lk(Fserv.FLCot->TableLock());
    // Without yA a current transaction of hw is joined: it gets one more use and no request goes
    // out. CommitTransaction takes uses back through UnUseTra.
    if (TTransaction* cur = db->tra->CurTra(hw); !yA && cur) return cur->UseTra();
  }
  TRsvObj* conn = Fserv.GetRsv(db, "TODBList.RemBeginTransaction", err);
  if (!conn) return 0;
  const std::int64_t rid = conn->RemoteBeginTransaction(u->rhnd, yA, hw, err);
  if (rid == 0) return 0;
  CSLock lk(Fserv.FLCot->TableLock());
  // Registered only after the server gave a number. The current transaction is looked up again
  // under the lock and becomes the outer one of the new entry, or null when hw has none.
  return db->oda->AddTransaction(u, hw, db->tra->CurTra(hw), rid)->Fid;
}

bool TODBList::CommitTransaction(std::int32_t h, std::int32_t hw, std::int32_t& err, std::int64_t id) {
  EUSR* u = nullptr;
  EODB* db = GetODBErr(h, u, "CommitTransaction", err);
  if (!db) return false;
  std::int64_t rid = 0;
  {
    CSLock lk(Fserv.FLCot->TableLock());
    // Looked up directly and not through Tra, which would refuse a transaction marked rolled back;
    // such a one still has to be ended.
    TTransaction* t = id != 0 ? db->tra->GTransa(id) : db->tra->CurTra(hw);
    if (!t) return err = kErrDbNoTraId, false;
    // Uses remain, so nothing is sent and the transaction goes on. The result is false, but err is
    // still 0, which sets this apart from a failure.
    if (!t->UnUseTra()) return false;
    // The caller may have passed 0, and DelTra below needs the real number.
    id = t->Fid;
    rid = t->Frid;
  }
  TRsvObj* conn = Fserv.GetRsv(db, "TODBList.RemCommitTransaction", err);
  if (!conn) return false;
  const bool ok = conn->RemoteCommitTransaction(u->rhnd, rid, hw, err);
  MarkLost(db, u, err);
  // A commit answered 153 or 39 found the transaction lost and ended it on the server.
  if (ok || EndedLost(err)) db->tra->DelTra(id);
  return ok;
}

// Ends the transaction for the client whatever the server answers, even when no connection can be
// had: the entry is removed in each case once it was found. start receives its beginning before
// anything is sent.
void TODBList::RollbackTransaction(std::int32_t h, std::int32_t hw, std::int32_t& err, BZDATIM& start,
                                   std::int64_t id) {
  EUSR* u = nullptr;
  EODB* db = GetODBErr(h, u, "RollbackTransaction", err);
  if (!db) return;
  std::int64_t rid = 0;
  {
    CSLock lk(Fserv.FLCot->TableLock());
    TTransaction* t = id != 0 ? db->tra->GTransa(id) : db->tra->CurTra(hw);
    if (!t) return void(err = kErrDbNoTraId);
    start = t->Fstm;
    // Drops all uses at once, so a single rollback ends a transaction that was joined several
    // times.
    t->ClearUseTra();
    id = t->Fid;
    rid = t->Frid;
  }
  if (TRsvObj* conn = Fserv.GetRsv(db, "TODBList.RemRollbackTransaction", err))
    conn->RemotRollbackTransaction(u->rhnd, rid, hw, err);
  db->tra->DelTra(id);
}

bool TODBList::SetTransaction(std::int32_t h, BARTRA APL, std::int64_t id, std::int32_t& err, std::int32_t hw,
                              BARTRA DPL) {
  EUSR* u = nullptr;
  EODB* db = GetODBErr(h, u, "SetTransaction", err);
  if (!db) return false;
  std::int64_t rid = 0;
  {
    CSLock lk(Fserv.FLCot->TableLock());
    TTransaction* t = id != 0 ? db->tra->GTransa(id) : db->tra->CurTra(hw);
    // With id 0 and no current transaction for hw there is nothing to set, and the call ends
    // before a connection is sought.
    if (!t) return err = kErrDbNoTraId, false;
    rid = t->Frid;
  }
  TRsvObj* conn = Fserv.GetRsv(db, "TODBList.RemSetTransaction", err);
  return conn && conn->RemoteSetTransaction(u->rhnd, rid, APL, DPL, hw, err);
}
