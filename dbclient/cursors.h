// Cursors of the database access service: the service's list, each database's
// list, and the cursor object with its record frame and its reopening.
//
// A TCursor remembers what is needed to open the same server cursor again
// after a repaired connection (database, user, view name, SELECT text,
// structure, window) and holds the client's frame block for it. Its local
// handle (1, 2, 3 ..., never reused) stays while the server's handle changes.
//   TCursor* c = curs.AddCur(db, "?", sel, remote, uhnd, &fisa, hw);   // after the server opened it
//   c->Frame(1, err, frmcData, 0, 0, a, z, row, 0, 0);                 // row access, no request
//   curs.FindCurLock(h) ... serv.CloseCursor(h, err);                  // the service's close
// FrameRequest is the service's frame routine over one cursor: the cursor's
// preparation, the server's request and the cursor's completion.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "dbclient/dbserv.h"
#include "dbclient/listlock.h"
#include "foundation/fisa.h"
#include "foundation/qbject.h"

class TRsvObj;

// Frame blocks and fetch buffers of cursors.
extern MEMSTAT MemCur;

// Call count and elapsed time of one kind of look-up.
struct TLookStat {
  std::atomic<std::int64_t> calls{0}, ns{0};
};

// Adds the time from its making to its end, and one call, to a look-up's figures.
class StatScope {
 public:
  explicit StatScope(TLookStat& st) : st_(st), t0_(std::chrono::steady_clock::now()) {}
  ~StatScope() {
    st_.calls.fetch_add(1, std::memory_order_relaxed);
    st_.ns.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0_).count(),
                     std::memory_order_relaxed);
  }

 private:
  TLookStat& st_;
  std::chrono::steady_clock::time_point t0_;
};

inline constexpr std::int32_t kErrFrameQup = 282;   // row access on a frame whose qup is not 1
inline constexpr std::int32_t kErrFrameRow = 283;   // row outside the frame
inline constexpr std::int32_t kErrFrameSize = 284;  // the server's frame sizes do not fit the cursor

class TCurList;
class TCuxList;

// An open cursor of the service: its handle, connection, structure, frame and statistics.
class TCursor : public TQbject {
 public:
  TCursor(TDbcServ& serv, TCurList* par, std::int32_t hnd, std::string_view view, std::string_view sel,
          std::int32_t remote, std::int32_t uhnd, FISA* fis, std::int32_t hw);
  ~TCursor() override;
  TCursor(const TCursor&) = delete;
  TCursor& operator=(const TCursor&) = delete;

  bool IsOpenData() const { return FhndRem != 0; }
  // The fetch buffer: record size + 110 bytes, kept for the cursor's life.
  unsigned char* GetKac();
  // The cursor's side of a frame command (phase 1 before, 2 after the server's
  // request). a/z: for row access the row's address and size; for frmcInit
  // phase 2, z is the block size and zr/zk the row sizes the server reported.
  bool Frame(int phase, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup, void*& a,
             std::int32_t& z, std::int32_t n, std::int32_t zr, std::int32_t zk);
  // Opens the cursor again on the repaired connection and recreates its frame.
  bool ReCox(std::int32_t& err, EODB* db, EUSR* usr);
  void FreeFrame();
  // Takes the closing mark; false when it was already taken.
  bool TakeCloseMark() { return !FDLck.exchange(true); }
  // Gives the mark back after a failed close, so that the cursor can be closed later.
  void DropCloseMark() { FDLck = false; }

  TDbcServ& FServ;
  TCurList* FPar;
  std::string FName;
  std::int32_t Fhnd;
  std::atomic<std::int32_t> FhndRem;
  std::int32_t Fhbd;
  EODB* Fhod = nullptr;
  std::atomic<bool> FDLck{false};
  std::string FSelText;
  // The last parameter text the server took; a reopened cursor gets it again.
  std::string FParams;
  std::int32_t FHwnd;
  FISA* Ffis;
  EUSR* FCux = nullptr;  // the user that serves it; none once its database let it go
  // The database's list that holds the cursor; none once that list let it go.
  // Set under that list's lock, and let go under the service list's as well.
  std::atomic<TCuxList*> FOwn{nullptr};
  unsigned char* FKac = nullptr;
  std::int32_t FKacSize = 0;
  std::uint32_t Fxid = 0;
  unsigned char* FFrm = nullptr;
  std::int32_t FFrz = 0;
  void* FFsa = nullptr;
  std::int32_t FFza = 0;
  std::int32_t FFrp = 0, FFqu = 0, FFdz = 0, FFkz = 0;
  std::int32_t FODataOne = 0, FOKernOne = 0, FOKeysOne = 0;

 private:
  void SetRows(std::int32_t qur, std::int32_t qup);
  bool RowAt(FCUROL frmc, std::int32_t n, void*& a, std::int32_t& z, std::int32_t& err);
  InstanceCount count_;
};

// One database's cursors (entries point at the service's nodes).
class TCuxList : public TQbject {
 public:
  TCuxList(TDbcServ& serv, EODB* db) : FServ(serv), FPar(db) {}
  void AddCux(TCursor* c);
  void DelCux(TCursor* c);
  // ReCox on every cursor not being closed; err ends as the last cursor's code;
  // true when all worked.
  bool ReCopx(std::int32_t& err, EODB* db, EUSR* usr);
  // Closes the cursors opened through usr; a failing close does not stop the walk.
  void CloseForUsr(EUSR* usr);
  // Closes every cursor of the database; forget: only empty the list.
  void CloseAllCux(TCurList& curs, bool forget);
  // Lets every cursor go without closing it, and they let go of their users
  // (TCurList::Disown).
  void Clear();
  std::int32_t Count();
  EODB* Database() const { return FPar; }

 private:
  TDbcServ& FServ;
  EODB* FPar;
  TListLock FLock{TLockRank::DbCursors};
  std::vector<TCursor*> FList;
};

// The access service's list of its open cursors (TCursor) by handle, which
// adds, finds and frees them; the service (TServTbl) makes it when it starts.
class TCurList : public TQbject {
 public:
  explicit TCurList(TDbcServ& serv) : Fserv(serv) { FreedAny(); }
  ~TCurList() override;

  TCursor* AddCur(EODB* db, std::string_view view, std::string_view sel, std::int32_t remote, std::int32_t uhnd,
                  FISA* fis, std::int32_t hw);
  // Removes the cursor from its database's list and destroys it.
  void DelCur(TCursor*& c);
  // l lets its cursors go (at its database's end): under this list's lock, so
  // that no cursor freed meanwhile reaches l afterwards.
  void Disown(TCuxList& l);
  // A scan asks for the same cursor row after row: the cursor this thread found
  // last answers without the list's lock as long as no cursor has been freed
  // and no list made since (a new list may take a freed one's address).
  TCursor* FindCur(std::int32_t h);
  // As FindCur, but none when the closing mark is already taken; takes it otherwise.
  TCursor* FindCurLock(std::int32_t h);
  // The local handle of the cursor with server handle remote that mine accepts
  // (0: none): two servers may hand out the same handle, so the caller says
  // whose cursor it looks for.
  std::int32_t GRCursor(std::int32_t remote, const std::function<bool(const TCursor&)>& mine = {});
  // The server handle now of the cursor with local handle h (0: none). Both
  // read the cursor under the list's lock, which a cursor is freed under.
  std::int32_t RemoteOf(std::int32_t h);
  // At the service's end: closes what is still open, outside the list's lock.
  void CloseAllCurs(bool dbListExists);
  std::int32_t Count();
  std::int32_t LastTag() const { return FCTag; }

  TLookStat StatFind, StatFindLock, StatRemote;

 private:
  TCursor* Find(TLookStat& st, bool remote, std::int32_t h, const std::function<bool(const TCursor&)>& mine = {});
  // Makes every thread's last-found cursor stale: before a cursor is freed, when a list is made.
  static void FreedAny() { FFreed.fetch_add(1, std::memory_order_release); }
  static inline std::atomic<std::uint64_t> FFreed{0};
  TDbcServ& Fserv;
  std::atomic<std::int32_t> FCTag{0};
  std::int32_t FQmax = 0;
  TListLock FLock{TLockRank::Cursors};
  std::list<TCursor*> FList;
};

// The service's frame routine for one open cursor on connection conn: row
// access is answered from the cursor's frame (conn may be none for it);
// frmcInit with an unchanged row count sends nothing; every other kind runs the
// cursor's phase 1, command 81 and phase 2. a and z receive the frame block
// (after frmcFram the saved block).
bool FrameRequest(TCursor& c, TRsvObj* conn, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup,
                  void*& a, std::int32_t& z, std::int32_t& n, FRACUC frcu, bool fu);
