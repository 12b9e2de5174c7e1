// Data handles and the list of open handles; see bdsk.h.
#include "localdata/bdsk.h"

#include <atomic>
#include <new>

#include "dbclient/fcums.h"
#include "foundation/cp1251.h"
#include "foundation/heaps.h"
#include "foundation/kobjects.h"
#include "foundation/logfile.h"
#include "foundation/qbject.h"
#include "localdata/recutil.h"

// Manages the memory behind data handles and passes changes on a server cursor to the open handles
// that use it. Each BDSK gets a JXDAT state record from InitJesBDSK, which the buffer functions
// and the list then work through, so it must exist before them and be freed after them. The list
// holds pointers to the handles themselves, so a handle must stay in place until Deb removes it.
// The Regen methods walk that list under one named lock and treat the calling thread's handles
// differently from those of other threads.
void DsopelToSopel(SOPEL& s, DSOPEL d) {
  static constexpr struct { DOPEL from; OPEL to; } kMap[] = {
      {doplNoErrMess, opelNoErrMess}, {doplLock, opelLock}, {doplNotAllFields, opelNotAllFields},
      {doplChiper, opelChiper}};
  for (const auto& m : kMap)
    if (InSet(d, m.from)) Include(s, m.to);
}

// ---- MESHE ---------------------------------------------------------------------

void FreeMESHE(JXDAT& jes) {
  MESHE* m = jes.shed;
  if (!m) return;
  delete[] m->orec;
  delete[] m->orfm;
  delete m->likr;
  delete m->liph;
  delete m->shef;
  delete m->kinl;
  delete m->SaySch;
  delete m;
  jes.shed = nullptr;
}

// ---- State records and buffers -------------------------------------------------

namespace {
std::atomic<std::int32_t> gJesCount{0}, gJesMax{0};

std::uint8_t* TakeBuf(std::uint32_t heap, std::int32_t n) {
  if (heap == kGeneralAlloc) return static_cast<std::uint8_t*>(CountedAlloc(MemGeneral, static_cast<std::size_t>(n)));
  return static_cast<std::uint8_t*>(KHeapAlloc(heap, n));
}

// The heap and size must be those the buffer was taken with, since they choose the allocator and
// the amount given back. A null pointer is accepted, and the pointer is cleared so that a repeated
// call does nothing.
void GiveBuf(std::uint32_t heap, std::uint8_t*& p, std::int32_t n) {
  if (!p) return;
  if (heap == kGeneralAlloc) {
    CountedFree(MemGeneral, p, static_cast<std::size_t>(n));
  } else {
    void* v = p;
    KHeapFree(heap, v);
  }
  p = nullptr;
}
}  // namespace

std::int32_t JesCount() { return gJesCount.load(); }
std::int32_t JesCountMax() { return gJesMax.load(); }

void InitJesBDSK(BDSK& dat) {
  void* block = nullptr;
  // An exception from the heap is turned into a null block, so both ways of failing end in the
  // same StopK. The code below uses the block unchecked and relies on StopK not returning.
  try {
    block = KHeapAlloc(HeapJes, sizeof(JXDAT));
  } catch (...) {
    block = nullptr;
  }
  if (!block)
    StopK("Выделение памяти закончилось неудачей.          \r\nПрограмма будет остановлена."_w, "InitJesBDSK",
          kExitNoMemory);
  JXDAT* j = new (block) JXDAT{};
  const std::int32_t now = ++gJesCount;
  // Raises the maximum without a lock. A failed exchange reloads max: with now 5 and max 3, if
  // another thread stores 6 first, 5 > 6 is false and the loop ends with 6 kept.
  for (std::int32_t max = gJesMax.load(); now > max && !gJesMax.compare_exchange_weak(max, now);) {
  }
  NewPstrng(j->fiwa, "");
  // Without a data heap (a program that made none) buffers come from the general allocator.
  j->hima = HeapData ? HeapData : kGeneralAlloc;
  dat.jes = j;
}

void FreeJesBDSK(BDSK& dat) {
  JXDAT* j = dat.jes;
  if (!j) return;
  FreePstrng(j->fiwa);
  // The record was built by placement new in a heap block, so its destructor is called by hand
  // before the block goes back to HeapJes.
  j->~JXDAT();
  void* block = j;
  KHeapFree(HeapJes, block);
  --gJesCount;
  dat.jes = nullptr;
}

// Any earlier buffer pointers are overwritten, so old buffers must be given back first. From here
// until FreeBufBDSK, zblk and hima must not change, because the release reads them again.
void GetBufBDSK(BDSK& dat) {
  JXDAT& j = *dat.jes;
  j.dbuf = TakeBuf(j.hima, j.zblk);
  if (j.tpd == cldBLK && InSet(j.desk.xfs, hdsChip)) j.bfcp = TakeBuf(j.hima, j.zblk);
}

void FreeBufBDSK(BDSK& dat) {
  JXDAT& j = *dat.jes;
  GiveBuf(j.hima, j.dbuf, j.zblk);
  GiveBuf(j.hima, j.bfcp, j.zblk);
}

// ---- The list of open handles --------------------------------------------------

namespace {
BdskSeams gSeams;
TBdskList* gList = nullptr;  // lives for the program

// A list body holds the address of a handle, not the handle, hence the double indirection; Adb
// writes it that way.
BDSK& HandleOf(void* body) { return **static_cast<BDSK**>(body); }

// Walks the handles on server cursor h (the caller holds the list's lock):
// own(dat) for those of the calling thread, which sets mine, foreign(dat) for
// the others'. mine is set before own runs, so it holds even when own throws.
template <class Own, class Foreign>
void ForCursorHandles(TXList& list, std::int32_t h, bool& mine, Own own, Foreign foreign) {
  const auto me = static_cast<std::int32_t>(CurThreadID());
  SLNELES c;
  for (void* p = list.GFirstL(c); p; p = list.GNextL(c)) {
    BDSK& dat = HandleOf(p);
    // Every listed handle must still have its state record here, so Deb has to come before
    // FreeJesBDSK.
    if (dat.jes->crux != h) continue;
    if (dat.jes->thix == me) {
      mine = true;
      own(dat);
    } else {
      foreign(dat);
    }
  }
}
}  // namespace

void SetBdskSeams(const BdskSeams& seams) { gSeams = seams; }

TBdskList* BdskList() {
  EnterUbina();
  // Created on first use inside the lock, so two threads can't each make a list. The pointer
  // doesn't change afterwards, which is why it can be returned after the lock is left.
  if (!gList) gList = new TBdskList;
  LeaveUbina();
  return gList;
}

void EnterUbina() { EnterCS(NamedCS("ThesUBINA")); }
void LeaveUbina() { LeaveCS(NamedCS("ThesUBINA")); }

void* TBdskList::Adb(BDSK& dat) {
  auto* body = static_cast<BDSK**>(AddMem(sizeof(BDSK*)));
  *body = &dat;
  // The handle remembers its own list body so that Deb can remove it without a search.
  dat.jes->glisbl = body;
  dat.jes->tmopen = NowTimel();
  return body;
}

void TBdskList::Deb(BDSK& dat) {
  if (dat.jes->glisbl) DelMem(dat.jes->glisbl);
  dat.jes->glisbl = nullptr;
}

void TBdskList::SendApplNyr(BDSK& dat) { SetEvt(dat.jes->RandSignalNyr); }

void TBdskList::Reg(BDSK& dat) {
  try {
    if (!dat.jes->NoOnSrv && gSeams.UpdCountUbnNyr) gSeams.UpdCountUbnNyr(dat);
    if (dat.jes->RandSignalNyr) SendApplNyr(dat);
  } catch (...) {
    // Logged and passed on, so the walk in RegenDataVoskoCur stops at this handle and the ones
    // after it are not told.
    LogError("EXCEPTION in TBdskList.Reg");
    throw;
  }
}

bool TBdskList::RegenDataVoskoCur(std::int32_t h) {
  bool result = false;
  try {
    EnterUbina();
    try {
      ForCursorHandles(*this, h, result, Reg, [](BDSK& dat) {
        LogMessWeb("[" + dat.jes->nrux + "] cur - чужой поток"_w);
        if (dat.jes->RandSignalNyr) SendApplNyr(dat);
      });
    } catch (...) {
      // The lock is released by hand before the exception goes on. The outer handler logs it again
      // and ends it there, so the caller sees no exception and still gets true if one of its own
      // handles was reached.
      LeaveUbina();
      LogError("EXCEPTION in TBdskList.RegenDataVoskoCur-1");
      throw;
    }
    LeaveUbina();
  } catch (...) {
    LogError("EXCEPTION in TBdskList.RegenDataVoskoCur");
  }
  return result;
}

bool TBdskList::RegenPosVoskoCur(std::int32_t h, std::int32_t dr, bool yR) {
  bool result = false;
  EnterUbina();
  try {
    ForCursorHandles(
        *this, h, result,
        [&](BDSK& dat) {
          // The position moves by dr just for the calling thread's handles: ntek 10 with dr -1
          // becomes 9. Handles of other threads keep theirs and are merely logged.
          dat.ntek += dr;
          if (gSeams.CorrTfp) gSeams.CorrTfp(h, dr);
          if (yR && gSeams.ZuvRentgen) gSeams.ZuvRentgen(h);
        },
        [](BDSK& dat) { LogMessWeb("[" + dat.jes->nrux + "] cur pos - чужой поток"_w); });
  } catch (...) {
    // The exception ends here, so the single LeaveUbina below serves both the normal and the
    // failed path.
    LogError("EXCEPTION in TBdskList.RegenPosVoskoCur");
  }
  LeaveUbina();
  return result;
}

void LogMessWeb(const std::string& text) {
  LogToFile(kMessWebLog, "[" + std::to_string(CurThreadID()) + "] " + text, 0);
}
