// Block tables: set-up, positioning, block exchange with the table file,
// header rewrite and close. See blktab.h.
#include "localdata/blktab.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/gronsfeld.h"
#include "foundation/lebytes.h"
#include "foundation/msgbox.h"
#include "foundation/retryclock.h"
#include "foundation/syserr.h"
#include "foundation/sysinfo.h"
#include "localdata/filelc.h"
#include "localdata/recutil.h"
#include "localdata/swaplist.h"
#include "localdata/ubn.h"

namespace {
std::atomic<std::int32_t> gOpenBlk{0};
BlkSeams gSeams;

bool IsDbase(BZCLSDBF t) { return t == cldBDE || t == cldADS || t == cldADO; }
std::string NameOf(const BDSK& dat) { return std::string(PstrView(dat.jes->fiwa)); }
bool SeekTo(BDSK& dat, std::int64_t pos) { return FSeek64(dat.jes->fiws, pos) == pos; }
std::int64_t BlockPos(const JXDAT& j, std::int32_t b) {
  return j.ro + static_cast<std::int64_t>(b) * (j.zblk - 1);
}
bool Scrambled(const JXDAT& j) { return j.tpd == cldBLK && InSet(j.desk.xfs, hdsChip) && j.bfcp; }
// The companion goes only with a table file of the table's own: a memory-only
// table owns no file before it spills, and a name without an extension (or one
// already ending in the companion's) has no companion but the table itself.
void DeleteCompanion(const BDSK& dat) {
  if (!(dat.jes->fnag & fnagExists)) return;
  const std::string name = NameOf(dat), companion = ReplaceExt(name, LocalFileExt(kExtBls));
  if (companion != name) FDelete(companion);
}

}  // namespace

// A view is brought up to date after a move: a record beyond rq is cleared first.
void RefreshViewBlk(BDSK& dat) {
  if (!HasViewUbn(dat)) return;
  if (dat.ntek > dat.rq) ClearRecUbn(dat);
  FileToViewUbn(dat);
}

namespace {

// The spill files at the names of tables still open (a memory-only table
// given no name of its own spills at the name it was given). A run that ends
// before it closes them (the stop routine's exit after a refused block write on
// a full disk, or the end of main) removes them on its way out, so that it
// never leaves the disk fuller than it found it. The list is never destroyed:
// the exit handler may run after static objects have gone.
struct SpillFiles {
  std::mutex mx;
  std::set<std::string> names;
};
SpillFiles& Spills() {
  static SpillFiles* const spills = [] {
    auto* s = new SpillFiles;
    std::atexit([] {
      std::lock_guard lock(Spills().mx);
      for (const std::string& name : Spills().names) FDelete(name);
    });
    return s;
  }();
  return *spills;
}
void KeepSpill(const std::string& name) {
  std::lock_guard lock(Spills().mx);
  Spills().names.insert(name);
}
// Gives the spill file back: one without a name by closing it, one at the
// table's name by deleting it.
void DropSpill(BDSK& dat) {
  JXDAT& j = *dat.jes;
  if (j.spill != kBadHandle) {
    FClose(j.spill);
    j.spill = kBadHandle;
    return;
  }
  const std::string name = NameOf(dat);
  FDelete(name);
  std::lock_guard lock(Spills().mx);
  Spills().names.erase(name);
}

// The spill file of a memory-only table: a work file of the program's own,
// with no name in any folder (it goes with the process however that ends),
// opened once by its handle's name and held open for every exchange, with the
// header. Without one the table stays in memory: the name it was given may be
// a file the user owns. A table that spills at the name it was given opens
// its file for each exchange.
bool CreateSpill(BDSK& dat) {
  JXDAT& j = *dat.jes;
  if (j.flext & 1) {
    std::uint32_t err = 0;
    if (!OpenPrivateTmpFile(LocalFileExt(kExtSpill), j.spill, err)) {
      MessageError("Ошибка создания уникального имени: "_w + std::to_string(err), "SeekBlk");
      return false;
    }
    SetPstrng(j.fiwa, FHandleName(j.spill));
  }
  std::uint32_t err = 0;
  bool ok = FOpenAny(j.fiws, NameOf(dat), err);
  if (ok) {
    std::uint8_t head[16] = {};
    PutU32(head, static_cast<std::uint32_t>(dat.rq));
    PutU16(head + 4, j.rz);
    ok = WriteAnBDSK(dat, head, 16);
  }
  const bool held = ok && j.spill != kBadHandle;
  if (held) {
    j.fnag = static_cast<std::uint8_t>((j.fnag | fnagOpen) & ~fnagPerExchange);
  } else if (j.fiws != kBadHandle) {
    FClose(j.fiws);
    j.fiws = kBadHandle;
  }
  if (ok) j.fnag |= fnagExists;
  if (ok && j.spill == kBadHandle) KeepSpill(NameOf(dat));
  if (!ok && j.spill != kBadHandle) DropSpill(dat);  // a file of ours is not kept
  return ok;
}
}  // namespace

void SetBlkSeams(const BlkSeams& seams) { gSeams = seams; }
std::int32_t OpenBlkCount() { return gOpenBlk.load(); }
void* AtRecNyr(BDSK& dat) { return gSeams.AtRecNyr ? gSeams.AtRecNyr(dat) : nullptr; }

BlkSizing SizeBlocks(std::uint16_t rz, SOPEL options, std::uint8_t blockKB) {
  const int kb = InSet(options, opelChiper) ? 63 : (blockKB > 1 ? blockKB : 10);
  BlkSizing s;
  s.zbuf = std::min(kb * 1024, 65535);
  if (rz == 0) return s;
  s.rblk = (s.zbuf - 1) / rz;
  s.zblk = rz * s.rblk + 1;
  return s;
}

bool CreateBlkSys(std::string name, std::uint16_t rz, BDSK& dat, BZCLSDBF tpd, bool tmpName, bool keepState,
                  SOPEL options, std::uint8_t blockKB) {
  const BlkSizing size = SizeBlocks(rz, options, blockKB);
  EnterUbina();
  struct Leave {
    ~Leave() { LeaveUbina(); }
  } leave;
  if (name.starts_with("Es gibt keine Name in DB mit Directories und Files")) {
    ShowFileError(true, 5, ShortStr(name));
    return false;
  }
  const bool transact = name.starts_with("(T)");
  if (transact) name.erase(0, 3);
  if (!keepState) InitJesBDSK(dat);
  JXDAT& j = *dat.jes;
  j.yTransact = transact;
  j.tpd = tpd;
  j.yNewRq = false;
  const bool memOnly = InSet(options, opelCreateTmp);
  j.fnag = static_cast<std::uint8_t>(memOnly ? (j.fnag | fnagMemOnly) : (j.fnag & ~fnagMemOnly));
  j.flext = static_cast<std::uint8_t>(tmpName ? (j.flext | 1) : (j.flext & ~1));
  j.yW = true;
  dat.rq = 0;
  j.rz = rz;
  if (tpd == cldBLK || tpd == cldJET) j.ro = 16;
  if (tpd == cldJEN) j.ro = 0;
  j.reopmem = static_cast<std::uint16_t>(size.zbuf / 1024);
  j.reoplck = 0;
  SetPstrng(j.fiwa, name);
  if (!memOnly) {
    MakeDirs(name);
    std::uint32_t err = 0;
    if (!RewriteAnBDSK(dat, !InSet(options, opelNoErrMess), err)) {
      LogErrData("CreateBlkSys: " + name);
      return false;
    }
  }
  std::uint8_t head[16] = {};
  if (tpd == cldBLK) {
    j.desk = BZHDSK{};
    j.desk.rz = rz;
    if (InSet(options, opelChiper)) Include(j.desk.xfs, hdsChip);
    std::memcpy(head, &j.desk, 16);
  } else if (tpd == cldJET) {
    PutU16(head + 10, rz);
  }
  if (!memOnly && (tpd == cldBLK || tpd == cldJET) && !WriteAnBDSK(dat, head, 16)) {
    LogErrData("CreateBlkSys: " + name);
    return false;
  }
  if (!keepState) {
    j.zbuf = size.zbuf;
    if (rz != 0) j.rblk = size.rblk, j.zblk = size.zblk;
    GetBufBDSK(dat);
  }
  delete j.brem;
  j.brem = new THDList(dat);
  j.pbuf = 0;
  j.tblk = 0;
  dat.ntek = 1;
  j.fnag = static_cast<std::uint8_t>(memOnly ? ((j.fnag & ~(fnagOpen | fnagExists)) | fnagPerExchange)
                                             : ((j.fnag | fnagOpen | fnagExists) & ~fnagPerExchange));
  j.fnag = static_cast<std::uint8_t>((j.fnag | fnagSetUp) & ~fnagBit6);
  j.predok = nullptr;
  j.potomo = nullptr;
  j.yMes = false;
  ++gOpenBlk;
  BdskList()->Adb(dat);
  j.gad = nullptr;
  j.yMED = false;
  j.stox = nullptr;
  DeleteCompanion(dat);
  return true;
}

bool SeekBlk(std::int32_t n, BDSK& dat) {
  JXDAT& j = *dat.jes;
  if (dat.ntek == n) return j.tpd == cldNyr && gSeams.SeekRecNyr ? gSeams.SeekRecNyr(n, dat) : true;
  if (IsDbase(j.tpd)) return false;
  if (j.tpd == cldNyr) return gSeams.SeekRecNyr && gSeams.SeekRecNyr(n, dat);
  if (j.TypConn == ccnKLIENT) return true;
  if (j.yOner) {
    if (!SeekOneRecBlk(n, dat)) MessageError("Не перемотать !"_w, "SeekBlk");
    return true;
  }
  ViewToFileUbn(dat);
  if (n == dat.ntek + 1 && j.pbuf + j.rz + 1 < j.zblk) {
    ++dat.ntek;
    j.pbuf = static_cast<std::uint16_t>(j.pbuf + j.rz);
    RefreshViewBlk(dat);
    return true;
  }
  if (n < 1 || j.rblk <= 0) return false;
  const std::int32_t b = (n - 1) / j.rblk;
  bool closed = true;
  if (b != j.tblk) {
    if (j.yMes) {
      j.brem->SeekEmsBlk(b);
    } else {
      if ((j.fnag & fnagMemOnly) && !(j.fnag & fnagExists) && !CreateSpill(dat)) return false;
      if (!LockBDSK(dat)) return false;
      if (j.yW) SetBufBlk(dat, j.tblk);
      if (!GetBufBlk(dat, b)) return UnLockBDSK(dat), false;
      // The buffer holds block b whatever the close of the file says: the
      // move is made, so that block and record name what the buffer holds, and
      // a failed close is told after it.
      j.tblk = b;
      closed = UnLockBDSK(dat);
    }
  }
  j.pbuf = static_cast<std::uint16_t>(((n - 1) % j.rblk) * j.rz);
  dat.ntek = n;
  RefreshViewBlk(dat);
  return closed;
}

bool ReadBlkBDSK(BDSK& dat, std::uint8_t* buf, int mode) {
  JXDAT& j = *dat.jes;
  if (mode != 0 && mode != 1) return false;
  if (!ReadAnBDSK(dat, buf, static_cast<std::uint32_t>(j.zblk - 1 + mode))) return false;
  if (Scrambled(j)) CodeGronsfeld(ProcessScrambleKey(), j.zblk - 1, buf, 2, buf);
  return true;
}

bool WriteBlkBDSK(BDSK& dat, const std::uint8_t* buf, int mode) {
  JXDAT& j = *dat.jes;
  if (mode != 0 && mode != 1) return false;
  const std::uint32_t n = static_cast<std::uint32_t>(j.zblk - 1 + mode);
  if (!Scrambled(j)) return WriteAnBDSK(dat, buf, n);
  CodeGronsfeld(ProcessScrambleKey(), j.zblk - 1, buf, 1, j.bfcp);
  if (mode == 1) j.bfcp[j.zblk - 1] = buf[j.zblk - 1];
  return WriteAnBDSK(dat, j.bfcp, n);
}

bool GetBufBlk(BDSK& dat, std::int32_t tb) {
  JXDAT& j = *dat.jes;
  if (IsDbase(j.tpd)) return true;
  return SeekTo(dat, BlockPos(j, tb)) && ReadBlkBDSK(dat, j.dbuf, 1);
}

bool SetBufBlk(BDSK& dat, std::int32_t tb) {
  JXDAT& j = *dat.jes;
  while (!(SeekTo(dat, BlockPos(j, tb)) && WriteBlkBDSK(dat, j.dbuf, 1))) {
    if (!MessageErrorOK("Попытаться еще ? ( При отказе последует перезагрузка ! )"_w, "SetBufBlk"))
      ExitK(kExitBlockWrite);
  }
  return true;
}

std::uint8_t* AtBlk(std::int32_t n, BDSK& dat) {
  JXDAT& j = *dat.jes;
  j.ySeex = false;
  if (n < 1 || n > dat.rq || !SeekBlk(n, dat)) return nullptr;
  std::uint8_t* p = j.dbuf + j.pbuf;
  if (!j.predok && HasViewUbn(dat)) p = static_cast<std::uint8_t*>(AtRecUbn(dat));
  if (j.predok) {
    if (HasViewUbn(dat)) {
      MessageError("Фильтрующая БД должна быть простой.          \r\n"_w, "AtBlk");
      return nullptr;
    }
    std::int32_t parentRec = 0;
    std::memcpy(&parentRec, p, 4);
    p = AtBlk(parentRec, *j.predok);
  }
  j.ySeex = p != nullptr;
  return p;
}

std::uint8_t* AtBlkBy(std::int32_t n, BDSK& dat) {
  const std::int64_t to = std::int64_t{dat.ntek} + n;
  return AtBlk(to >= 1 && to <= INT32_MAX ? static_cast<std::int32_t>(to) : 0, dat);
}

bool InpRecBlk(std::int32_t n, BDSK& dat, void* buf) {
  JXDAT& j = *dat.jes;
  j.ySeex = n >= 1 && n <= dat.rq && SeekBlk(n, dat);
  if (j.ySeex && HasViewUbn(dat))
    InpRecUbn(dat, buf);
  else if (j.ySeex)
    std::memcpy(buf, j.dbuf + j.pbuf, j.rz);
  return j.ySeex;
}

bool OutRecBlk(std::int32_t n, BDSK& dat, const void* buf) {
  JXDAT& j = *dat.jes;
  if (!SeekBlk(n, dat)) return false;
  if (HasViewUbn(dat))
    OutRecUbn(dat, buf);
  else
    std::memcpy(j.dbuf + j.pbuf, buf, j.rz);
  return true;
}

// The count grows only when the record was placed: a failed write must not
// leave a record of stale buffer bytes counted in the table.
bool AddBlk(BDSK& dat, const void* buf) {
  JXDAT& j = *dat.jes;
  if (IsDbase(j.tpd)) return AddUbn(dat, buf);
  if (j.tpd == cldNyr) return gSeams.AddNyr && gSeams.AddNyr(dat, buf);
  if (!OutRecBlk(dat.rq + 1, dat, buf)) return false;
  ++dat.rq;
  return true;
}

bool EmuHJET(BDSK& dat, std::int32_t& count) {
  const JXDAT& j = *dat.jes;
  const std::int64_t size = FSize64(j.fiws);
  if (size < 0 || j.rz == 0 || size % j.rz != 0 || size / j.rz > INT32_MAX) return false;
  count = static_cast<std::int32_t>(size / j.rz);
  return true;
}

namespace {
// Compares the record count the table file holds with rq (yNewRq); false when
// the file's count cannot be had.
bool CompareStoredCount(BDSK& dat) {
  JXDAT& j = *dat.jes;
  std::int32_t count = 0;
  const auto header = [&](std::uint32_t n, std::size_t at) {
    std::uint8_t head[32] = {};
    if (!SeekTo(dat, 0) || !ReadAnBDSK(dat, head, n)) return false;
    count = GetI32(head + at);
    return true;
  };
  bool ok = false;
  switch (j.tpd) {
    case cldBLK: ok = header(16, 0); break;
    case cldJET: ok = header(16, 2); break;
    case cldDBF: ok = header(32, 4); break;
    case cldJEN: ok = EmuHJET(dat, count); break;
    default:
      MessageError("не определен CLSDBF-тип"_w, "AnBlk");
      return true;
  }
  if (ok) j.yNewRq = count != dat.rq;
  return ok;
}

// A user's file that another program holds for a moment must not stop the
// exchange: the lock is asked again until it is granted or the wait is over.
// Any failure but a held lock ends the wait at once.
bool LockWholeFile(FHANDLE h, std::uint32_t& err) {
  constexpr std::uint32_t kPauseMs = 10;
  const auto clock = GetRetryClock();
  const std::int64_t until = clock->NowMs() + kAnBlkLockWaitMs;
  while (!FLock(h)) {
    err = SysLastError();
    if (err != kErrLockViolation || clock->NowMs() >= until) return false;
    clock->SleepMs(kPauseMs);
  }
  return true;
}
}  // namespace

bool AnBlk(BDSK& dat, std::uint32_t& err) {
  JXDAT& j = *dat.jes;
  if (!FOpen(j.fiws, NameOf(dat), err)) {
    j.fnag &= static_cast<std::uint8_t>(~fnagOpen);
    return false;
  }
  j.fider = FileDosTime(NameOf(dat));
  const auto release = [&] {
    FClose(j.fiws);
    j.fiws = kBadHandle;
    return false;
  };
  if (!LockWholeFile(j.fiws, err)) return release();
  // A file of the caller's opened for each exchange may have been changed by
  // another program in between: its record count tells.
  if ((j.fnag & fnagPerExchange) && !(j.fnag & fnagMemOnly) && !CompareStoredCount(dat)) {
    FUnLock(j.fiws);
    err = 0;
    return release();
  }
  j.fnag |= fnagOpen;
  SeekTo(dat, BlockPos(j, j.tblk));
  FUnLock(j.fiws);
  return true;
}

bool LockBDSK(BDSK& dat) {
  JXDAT& j = *dat.jes;
  if (IsDbase(j.tpd)) return true;
  j.yNewRq = false;
  if (j.fnag & fnagOpen) return true;
  std::uint32_t err = 0;
  if (AnBlk(dat, err)) return true;
  OpenWithLockRetry(dat, err, lfSecund);
  return false;
}

bool UnLockBDSK(BDSK& dat) {
  JXDAT& j = *dat.jes;
  if (IsDbase(j.tpd) || !(j.fnag & fnagPerExchange)) return true;
  j.fnag &= static_cast<std::uint8_t>(~fnagOpen);
  const bool ok = FClose(j.fiws);
  j.fiws = kBadHandle;
  return ok;
}

namespace {
// Reads n header bytes at 0, lets edit change them, writes them back.
template <class Edit>
bool RewriteHeader(BDSK& dat, std::uint32_t n, Edit edit) {
  std::uint8_t head[32] = {};
  if (!SeekTo(dat, 0) || !ReadAnBDSK(dat, head, n)) return false;
  edit(head);
  return SeekTo(dat, 0) && WriteAnBDSK(dat, head, n);
}
bool HeaderKindOk(const BDSK& dat, const char* caption) {
  const BZCLSDBF t = dat.jes->tpd;
  if (!HasViewUbn(dat) || t == cldBLK || t == cldJET || t == cldJEN || t == cldDBF) return true;
  MessageError("неизвестный CLSDBF-тип"_w, caption);
  return false;
}
}  // namespace

bool WrHead(BDSK& dat) {
  if (!HeaderKindOk(dat, "WrHead")) return false;
  const std::uint32_t rq = static_cast<std::uint32_t>(dat.rq);
  BZDATEL today;
  TodayDatel(today);
  switch (dat.jes->tpd) {
    case cldBLK:
      return RewriteHeader(dat, 16, [&](std::uint8_t* h) {
        BZTIMEL now;
        NowTimelK(now);
        PutU32(h, rq);
        std::memcpy(h + 6, &today, 4);
        h[10] = now.h;
        h[11] = now.m;
      });
    case cldJET:
      return RewriteHeader(dat, 16, [&](std::uint8_t* h) { PutU32(h + 2, rq); });
    case cldDBF:
      return RewriteHeader(dat, 32, [&](std::uint8_t* h) {
        h[1] = static_cast<std::uint8_t>(today.j - 1900);
        h[2] = today.m;
        h[3] = today.d;
        PutU32(h + 4, rq);
      });
    default:
      return true;
  }
}

bool SeekEnd(BDSK& dat) {
  if (!HeaderKindOk(dat, "SeekEnd")) return false;
  JXDAT& j = *dat.jes;
  const std::int64_t end = j.ro + static_cast<std::int64_t>(dat.rq) * j.rz;
  if (j.tpd == cldDBF) {
    const std::uint8_t eof = 0x1A;
    return SeekTo(dat, end) && WriteAnBDSK(dat, &eof, 1) && FTrunc(j.fiws);
  }
  return SeekTo(dat, end) && FTrunc(j.fiws);
}

// Every step runs whatever the one before said (a header that cannot be
// written still has its file cut); the result is false when any failed, so a
// file whose count or end did not reach the disk is never reported flushed.
bool FlushBlk(BDSK& dat) {
  JXDAT& j = *dat.jes;
  if (!j.yW || (HasViewUbn(dat) && IsDbase(j.tpd))) return true;
  if (!LockBDSK(dat)) return false;
  SetBufBlk(dat, j.tblk);
  const bool head = WrHead(dat), end = SeekEnd(dat);
  return UnLockBDSK(dat) && head && end;
}

void CloseBlkSys(BDSK& dat, bool freeAll) {
  EnterUbina();
  BdskList()->Deb(dat);
  JXDAT& j = *dat.jes;
  if (IsDbase(j.tpd)) {
    --gOpenBlk;
  } else {
    if (j.yMes) SwapCloseBlk(dat);
    if (j.fnag & fnagSetUp) {
      if (!(j.fnag & fnagMemOnly)) {
        FlushBlk(dat);
      } else if (j.fnag & fnagExists) {
        if (j.fnag & fnagOpen) FClose(j.fiws), j.fiws = kBadHandle, j.fnag &= ~fnagOpen;
        if (j.spill == kBadHandle) DeleteCompanion(dat);
        DropSpill(dat);
      }
      if (j.fnag & fnagOpen) FClose(j.fiws), j.fiws = kBadHandle, j.fnag &= ~fnagOpen;
      --gOpenBlk;
      if (freeAll) FreeBufBDSK(dat);
    }
  }
  delete j.brem;
  j.brem = nullptr;
  if (freeAll) FreeJesBDSK(dat);
  LeaveUbina();
}

// The buffer of the former sizes goes first: a store made before its record
// size was known (a server cursor) already holds one.
void SetBufOneRec(BDSK& dat) {
  JXDAT& j = *dat.jes;
  if (!j.fids) return;
  FreeBufBDSK(dat);
  j.rz = static_cast<std::uint16_t>(j.fids->siz);
  j.rblk = 1;
  j.zblk = j.zbuf = j.rz + 1;
  GetBufBDSK(dat);
}

std::uint16_t NewPosTagBlk(std::int32_t n, BDSK&, void*& tag) {
  std::uint8_t* p = nullptr;
  KGetMem(p, 4);
  tag = p;
  std::memcpy(tag, &n, 4);
  return 4;
}

std::int32_t PosOfTagBlk(BDSK&, const void* tag) {
  std::int32_t n = 0;
  if (tag) std::memcpy(&n, tag, 4);
  return n;
}

bool SeekRecBDSK(BDSK& dat, std::int32_t n) {
  return SeekTo(dat, dat.jes->ro + static_cast<std::int64_t>(n - 1) * dat.jes->rz);
}
