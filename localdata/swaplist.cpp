// The memory-swap block list and the one-record mode. See swaplist.h.
#include "localdata/swaplist.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "localdata/blktab.h"
#include "localdata/filelc.h"
#include "localdata/recutil.h"
#include "localdata/ubn.h"

namespace {

// Keeps a table's blocks in memory and moves them, or single records, in and out of dbuf. In block
// mode SeekEmsBlk writes the held block back to its list element, then loads or appends the
// target. In one-record mode SeekOneRecBlk does the same per record, turning to the swap file for
// blocks at or beyond qEMS. AnaEMSFileBlk and RelEMSFileBlk bracket swap file use, and
// SwapCloseBlk finally sends the list to the table file. The two counters here span all lists of
// the process, hence atomic.
std::atomic<std::int32_t> gBlocks{0}, gBlocksMax{0};

TMemSrc HeaderSource() { return HeapHDL ? HeapMem(HeapHDL) : ElesMem(); }
TMemSrc BodySource(const JXDAT& j) { return j.hima == kGeneralAlloc ? GeneralMem() : HeapMem(j.hima); }

// Stops the process: the first line, the table name and the closing lines.
[[noreturn]] void Fatal(const BDSK& dat, const std::string& first, const char* caption, int code) {
  StopK(first + std::string(PstrView(dat.jes->fiwa)) + "          \r\n" + "Программа будет остановлена."_w, caption,
        code);
}

bool BothGuards(const JXDAT& j) { return j.yEF && j.yEO; }
void NoSwapFile(const char* caption) { MessageError("Не открыть файл подкачки !"_w, caption); }

// Appends blocks up to block b (qbks counts them).
void AppendUpTo(BDSK& dat, std::int32_t b) {
  JXDAT& j = *dat.jes;
  // With qbks 1 and b 3, add is 3 and the list gains blocks 1 to 3. For a block already counted
  // add is zero or negative, and the max below keeps qbks from shrinking.
  const std::int32_t add = b + 1 - j.qbks;
  for (std::int32_t i = 0; i < add; ++i) j.brem->AddBufEmsBlk();
  j.qbks += std::max(add, 0);
}

// Record n between dbuf and the open swap file, which is then released. False
// when the bytes did not move: the record stays unsaved, and dbuf keeps the
// record it held rather than part of another.
bool SwapRec(BDSK& dat, std::int32_t n, bool write) {
  JXDAT& j = *dat.jes;
  // Widened to 64 bits before multiplying, so large files do not overflow. With ro 16 and rz 100,
  // record 250 starts at byte 16 + 249 * 100 = 24916.
  SeekK(j.fEMS, j.ro + static_cast<std::int64_t>(n - 1) * j.rz);
  bool done;
  if (write) {
    done = WrDsn(j.fEMS, j.dbuf, j.rz);
  } else {
    std::vector<std::uint8_t> rec(j.dbuf, j.dbuf + j.rz);  // the tail a short file leaves
    done = RdDsn(j.fEMS, rec.data(), j.rz);
    if (done) std::memcpy(j.dbuf, rec.data(), j.rz);
  }
  RelEMSFileBlk(dat);
  return done;
}

}  // namespace

std::int32_t EmsBlkCount() { return gBlocks.load(); }
std::int32_t EmsBlkCountMax() { return gBlocksMax.load(); }

THDList::THDList(BDSK& dat) : TXList(HeaderSource(), BodySource(*dat.jes)), FDat(&dat) {}

// Released here and not left to the base destructor, where a virtual call would no longer reach
// this class's BeforeRelease and gBlocks would stay too high.
THDList::~THDList() { ReleaseAll(); }

void THDList::BeforeRelease(ELES*) { --gBlocks; }

void THDList::AddBufEmsBlk() {
  JXDAT& j = *FDat->jes;
  void* body = AddMem(j.zblk);
  std::memcpy(body, j.dbuf, static_cast<std::size_t>(j.zblk));
  FPos = Count() - 1;
  ++j.qEMS;
  const std::int32_t now = ++gBlocks;
  // A failed exchange reloads max, so the loop ends as soon as this thread stores its value or
  // another has stored one at least as high.
  for (std::int32_t max = gBlocksMax.load(); now > max && !gBlocksMax.compare_exchange_weak(max, now);) {
  }
}

std::uint8_t* THDList::FndEmsBlk(std::int32_t tb) {
  if (tb < 0 || tb >= Count()) return nullptr;
  // Without a current element FPos means nothing, so the walk restarts at block 0. Otherwise it
  // goes from FPos: from block 3 to block 0 takes three PrevPh steps. FPos must change with every
  // cursor move.
  if (!Telek()) {
    First();
    FPos = 0;
  }
  for (; FPos < tb; ++FPos, ++FSteps) NextPh();
  for (; FPos > tb; --FPos, ++FSteps) PrevPh();
  return static_cast<std::uint8_t*>(Flow());
}

void THDList::GetBufEmsBlk(std::int32_t tb) {
  JXDAT& j = *FDat->jes;
  // Two different stops: this one when the counter qEMS already rules the block out, the next when
  // qEMS admits it but the list has no such element.
  if (tb >= j.qEMS)
    Fatal(*FDat, "Произошла ошибка при доступе к очередному блоку памяти при чтении.          \r\n"_w, "GetBufEmsBlk",
          kExit20055);
  const std::uint8_t* body = FndEmsBlk(tb);
  if (!body) Fatal(*FDat, "Не найден блок памяти номер "_w + std::to_string(tb), "GetBufEmsBlk", kExit20054);
  std::memcpy(j.dbuf, body, static_cast<std::size_t>(j.zblk));
}

void THDList::SavBufEmsBlk() {
  JXDAT& j = *FDat->jes;
  std::uint8_t* body = j.tblk < j.qEMS ? FndEmsBlk(j.tblk) : nullptr;
  if (!body)
    Fatal(*FDat, "Произошла ошибка при доступе к очередному блоку памяти при сохранении.          \r\n"_w,
          "SavBufEmsBlk", kExit20053);
  std::memcpy(body, j.dbuf, static_cast<std::size_t>(j.zblk));
}

void THDList::SaveAll() {
  JXDAT& j = *FDat->jes;
  // The walk runs on its own context c and leaves FPos alone. It overwrites dbuf with each block,
  // so the caller must save the held block first and reload it afterwards.
  SLNELES c;
  for (void* body = GFirstL(c); body; body = GNextL(c)) {
    std::memcpy(j.dbuf, body, static_cast<std::size_t>(j.zblk));
    if (!WriteBlkBDSK(*FDat, j.dbuf, 0))
      Fatal(*FDat, "Ошибка сохранения в блоке памяти !          \r\n"_w, "SaveAll", kExit20056);
  }
}

bool THDList::SaveRec(std::int32_t tb, std::int32_t pofs) {
  JXDAT& j = *FDat->jes;
  std::uint8_t* body = FndEmsBlk(tb);
  // The whole record must fit in the block: with rz 100, the last valid pofs is zblk - 100.
  if (!body || pofs < 0 || pofs + j.rz > j.zblk) return false;
  std::memcpy(body + pofs, j.dbuf, j.rz);
  return true;
}

bool THDList::RestRec(std::int32_t tb, std::int32_t pofs) {
  JXDAT& j = *FDat->jes;
  const std::uint8_t* body = FndEmsBlk(tb);
  if (!body || pofs < 0 || pofs + j.rz > j.zblk) return false;
  std::memcpy(j.dbuf, body + pofs, j.rz);
  return true;
}

// ---- The swap file --------------------------------------------------------------

bool AnaEMSFileBlk(BDSK& dat) {
  JXDAT& j = *dat.jes;
  // Unless both guards are set there is nothing to open here, which counts as success.
  if (!BothGuards(j)) return true;
  for (;;) {
    std::uint32_t err = 0;
    // Record size 1 makes the positions given to SeekK plain byte offsets, as SwapRec needs.
    ResetRecK(j.fEMS, err, 1);
    if (err == 0) return true;
    if (!LoopAn()) break;
  }
  MessageError("ошибка захвата"_w, "AnaEMSFileBlk");
  return false;
}

void RelEMSFileBlk(BDSK& dat) {
  if (BothGuards(*dat.jes)) CloseK(dat.jes->fEMS);
}

// ---- Mode changes of the block system -------------------------------------------

void THDList::SeekEmsBlk(std::int32_t b) {
  BDSK& dat = *FDat;
  JXDAT& j = *dat.jes;
  // The held block is stored under the old tblk, so this must come before dbuf is refilled and
  // tblk changes.
  if (j.yW) {
    AnaEMSFileBlk(dat);
    SavBufEmsBlk();
    RelEMSFileBlk(dat);
  }
  if (!AnaEMSFileBlk(dat)) NoSwapFile("SeekBlk");
  if (b >= j.qbks)
    AppendUpTo(dat, b);
  else
    GetBufEmsBlk(b);
  RelEMSFileBlk(dat);
  j.tblk = b;
}

bool SeekOneRecBlk(std::int32_t n, BDSK& dat) {
  JXDAT& j = *dat.jes;
  if (n < 1 || j.rblk <= 0) return false;
  ViewToFileUbn(dat);
  if (j.yW && dat.ntek >= 1) {
    // Block and byte offset of the current record. With rblk 102 and rz 100, record 102 gives
    // block 0, byte 10100, and record 103 gives block 1, byte 0.
    const std::int32_t c = (dat.ntek - 1) / j.rblk, p = ((dat.ntek - 1) % j.rblk) * j.rz;
    if (c < j.qEMS) {
      if (!j.brem->SaveRec(c, p)) return false;
    } else if (!AnaEMSFileBlk(dat)) {
      NoSwapFile("SeekOneRecBlk");
    } else if (!SwapRec(dat, dat.ntek, true)) {
      return false;
    }
    j.tblk = c;
  }
  const std::int32_t b = (n - 1) / j.rblk, p = ((n - 1) % j.rblk) * j.rz;
  if (b < j.qEMS) {
    if (!j.brem->RestRec(b, p)) return false;
  } else if (!AnaEMSFileBlk(dat)) {
    NoSwapFile("SeekOneRecBlk");
  } else {
    if (n > dat.rq) {
      const std::int32_t add = b + 1 - j.qEMS;
      for (std::int32_t i = 0; i < add; ++i) j.brem->AddBufEmsBlk();
      // SwapRec releases the file itself; this branch does not call it and must do so here.
      RelEMSFileBlk(dat);
    } else if (!SwapRec(dat, n, false)) {
      return false;
    }
  }
  j.tblk = b;
  j.pbuf = 0;
  // The current record number changes only after the moves, so a failed one returns above with
  // ntek still naming the record in dbuf.
  dat.ntek = n;
  RefreshViewBlk(dat);
  return true;
}

void SwapCloseBlk(BDSK& dat) {
  JXDAT& j = *dat.jes;
  if (j.yOner) {
    const std::int32_t keep = dat.ntek;
    std::string copy;
    // The buffer is about to be freed, so a changed current record is set aside and put back by
    // OutRecBlk once yOner is off.
    if (j.yW) copy.assign(reinterpret_cast<const char*>(j.dbuf), j.rz);
    FreeBufBDSK(dat);
    GetBufBDSK(dat);
    if (!AnaEMSFileBlk(dat)) NoSwapFile("CloseBlkSys");
    j.brem->GetBufEmsBlk(0);
    RelEMSFileBlk(dat);
    dat.ntek = 1;
    j.pbuf = 0;
    j.tblk = 0;
    j.yOner = false;
    if (j.yW) OutRecBlk(keep, dat, copy.data());
  }
  if (j.yW) {
    if (!AnaEMSFileBlk(dat)) {
      NoSwapFile("CloseBlkSys");
    } else {
      if (LockBDSK(dat)) {
        // SaveAll writes from the list, so the held block must be in its element first.
        j.brem->SavBufEmsBlk();
        SeekRecBDSK(dat, 1);
        j.brem->SaveAll();
        GetBufBlk(dat, j.tblk);
        // Blocks are written whole, so the file is cut behind the last record: 250 records in
        // three blocks of 102 leave 56 unused places to drop.
        SeekRecBDSK(dat, dat.rq + 1);
        FTrunc(j.fiws);
        UnLockBDSK(dat);
      }
      RelEMSFileBlk(dat);
    }
  }
  if (j.yEF) {
    // With both guards set each use has already closed the file; with yEF alone it is still open
    // and is closed before erasing.
    if (!j.yEO) CloseK(j.fEMS);
    EraseK(j.fEMS);
  }
}
