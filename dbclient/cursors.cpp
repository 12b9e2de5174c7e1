// Cursors of the database access service: lists, frames and reopening.
#include "dbclient/cursors.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "dbclient/rsvobj.h"
#include "foundation/cp1251.h"
#include "foundation/lebytes.h"

// Keeps the local side of cursors opened on a remote server: a service list that owns them,
// database lists that only point at them, and each cursor's cached block of rows. A cursor enters
// through AddCur into both lists, gets its rows through FrameRequest, which runs TCursor::Frame
// before and after the server call, and leaves through DelCur. ReCopx gives cursors new remote
// handles while their local handles stay the same. Where both list locks are held, the service
// list's lock is taken first.
MEMSTAT MemCur;

namespace {

MEMSTAT CursorKind;

std::string Hex(const void* p) {
  char b[24];
  std::snprintf(b, sizeof b, "%08llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
  return b;
}

}  // namespace

// ---- TCursor

TCursor::TCursor(TDbcServ& serv, TCurList* par, std::int32_t hnd, std::string_view view, std::string_view sel,
                 std::int32_t remote, std::int32_t uhnd, FISA* fis, std::int32_t hw)
    : FServ(serv), FPar(par), FName(view), Fhnd(hnd), FhndRem(remote), Fhbd(uhnd), FSelText(sel), FHwnd(hw),
      Ffis(fis), count_(CursorKind) {
  if (EUSR* u = serv.UsrOfUhnd(uhnd)) {
    FCux = u;
    Fhod = u->basd;
  }
}

// Each buffer goes back to the counter it was charged to: FFsa is allocated under MemRsv in
// FrameRequest, the other two under MemCur.
TCursor::~TCursor() {
  if (FFsa) CountedFree(MemRsv, FFsa, static_cast<std::size_t>(FFza));
  FreeFrame();
  if (FKac) CountedFree(MemCur, FKac, static_cast<std::size_t>(FKacSize));
}

// Allocated on first use and kept until the destructor; the size is stored because CountedFree
// needs it again. Without Ffis the buffer holds the header alone.
unsigned char* TCursor::GetKac() {
  if (!FKac) {
    FKacSize = static_cast<std::int32_t>(kRsvHdrSize) + (Ffis ? Ffis->siz : 0);
    FKac = static_cast<unsigned char*>(CountedAlloc(MemCur, static_cast<std::size_t>(FKacSize)));
  }
  return FKac;
}

// The zeroed FFrp makes RowAt refuse requests until a new frame is set up, and the null pointer
// makes a second call harmless.
void TCursor::FreeFrame() {
  if (FFrm) CountedFree(MemCur, FFrm, static_cast<std::size_t>(FFrz));
  FFrm = nullptr;
  FFrz = FFqu = FFrp = 0;
}

void TCursor::SetRows(std::int32_t qur, std::int32_t qup) {
  FFqu = qur;
  FFrp = qup;
  if (FFqu < 1) FServ.OutProt("Warning * Frame. FFqu=" + std::to_string(FFqu) + " (FFqu<1)");
}

// Rows count from 1 and are served only from a frame made with qup = 1. With 10 rows, FFdz = 100
// and FFkz = 8, data row 3 lies at 16 + 2 * 100 = 216 and kern row 3 at 1016 + 2 * 8 = 1032.
bool TCursor::RowAt(FCUROL frmc, std::int32_t n, void*& a, std::int32_t& z, std::int32_t& err) {
  a = nullptr;
  z = 0;
  if (FFrp != 1) return err = kErrFrameQup, false;
  if (n < 1 || n > FFqu || !FFrm) return err = kErrFrameRow, false;
  const bool data = frmc == frmcData;
  z = data ? FFdz : FFkz;
  a = FFrm + (data ? FODataOne : FOKernOne) + static_cast<std::ptrdiff_t>(n - 1) * z;
  return true;
}

// Phase 1 runs before the server is asked, phase 2 after it has answered with zr and zk. In phase
// 2 of frmcInit z is the announced block size; for the reading requests z is a result.
bool TCursor::Frame(int phase, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup, void*& a,
                    std::int32_t& z, std::int32_t n, std::int32_t zr, std::int32_t zk) {
  err = 0;
  try {
    switch (frmc) {
      case frmcInit:
        if (phase == 1) {
          if (FFrm) FreeFrame();
          else SetRows(qur, qup);
          return true;
        }
        if (FFrm) return true;
        // Phase 1 may have freed a frame and zeroed the counts, so they are set again before the
        // size check. Ten rows with zr = 100 and zk = 8 need 16 + 10 * 108 = 1096 bytes: z = 1096
        // passes, 1095 fails. The 64-bit product keeps large sizes from wrapping past the limit.
        SetRows(qur, qup);
        // The server's sizes must describe rows of this cursor inside the block it announced.
        if (!Ffis || zr != Ffis->siz || zk < 0 || z < 16 || z > kRsvMaxReply ||
            16 + static_cast<std::int64_t>(std::max(FFqu, 0)) * (static_cast<std::int64_t>(zr) + zk) > z) {
          FServ.OutProt("Warning * Frame. size=" + std::to_string(z) + ", zr=" + std::to_string(zr) +
                        ", zk=" + std::to_string(zk) + ", FFqu=" + std::to_string(FFqu));
          FFqu = FFrp = 0;
          return err = kErrFrameSize, false;
        }
        FFdz = zr;
        FFkz = zk;
        FFrz = z;
        FFrm = static_cast<unsigned char*>(CountedAlloc(MemCur, static_cast<std::size_t>(z)));
        std::memset(FFrm, 0, static_cast<std::size_t>(z));
        PutI32(FFrm + 8, FFkz);
        // The block is a 16-byte header, the data rows, then the kern rows. With 10 rows of 100
        // and 8 bytes the offsets are 16, 1016 and 1096.
        FODataOne = 16;
        FOKernOne = FODataOne + FFqu * FFdz;
        FOKeysOne = FOKernOne + FFqu * FFkz;
        return true;
      case frmcDone:
        // Freed only after the server call succeeded; if that call fails, the frame stays usable.
        if (phase == 2) FreeFrame();
        return true;
      case frmcData:
      case frmcKern: return phase != 1 || RowAt(frmc, n, a, z, err);
      case frmcHead:
        if (phase == 1) a = FFrm, z = 16;
        return true;
      case frmcFrdd:
        if (phase != 1) return true;
        if (FFrp != 1) return a = nullptr, z = 0, err = kErrFrameQup, false;
        a = FFrm;
        z = FFrz;
        return true;
      default: return true;
    }
  } catch (...) {
    FServ.OutProt("EXCEPTION in TCursor.Frame. frmc=" + std::to_string(frmc));
    throw;
  }
}

// Gives the cursor a new remote handle, then restores its parameters and its frame. Only a missing
// connection or a failed open returns false; later failures are logged and the cursor still counts
// as reopened.
bool TCursor::ReCox(std::int32_t& err, EODB* db, EUSR* usr) {
  err = 0;
  TRsvObj* conn = FServ.GetRsv(db, "TCursor.ReCox", err);
  if (!conn) return false;
  // A cursor not reopened keeps its old handle: its next request finds the
  // link broken again and the repair that follows reopens it.
  const std::int32_t remote = conn->RemoteOpenCursor(usr->rhnd, db->Name.view(), err, FName, FSelText, FHwnd, Ffis);
  if (remote == 0) {
    FServ.OutProt("Warning * TCursor.ReCox. Курсор ["_w + FName + "] переоткрыть не удалось"_w);
    return false;
  }
  // Must come before the steps below, which reach the server through FhndRem.
  FhndRem = remote;
  // The new server cursor knows nothing of the old one's parameters; the
  // text itself is never logged (it may carry a sign-in).
  if (std::int32_t e = 0; !FParams.empty() && !conn->RemoteParamsCursor(e, FhndRem, FParams))
    FServ.OutProt("Warning * TCursor.ReCox. Параметры курсора ["_w + FName + "] не восстановлены, err="_w +
                  std::to_string(e));
  FServ.MessageRegenViewCurs(Fhnd, csmReConn, 0);
  FServ.OutProt("Info * TCursor.ReCox. Переоткрыт курсор ["_w + FName + "], новый Handle="_w +
                std::to_string(FhndRem.load()));
  if (FFrm) {
    // Reads the fields at each call, so the same lambda describes the old frame first and the new
    // one later.
    auto sizes = [this] {
      return std::to_string(FFrz) + ", FFqu=" + std::to_string(FFqu) + ", FFrm=" + Hex(FFrm);
    };
    FServ.OutProt("Info * TCursor.ReCox.   Был фрейм курсора, size="_w + sizes());
    // Saved first because FreeFrame zeroes FFqu. The old frame has to go, or FrameRequest would
    // see the same row count and return without asking the server.
    const std::int32_t rows = FFqu;
    FreeFrame();
    void* a = nullptr;
    std::int32_t z = 0, n = 0, e = 0;
    if (!FServ.FrameCursor(Fhnd, e, frmcInit, rows, 1, a, z, n, frcuNIL, false)) {
      FServ.OutProt("Warning * TCursor.ReCox. Frame курсора ["_w + FName + "] пересоздать не удалось, err="_w +
                    std::to_string(e));
    } else {
      FServ.OutProt("Info * TCursor.ReCox. Новый фрейм курсора, size="_w + sizes());
      n = 1;
      if (!FServ.FrameCursor(Fhnd, e, frmcFill, rows, 1, a, z, n, frcuNIL, false))
        FServ.OutProt("Warning * TCursor.ReCox. Не наполнить Frame курсора ["_w + FName + "], err="_w +
                      std::to_string(e));
    }
  }
  return true;
}

// ---- TCuxList

void TCuxList::AddCux(TCursor* c) {
  std::lock_guard<TListLock> lk(FLock);
  FList.push_back(c);
  c->FOwn = this;
}

void TCuxList::DelCux(TCursor* c) {
  std::lock_guard<TListLock> lk(FLock);
  // Only the pointer is removed; the service list still owns the cursor.
  std::erase(FList, c);
  c->FOwn = nullptr;
}

void TCuxList::Clear() {
  std::lock_guard<TListLock> lk(FLock);
  // What is left outlives its database and its user.
  for (TCursor* c : FList) {
    // With FOwn cleared, a later DelCur does not reach into this list.
    c->FOwn = nullptr;
    c->FCux = nullptr;
  }
  FList.clear();
}

std::int32_t TCuxList::Count() {
  std::lock_guard<TListLock> lk(FLock);
  return static_cast<std::int32_t>(FList.size());
}

// The reopenings talk to the server after the list's lock is let go: a
// request's check looks cursors up in the service's list, whose lock comes
// before this one. Each cursor holds its closing mark meanwhile, so that no
// close frees it; one whose close is under way is left to that close.
bool TCuxList::ReCopx(std::int32_t& err, EODB* db, EUSR* usr) {
  std::vector<TCursor*> due;
  {
    std::lock_guard<TListLock> lk(FLock);
    for (TCursor* c : FList)
      if (c->TakeCloseMark()) due.push_back(c);
  }
  err = 0;
  bool all = true;
  for (TCursor* c : due) {
    std::int32_t e = 0;
    // ReCox stands on the left of && so that one failure does not stop the remaining cursors from
    // being reopened.
    all = c->ReCox(e, db, usr) && all;
    err = e;
    c->DropCloseMark();
  }
  return all;
}

// The closes go by handle after the list's lock is let go: a close may wait for
// a read loop, and another thread may close one of them meanwhile.
void TCuxList::CloseForUsr(EUSR* usr) {
  // Copies, because the cursor may be gone by the time its line is logged.
  struct Due {
    std::int32_t h, remote;
    std::string name;
  };
  std::vector<Due> due;
  {
    std::lock_guard<TListLock> lk(FLock);
    for (TCursor* c : FList)
      if (c->FCux == usr) due.push_back({c->Fhnd, c->FhndRem, c->FName});
  }
  for (Due& d : due) {
    std::int32_t h = d.h, err = 0;
    FServ.CloseCursor(h, err);
    FServ.OutProt("Warning * TCuxList.CloseForUsr. Закрыт ["_w + d.name + "], Handle=" + std::to_string(d.h) +
                  ", Handle remote=" + std::to_string(d.remote) + ", err=" + std::to_string(err));
  }
}

// With forget set nothing is closed and the cursors are only detached. Otherwise each is closed by
// handle, and on error 104 one still in the service list is deleted locally.
void TCuxList::CloseAllCux(TCurList& curs, bool forget) {
  std::vector<std::int32_t> handles;
  {
    std::lock_guard<TListLock> lk(FLock);
    if (!forget)
      for (TCursor* c : FList) handles.push_back(c->Fhnd);
  }
  for (std::int32_t h : handles) {
    std::int32_t err = 0, local = h;
    FServ.CloseCursor(h, err);
    if (err == 104)
      if (TCursor* c = curs.FindCur(local)) curs.DelCur(c);
  }
  // Cursors still left stay in the service list, without a database list or user.
  curs.Disown(*this);
}

// ---- TCurList

TCurList::~TCurList() {
  std::lock_guard<TListLock> lk(FLock);
  FreedAny();
  for (TCursor* c : FList) delete c;
}

// The cursor joins both lists before IsOpenData is checked, so DelCur can undo everything in one
// place. Returns null when that check fails; otherwise the list keeps ownership of the returned
// cursor.
TCursor* TCurList::AddCur(EODB* db, std::string_view view, std::string_view sel, std::int32_t remote,
                          std::int32_t uhnd, FISA* fis, std::int32_t hw) {
  const std::int32_t tag = ++FCTag;
  auto* c = new TCursor(Fserv, this, tag, view, sel, remote, uhnd, fis, hw);
  {
    std::lock_guard<TListLock> lk(FLock);
    FList.push_back(c);
    FQmax = std::max(FQmax, static_cast<std::int32_t>(FList.size()));
  }
  if (db && db->cux) db->cux->AddCux(c);
  if (!c->IsOpenData()) {
    DelCur(c);
    Fserv.OutProt("Warning * TCurList.AddCur. ~IsOpenData");
    return nullptr;
  }
  return c;
}

// Sets the caller's pointer to null; a null pointer is ignored. The cursor leaves its database
// list before the delete, or that list would keep a dangling pointer.
void TCurList::DelCur(TCursor*& c) {
  if (!c) return;
  std::lock_guard<TListLock> lk(FLock);
  if (TCuxList* own = c->FOwn) own->DelCux(c);
  FList.remove(c);
  FreedAny();
  delete c;
  c = nullptr;
}

void TCurList::Disown(TCuxList& l) {
  // Held around Clear so that no DelCur on another thread is between reading FOwn and using it.
  std::lock_guard<TListLock> lk(FLock);
  l.Clear();
}

// Returns the first cursor with this handle that mine accepts; an empty mine accepts any. Several
// callers already hold FLock, so the lock must allow the same thread to take it again.
TCursor* TCurList::Find(TLookStat& st, bool remote, std::int32_t h,
                        const std::function<bool(const TCursor&)>& mine) {
  StatScope s(st);
  std::lock_guard<TListLock> lk(FLock);
  for (TCursor* c : FList)
    if ((remote ? c->FhndRem.load() : c->Fhnd) == h && (!mine || mine(*c))) return c;
  return nullptr;
}

TCursor* TCurList::FindCur(std::int32_t h) {
  // One remembered hit per thread, shared by all lists, hence the list pointer in the key. Looking
  // up the same handle twice skips the lock and the search while FFreed is unchanged.
  thread_local struct {
    const TCurList* list = nullptr;
    std::int32_t h = 0;
    std::uint64_t freed = 0;
    TCursor* c = nullptr;
  } last;
  // Read before the search: if a cursor is freed meanwhile, the stored count is already old and
  // the next call searches again.
  const std::uint64_t freed = FFreed.load(std::memory_order_acquire);
  if (last.list == this && last.h == h && last.freed == freed) return last.c;
  TCursor* c = Find(StatFind, false, h);
  // Misses are not remembered, since AddCur may add cursors without FFreed showing it.
  if (c) last = {this, h, freed, c};
  return c;
}

// Finding and marking happen under one lock, so DelCur cannot free the cursor in between. Null
// means an unknown handle or a mark already taken; on success the caller holds the mark.
TCursor* TCurList::FindCurLock(std::int32_t h) {
  std::lock_guard<TListLock> lk(FLock);
  TCursor* c = Find(StatFindLock, false, h);
  return c && c->TakeCloseMark() ? c : nullptr;
}

// Maps a remote handle to the local one, or 0 when none matches. The handle is read under the
// lock, while the cursor cannot be deleted.
std::int32_t TCurList::GRCursor(std::int32_t remote, const std::function<bool(const TCursor&)>& mine) {
  std::lock_guard<TListLock> lk(FLock);
  const TCursor* c = Find(StatRemote, true, remote, mine);
  return c ? c->Fhnd : 0;
}

std::int32_t TCurList::RemoteOf(std::int32_t h) {
  std::lock_guard<TListLock> lk(FLock);
  const TCursor* c = Find(StatFind, false, h);
  return c ? c->FhndRem.load() : 0;
}

std::int32_t TCurList::Count() {
  std::lock_guard<TListLock> lk(FLock);
  return static_cast<std::int32_t>(FList.size());
}

// Without database lists the server closes are skipped and the cursors are just deleted.
void TCurList::CloseAllCurs(bool dbListExists) {
  std::vector<std::int32_t> handles;
  {
    std::lock_guard<TListLock> lk(FLock);
    for (TCursor* c : FList) handles.push_back(c->Fhnd);
  }
  // Each close takes a database list's lock: never under this list's lock.
  if (dbListExists)
    for (std::int32_t h : handles) {
      std::int32_t err = 0;
      Fserv.CloseCursor(h, err);
    }
  // What is left did not close: it leaves its database's list before it goes.
  std::lock_guard<TListLock> lk(FLock);
  FreedAny();
  for (TCursor* c : FList) {
    if (TCuxList* own = c->FOwn) own->DelCux(c);
    delete c;
  }
  FList.clear();
}

// ---- the service's frame routine

bool FrameRequest(TCursor& c, TRsvObj* conn, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup,
                  void*& a, std::int32_t& z, std::int32_t& n, FRACUC frcu, bool fu) {
  // Reads are answered from the local frame and frmcFrRC overwrites it locally; the other
  // requests, frmcFrRs included, go on to the server between the two phases of Frame.
  err = 0;
  switch (frmc) {
    case frmcData:
    case frmcKern:
    case frmcHead:
    case frmcFrdd: return c.Frame(1, err, frmc, qur, qup, a, z, n, 0, 0);
    case frmcFrRs:
      // The first request fixes the size of FFsa for the cursor's life: after z = 64, a request
      // with z = 80 is refused.
      if (!c.FFsa && z > 0) {
        c.FFza = z;
        c.FFsa = CountedAlloc(MemRsv, static_cast<std::size_t>(z));
      }
      if (z != c.FFza || !a) {
        c.FServ.OutProt("Warning * FrameCursor. Затребованный "_w + std::to_string(z) + " не равен имеющемуся "_w +
                        std::to_string(c.FFza));
        return false;
      }
      std::memcpy(c.FFsa, a, static_cast<std::size_t>(z));
      break;
    case frmcFrRC:
      // The exact size match keeps the copy inside the frame.
      if (z == c.FFrz && c.FFrm && a) {
        std::memcpy(c.FFrm, a, static_cast<std::size_t>(z));
        return true;
      }
      c.FServ.OutProt("Warning * FrameCursor. frmcFrRC. Затребованный "_w + std::to_string(z) +
                      " не равен имеющемуся "_w + std::to_string(c.FFrz));
      return false;
    default: break;
  }
  // An init with the same row count reuses the frame; another count goes on, and phase 1 frees the
  // old one.
  if (frmc == frmcInit && c.FFrm && qur == c.FFqu) return true;
  // A repair reopens the cursor with a new frame: let it happen before the frame is taken up.
  std::int32_t hc = c.FhndRem;
  // FhndRem is read again for the call below, since this check may have reopened the cursor under
  // a new handle.
  if (!conn || !conn->IsWrkServCursor(hc)) return err = errRsvNoServer, false;
  void* none = nullptr;
  std::int32_t size = 0, zr = 0, zk = 0;
  if (!c.Frame(1, err, frmc, qur, qup, none, size, n, 0, 0)) return false;
  // Taken after phase 1, which for frmcInit leaves no frame and so 0; the server call then
  // supplies the size that phase 2 allocates.
  size = c.FFrz;
  if (!conn->RemoteFrameCursor(err, c.FhndRem, frmc, qur, qup, c.FFrm, size, n, frcu, zr, zk, c.FFsa, c.FFza, fu))
    return false;
  if (!c.Frame(2, err, frmc, qur, qup, none, size, n, zr, zk)) return false;
  // The caller gets pointers into buffers the cursor still owns; a frame pointer is good only
  // until the next FreeFrame.
  if (frmc == frmcFram) {
    a = c.FFsa;
    z = c.FFza;
  } else {
    a = c.FFrm;
    z = c.FFrm ? size : 0;
  }
  return true;
}
