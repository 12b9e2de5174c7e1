// Users and transactions of the database access service.
//
// TUsrList holds one entry (EUSR) per database connection of the service; its
// user handle is what clients pass to every database routine. Each database
// keeps its connected users in a TPusList and its client transactions in a
// TTraList. A transaction records who began it, on which thread and for which
// window, how often it was begun again inside itself (FUse) and which
// transaction it is nested in, so that the current transaction of a thread is
// found and only the end of the outermost use reaches the server.
//   EUSR* u = users.AddUsr("ivanov", psw, nullptr, rhnd, db);
//   TTransaction* t = db->tra->AddTra(u, hw, db->tra->CurTra(hw), ++db->FTraC);
//   ... t->UnUseTra() ... db->tra->DelTra(t->Fid);
// The password of a user entry lives only in that entry and is wiped when the
// entry is freed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "dbclient/cursors.h"
#include "dbclient/dbserv.h"
#include "dbclient/listlock.h"
#include "foundation/dates.h"
#include "foundation/qbject.h"
#include "foundation/threads.h"
#include "foundation/uniquenums.h"

// The service's users: each one database connection.
class TUsrList : public TQbject {
 public:
  TUsrList(TDbcServ& serv, TUniqueNums& uniq) : Fserv(serv), FUniq(uniq) {}
  ~TUsrList() override;
  EUSR* AddUsr(std::string_view name, std::string_view password, void* usyr, std::int32_t remote, EODB* db);
  // Gives the unique number back, frees the entry and clears the variable.
  void DelUsr(EUSR*& e);
  // Unlinks and frees the entry (a warning when another thread made it).
  void FreUsrH(EUSR* e);
  EUSR* Find(std::int32_t uhnd);
  // A repair gave the user server handle rhnd: the old one is kept in xhnd for
  // requests begun with it. Under the list's lock, where other threads read them.
  void Renew(EUSR* e, std::int32_t rhnd);
  // The first entry for which f holds, under the list's lock.
  EUSR* FindIf(const std::function<bool(const EUSR&)>& f);
  // The entries now, in the order they were added.
  std::vector<EUSR*> Entries();
  std::int32_t Count();
  void Lock() { FLock.lock(); }
  void UnLock() { FLock.unlock(); }

 private:
  TDbcServ& Fserv;
  TUniqueNums& FUniq;
  std::int32_t FBTag = 0;
  TListLock FLock{TLockRank::Users};
  std::list<EUSR*> FList;
};

// The users connected to one database, each with the handle it gave when it
// connected; each open database's entry (TODBList) keeps one.
class TPusList : public TQbject {
 public:
  // A user entry as it is kept in the list, with the handle given when it connected.
  struct XEUSR {
    EUSR* xasd;
    std::int32_t hap;  // hp given when the user connected
  };
  void AddPus(EUSR* u, std::int32_t hap);
  void DelPus(EUSR* u);
  std::int32_t Count();

 private:
  THECSE FLock;
  std::vector<XEUSR> FList;
};

class TTraList;

// One transaction of a user, nested in its outer one.
class TTransaction : public TQbject {
 public:
  TTransaction(TTraList* list, TTransaction* outer, std::int32_t hw, EUSR* usr, std::int64_t id);
  ~TTransaction() override;
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;

  // One use more; the local id.
  std::int64_t UseTra() { ++FUse; return Fid; }
  // One use less (never below 0); true when no use is left.
  bool UnUseTra();
  void ClearUseTra() { FUse = 0; }

  std::int64_t Fid;
  std::int32_t Fhwt;
  std::uint32_t Ftid;
  std::int32_t Funq;
  std::int64_t Frid = 0;
  bool FWrk = true, FRbk = false, FRbx = false;
  std::int32_t FUse = 1;
  BARTRA FBar = SetBit(ataUpdateOnEnd);
  std::int64_t FKeyIns = -2;
  TTraList* FPal;
  EUSR* FPes;
  TTransaction* FNextTr = nullptr;
  TTransaction* FPrevTr = nullptr;
  BZDATIM Fstm = 0;

 private:
  InstanceCount count_;
};

// The transactions of one database.
class TTraList : public TQbject {
 public:
  // lock: the service's table lock, which this list takes for its work.
  TTraList(TDbcServ& serv, THECSE& lock) : FServ(serv), FLock(lock) {}
  ~TTraList() override;
  // id: the local number the database gives (TODBObj::NextTraNum).
  TTransaction* AddTra(EUSR* usr, std::int32_t hw, TTransaction* outer, std::int64_t id);
  void DelTra(std::int64_t id);
  // DelTra of its id; clears the variable; always false.
  bool FreeTra(TTransaction*& t);
  // The calling thread's current transaction for window hw (any window for 0).
  TTransaction* CurTra(std::int32_t hw);
  TTransaction* GTransa(std::int64_t id);
  // Drops the user's transactions, newest first, without telling the server.
  void RbkForUsr(EUSR* usr);
  // Marks the user's transactions rolled back: the server lost them all.
  void LostForUsr(EUSR* usr);
  std::int32_t Count();

  TDbcServ& FServ;
  TLookStat StatCur;

 private:
  THECSE& FLock;
  std::list<TTransaction*> FList;
};
