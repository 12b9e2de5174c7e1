// The databases of the access service: one entry per connection a client
// opened, each with a database object that owns the connection's users,
// cursors, temporary tables and transactions.
//
// Every database or cursor request of the service is resolved here: user
// handle -> user entry and database entry -> the calling thread's connection
// to the server -> the wire request. A user handle used on a thread other than
// the one that connected it is served through a clone connection made for that
// thread with the same user and password (yNU 1, hp the original's server
// handle), and reused afterwards.
//   int32_t h = dbs.ConnToDB("SUPPLY", "TURVSQL", "127.0.0.1:7000", nepTcpIP, "IVANOV", psw, false, 0, u, kod, err);
//   int32_t c = dbs.OpenCursor(h, err, nullptr, &fisa, 0, "select ...", "?");
//   dbs.FetchCursor(c, rec, fisa.siz, err, fetRel, 1);
//   dbs.DisConnDB(h, srv, err);
//
// Codes of the unit: 1 no connection to the server, 100 the local attach met a
// remote database, 104 no open database for the user handle, 111 no structure
// for the table's procedure, 126 cursor handle not open, 127 cursor not
// registered, 131 record size differs from the cursor's, 151 no transaction,
// 153 transaction marked rolled back (39 when the server's disk was full), 230 database entry not made, 263 no
// transaction for the id. This list's lock guards the list alone (listlock.h):
// a database's end, its users and its cursors are done outside it.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "dbclient/cursors.h"
#include "dbclient/dbserv.h"
#include "dbclient/dsklist.h"
#include "dbclient/fislistx.h"
#include "dbclient/tables.h"
#include "dbclient/usrlist.h"
#include "foundation/heaps.h"
#include "foundation/qbject.h"

class TServTbl;
class TODBList;

inline constexpr std::int32_t kErrDbNoServer = 1;
inline constexpr std::int32_t kErrDbRemote = 100;
inline constexpr std::int32_t kErrDbNoUser = errRsvNoHandle;
// The server refused a sign-in's account: unknown user, wrong password.
inline constexpr std::int32_t kErrDbUnknownUser = 101, kErrDbWrongPassword = 102;
inline constexpr std::int32_t kErrDbNoStruct = 111;
inline constexpr std::int32_t kErrDbNoCursor = 126;
inline constexpr std::int32_t kErrDbCursorReg = 127;
inline constexpr std::int32_t kErrDbRecSize = 131;
inline constexpr std::int32_t kErrDbNoTransaction = 151;
inline constexpr std::int32_t kErrDbRolledBack = 153;
inline constexpr std::int32_t kErrDbDiskFull = 39;  // the server's disk was full: the transaction ended
inline constexpr std::int32_t kErrDbEntry = 230;
inline constexpr std::int32_t kErrDbRetry = 262;
inline constexpr std::int32_t kErrDbNoTraId = 263;
inline constexpr std::int32_t kReConnTries = 10;

// An open database of the service: its entry, users, cursors and catalogue.
class TODBObj : public TQbject {
 public:
  TODBObj(TServTbl& serv, TODBList& par, EODB* e);
  ~TODBObj() override;
  TODBObj(const TODBObj&) = delete;
  TODBObj& operator=(const TODBObj&) = delete;

  void OutProt(const std::string& s);
  FISA* GetFisa(BZInifType Inif);
  // Served by a server: a server or a computer name was given. This client
  // makes no other kind; a local entry only answers and logs.
  bool IsRemote() const { return !Fodbe->serna.empty() || !Fodbe->nen.empty(); }
  // Connects the user again on the repaired connection and reopens the cursors;
  // false for a local database. A user whose account the server refused is
  // left without a server handle (rhnd 0) until its sign-out.
  bool ReConn(std::int32_t& err, EUSR* usr);
  // A block of n bytes on the object's read heap (none for n <= 0), and its return.
  void HeapAlloc(void*& a, std::int32_t n);
  void HeapFree(void*& a, std::int32_t n);
  HHEAP HeapRdb() const { return FHeapRdb; }
  // A user of this database with the server's handle rh; the database's user
  // list keeps hp, the handle of the connection it was cloned from.
  EUSR* AddUser(std::string_view usr, std::string_view psw, std::int32_t rh, std::int32_t hp);
  // Removes the user from the database and from the service.
  void DelUser(EUSR* usr);
  // Rolls back and drops the user's transactions, closes its cursors and removes it.
  void DisConnUser(EUSR* usr);
  // Registers temporary table h as one of this database's.
  void AddOpenTable(std::int32_t h);
  // The next local transaction number.
  std::int64_t NextTraNum();
  // A local transaction nested in outer for window hw, standing for server transaction rid.
  TTransaction* AddTransaction(EUSR* usr, std::int32_t hw, TTransaction* outer, std::int64_t rid);
  std::int32_t Users() { return FLPus.Count(); }

  TServTbl& Fserv;
  TODBList& FPar;
  EODB* Fodbe;
  TPusList FLPus;
  TCuxList FLCux;
  TOpaList FLOpa;
  TTraList FLTra;
  THECSE Fscy;
  TNreList FNre;
  // The object's private heaps; blocks still on them go with the object.
  HHEAP FHeapEdb, FHeapAdb, FHeapRdb;

 private:
  InstanceCount count_;
};

// The access service's list of its open databases (EODB) with their users,
// found by user handle; the service (TServTbl) makes it when it starts.
class TODBList : public TQbject {
 public:
  explicit TODBList(TServTbl& serv) : Fserv(serv) {}
  ~TODBList() override { Clear(); }

  // The database entry of user handle h (a clone for a foreign thread); none
  // writes what there is. A sign-in left without a server handle is found
  // only for its sign-out (signOut).
  EODB* GetODB(std::int32_t h, EUSR*& usr, bool signOut = false);
  // GetODB; none gives err 104 and a line naming where.
  EODB* GetODBErr(std::int32_t h, EUSR*& usr, const char* where, std::int32_t& err, bool signOut = false);
  EODB* FindODBByRemote(TRsvObj* c, std::int32_t rhnd);
  std::int32_t ConnToDB(std::string_view Name, std::string_view serna, std::string_view nen, TPRONIP p,
                        std::string_view usr, std::string_view psw, bool yNU, std::int32_t hp, EUSR*& user,
                        std::int32_t& kod, std::int32_t& err);
  void DisConnDB(std::int32_t& h, ERSV*& srv, std::int32_t& err);
  // Closes the temporary tables of thread z's databases (before its connections end).
  void CloseThreadTables(std::uint32_t z);
  // Forgets thread z's users and their databases (cursors are not closed on the server).
  void EndThread(std::uint32_t z);
  void Clear();
  std::int32_t Count();

  std::int32_t OpenTableName(std::int32_t h, std::int32_t& err, BZInifType Inif, FISA* fis, std::int32_t hw,
                             std::string_view name);
  std::int32_t OpenCursor(std::int32_t h, std::int32_t& err, BZInifType Inif, FISA* fis, std::int32_t hw,
                          std::string_view sel, std::string_view view);
  void CloseCursor(std::int32_t& h, std::int32_t& err);
  std::int32_t ServerHndCursor(std::int32_t h);
  FISA* FisaCursor(std::int32_t h, std::int32_t& err);
  void FreeFisaCursor(FISA*& x);
  void RentgenCursor(std::int32_t h, std::int32_t& err);
  std::int32_t CountCursor(std::int32_t h, std::int32_t& err);
  bool ParamsCursor(std::int32_t h, std::string_view text, std::int32_t& err);
  // x: the receiver of z bytes, or none for the cursor's fetch buffer after its header.
  bool FetchCursor(std::int32_t h, void* x, std::int32_t z, std::int32_t& err, MFETCH m, std::int64_t n);
  bool FrameCursor(std::int32_t h, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup, void*& a,
                   std::int32_t& z, std::int32_t& n, FRACUC frcu, bool fu);
  bool SaveCursor(std::int32_t h, const void* ke, std::int32_t z, void* bo, std::int32_t zb, std::int32_t& ren,
                  std::int32_t& err, CUTYS cut);
  std::int32_t PosKeyCursor(std::int32_t h, std::int64_t key, std::int32_t& err);
  bool SearchOrderCursor(std::int32_t h, std::string_view text, CSEACURORD scm, std::int32_t& n, std::int32_t& err);
  // a: a new counted block (MemRsv) of z bytes for the caller, none for an empty blob.
  bool ReadKyBlobCursor(std::int32_t h, std::string_view field, std::int32_t& err, void*& a, std::int32_t& z,
                        std::int64_t key);
  bool UpdateKyBlobCursor(std::int32_t h, std::string_view field, std::int32_t& err, std::int32_t z, const void* data,
                          std::int64_t key);
  std::string ReadKyStringCursor(std::int32_t h, std::string_view field, std::int32_t& err, std::int64_t key);
  bool ReadKyBlobTable(std::int32_t& err, void*& a, std::int32_t& z);

  // id 0: the calling thread's current transaction for window hw.
  bool ExecuteSQL(std::int32_t h, std::string_view text, std::int32_t& raf, std::int64_t id, std::int32_t& err,
                  std::int32_t hw);
  std::int64_t LastInsertKey(std::int32_t h, std::int32_t hw, std::int64_t id, std::int32_t& err);
  std::int64_t BeginTransaction(std::int32_t h, bool yA, std::int32_t& err, std::int32_t hw);
  bool CommitTransaction(std::int32_t h, std::int32_t hw, std::int32_t& err, std::int64_t id);
  void RollbackTransaction(std::int32_t h, std::int32_t hw, std::int32_t& err, BZDATIM& start, std::int64_t id);
  bool SetTransaction(std::int32_t h, BARTRA APL, std::int64_t id, std::int32_t& err, std::int32_t hw, BARTRA DPL);

  TLookStat StatGetODB;

 private:
  // The databases of thread z's users, and the users (z has ended: nothing else frees them).
  std::vector<EODB*> ThreadDbs(std::uint32_t z, std::vector<EUSR*>& users);
  struct TCloneOf;
  // The calling thread's clone of user h; none when it failed or h signed out meanwhile.
  EUSR* Clone(std::int32_t h, const TCloneOf& of);
  // The line telling that user handle h is not there, with what is (under the user list's lock).
  std::string Missing(std::int32_t h);
  EODB* FindODB(std::string_view name);
  // The attach to a database of this process: there is none, so the answer is
  // 0, and a database already served by a server gives err 100.
  std::int32_t LocConnToDB(std::string_view Name, std::int32_t& err);
  EODB* AddODB(std::string_view Name, std::string_view serna, std::string_view nen, TPRONIP p);
  void DelODB(EODB* e);
  // Frees the entry with its database object; its users, if any are left, lose it.
  void Free(EODB* e);
  std::int32_t RemConnToDB(std::string_view Name, std::string_view serna, std::string_view nen, TPRONIP p,
                           std::string_view usr, std::string_view psw, bool yNU, std::int32_t hp, EUSR*& user,
                           std::int32_t& kod, std::int32_t& err);
  // The open cursor of local handle h; none: err 126.
  TCursor* Cur(std::int32_t h, std::int32_t& err);
  // The calling thread's connection for cursor c (user 104, server 1).
  TRsvObj* CurConn(TCursor* c, const char* where, std::int32_t& err);
  // The transaction of id, or the current one for hw; none: err (151 or 263).
  TTransaction* Tra(EODB* db, std::int64_t id, std::int32_t hw, std::int32_t none, std::int32_t& err);
  // After a reply about a transaction of user u: a 153 says SQLite ended the
  // transaction on its own, a 39 that a full disk ended it, and with it every
  // transaction of u's server handle.
  static bool EndedLost(std::int32_t err) { return err == kErrDbRolledBack || err == kErrDbDiskFull; }
  static void MarkLost(EODB* db, EUSR* u, std::int32_t err);

  TServTbl& Fserv;
  TListLock FLock{TLockRank::Databases};
  std::list<EODB*> FList;
};
