// Record frames over server cursors and emulated frames over block tables, and
// the sequential scans on top of them (see frames.h).
#include "localdata/frames.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/crc32.h"
#include "dbclient/fcums.h"
#include "dbclient/wire/framestep.h"
#include "foundation/msgbox.h"
#include "localdata/blktab.h"
#include "localdata/nyrflat.h"
#include "localdata/recutil.h"
#include "localdata/strufram.h"
#include "localdata/ubina.h"

namespace {

const std::string kLineEnd = "          \r\n";
constexpr std::int32_t kErrNoFrame = 284;  // the service made no frame: nothing to fill

bool IsCursor(const BDSK& dat) { return dat.jes && dat.jes->tpd == cldNyr && dat.jes->crux != 0; }
bool IsBlk(const BDSK& dat) { return dat.jes && dat.jes->tpd == cldBLK; }
JXFRM* Emulated(const BDSK& dat) { return IsBlk(dat) ? dat.jes->CuFrameNoNyr : nullptr; }

// ---- The service's frame routines, each with its fixed values -------------------------

bool FrameCall(JXDAT& j, FCUROL frmc, std::int32_t qur, std::int32_t qup, std::int32_t& n, FRACUC frcu, bool fu,
               void*& a, std::int32_t& z) {
  return NyrFlat().FrameCursor(j.crux, j.crex, frmc, qur, qup, a, z, n, frcu, fu);
}

bool FrameSimple(JXDAT& j, FCUROL frmc, std::int32_t qur, std::int32_t qup, std::int32_t n, FRACUC frcu = frcuNIL) {
  void* a = nullptr;
  std::int32_t z = 0;
  return FrameCall(j, frmc, qur, qup, n, frcu, false, a, z);
}

bool FrameInit(JXDAT& j, std::int32_t rows, std::int32_t& row, bool fu) {
  void* a = nullptr;
  std::int32_t z = 0;
  return FrameCall(j, frmcInit, rows, 1, row, frcuNIL, fu, a, z);
}

bool FrameFill(JXDAT& j, std::int32_t n) { return FrameSimple(j, frmcFill, 0, 0, n); }

// A server frame that could not be made, filled or moved: the failure's code
// (the server's, or the client's own for a lost connection) goes to the
// handle's crex for the caller to show; a refusal that names no code gets the
// frame-move code, so that no caller shows a failure as code 0.
bool FrameFailed(BDSK& dat, std::int32_t code) {
  dat.crex = code != 0 ? code : kScanMoveFailed;
  return false;
}

// The result of a frame call of the handle's cursor, its failure kept in crex.
bool FrameResult(BDSK& dat, bool ok) { return ok || FrameFailed(dat, dat.jes->crex); }

// A row, the header, or the frame's data block (n as the routine passes it).
void* FramePtr(JXDAT& j, FCUROL frmc, std::int32_t n, std::int32_t* size = nullptr) {
  void* a = nullptr;
  std::int32_t z = 0;
  if (!FrameCall(j, frmc, 0, 1, n, frcuNIL, false, a, z)) return nullptr;
  if (size) *size = z;
  return a;
}

// ---- Kernel rows of a cursor with a MESHE --------------------------------------------

// The handle's conversion map when a MESHE with one is attached.
TFCums* MapOf(const JXDAT& j) { return j.shed ? j.shed->likr : nullptr; }

// After the frame moved: the converted row held no longer matches the frame;
// its number is kept for the caller.
void FrameMoved(JXDAT& j) {
  if (TFCums* m = MapOf(j); m && m->PosR() > 0) {
    j.shed->PosSave = m->PosR();
    m->SetPosR(-1);
  }
}

// Writes the converted row held by the map back into its kernel row of the frame.
void KernBackNyr(JXDAT& j) {
  TFCums* m = MapOf(j);
  if (!m || !m->AplR() || m->PosR() <= 0) return;
  if (void* k = FramePtr(j, frmcKern, m->PosR())) m->ToKern(k);
}

// ---- Emulated frames ----------------------------------------------------------------------

// The rows from record ron on. A record of the table's range that cannot be
// read fails the load with the move's code in crex, as a server frame that
// cannot move does: the rows before it are not all there are.
bool LoadFrameNoNyr(BDSK& dat, JXFRM& f) {
  // The rows fit the buffer, and the frame starts at a record.
  assert(f.qal >= 0 && f.zel >= 0 && std::int64_t{f.qal} * f.zel == f.buz && f.hdr.ron >= 1);
  f.hdr.qnt = 0;
  for (std::int32_t i = f.hdr.ron; i <= dat.rq && f.hdr.qnt < f.qal; ++i) {
    const std::uint8_t* p = AtBlk(i, dat);
    if (!p) {
      dat.crex = kScanMoveFailed;
      return false;
    }
    std::memcpy(f.buf + static_cast<std::size_t>(f.hdr.qnt) * f.zel, p, static_cast<std::size_t>(f.zel));
    ++f.hdr.qnt;
  }
  // Row n is record ron + n - 1 of the table, for every row held.
  assert(f.hdr.qnt <= f.qal && (f.hdr.qnt == 0 || std::int64_t{f.hdr.ron} + f.hdr.qnt - 1 <= dat.rq));
  assert(f.hdr.dfu == 0 && f.hdr.krz == 0);
  return true;
}

// The frame started at record first (at least 1) and loaded.
bool StartFrameNoNyr(BDSK& dat, JXFRM& f, std::int64_t first) {
  f.hdr.ron = static_cast<std::int32_t>(std::max<std::int64_t>(first, 1));
  return LoadFrameNoNyr(dat, f);
}

// The steps of the server's frames (framestep.h); an emulated frame knows no NIL.
bool MoveFrameNoNyr(BDSK& dat, JXFRM& f, FRACUC step) {
  std::int64_t to = 0;
  if (step == frcuNIL || !FrameStepFirst(step, f.hdr.ron, f.qal, std::max(dat.rq, 0), to)) {
    MessageWarning("Не реализовано "_w + std::to_string(step), "MoveFrameNoNyr");
    return false;
  }
  return StartFrameNoNyr(dat, f, to);
}

// The record size a row of the handle's emulated frame holds.
std::int32_t RowSizeOf(const BDSK& dat) {
  const JXDAT& j = *dat.jes;
  const FISA* fis = j.predok && j.predok->jes ? j.predok->jes->fids : j.fids;
  return fis ? fis->siz : j.rz;
}

}  // namespace

// ---- Frames -------------------------------------------------------------------------------

bool InitFrameNyr(BDSK& dat, std::int32_t rows, const ShortStr& search, bool pos, std::int32_t& row,
                  std::int64_t key) {
  if (IsBlk(dat)) {
    // A second frame replaces the first rather than leaving it behind.
    FreeFrameNoNyr(dat);
    auto* f = new JXFRM;
    f->qal = std::max(rows, 0);
    f->zel = RowSizeOf(dat);
    f->buz = f->zel * f->qal;
    f->buf = new std::uint8_t[static_cast<std::size_t>(f->buz)];
    dat.jes->CuFrameNoNyr = f;
    return StartFrameNoNyr(dat, *f, 1);
  }
  if (!IsCursor(dat)) return false;
  JXDAT& j = *dat.jes;
  if (j.shed && !InSet(j.bmsa, cnyrSelectSource)) {
    std::string report;
    StruFrameNyr(dat, report);
  }
  j.fram = FrameInit(j, rows, row, !pos);
  if (!j.fram) return FrameFailed(dat, j.crex);
  j.zFrame = rows;
  if (!pos || j.crex == kErrNoFrame) return true;
  if (!FrameFill(j, 1)) return FrameFailed(dat, j.crex);
  bool refill = false;
  if (key > 0) {
    row = PosKeyUbn(dat, key);
    refill = true;
  } else if (!search.empty()) {
    ShortStr text = search;
    UpStrK(text);
    std::int32_t n = 0;
    refill = SearchOrderMaxUbn(dat, text, n);
    row = refill ? n : 1;
  }
  return !refill || FrameResult(dat, FrameFill(j, row));
}

bool InitFramePos(BDSK& dat, std::int32_t rows, const ShortStr& search, std::int32_t& row, std::int64_t key) {
  return InitFrameNyr(dat, rows, search, true, row, key);
}

bool InitFrameNoPos(BDSK& dat, std::int32_t rows, const ShortStr& search, std::int32_t& row, std::int64_t key) {
  return InitFrameNyr(dat, rows, search, false, row, key);
}

void FreeFrameNoNyr(BDSK& dat) {
  if (!dat.jes || !dat.jes->CuFrameNoNyr) return;
  JXFRM* f = dat.jes->CuFrameNoNyr;
  delete[] f->buf;
  delete f;
  dat.jes->CuFrameNoNyr = nullptr;
}

bool DoneFrameNyr(BDSK& dat) {
  if (IsBlk(dat)) {
    FreeFrameNoNyr(dat);
    return true;
  }
  if (!IsCursor(dat)) return false;
  JXDAT& j = *dat.jes;
  if (j.shed) j.shed->daxa = nullptr;
  const bool ok = FrameSimple(j, frmcDone, 0, 1, 0);
  j.fram = false;
  return ok;
}

bool FillFrameNyr(BDSK& dat, std::int32_t n) {
  if (JXFRM* f = Emulated(dat)) return StartFrameNoNyr(dat, *f, n);
  if (!IsCursor(dat)) return false;
  if (!dat.jes->fram) return FrameFailed(dat, kErrNoFrame);
  const bool ok = FrameFill(*dat.jes, n);
  FrameMoved(*dat.jes);
  return FrameResult(dat, ok);
}

bool MoveFrameUbn(BDSK& dat, FRACUC step) {
  if (JXFRM* f = Emulated(dat)) return MoveFrameNoNyr(dat, *f, step);
  if (!IsCursor(dat)) return false;
  const bool ok = FrameSimple(*dat.jes, frmcMove, 0, 1, 1, step);
  FrameMoved(*dat.jes);
  return FrameResult(dat, ok);
}

bool InorFrameNyr(BDSK& dat, std::int32_t n) {
  if (IsBlk(dat)) {
    MessageWarning("InorFrameNyr: для cldBLK не реализовано ..."_w + kLineEnd, "InorFrameNyr");
    return false;
  }
  if (!IsCursor(dat)) return false;
  const bool ok = FrameSimple(*dat.jes, frmcInor, 0, 1, n);
  FrameMoved(*dat.jes);
  return FrameResult(dat, ok);
}

FRUHA* HeadFrameUbn(BDSK& dat) {
  if (JXFRM* f = Emulated(dat)) return &f->hdr;
  return IsCursor(dat) ? static_cast<FRUHA*>(FramePtr(*dat.jes, frmcHead, 0)) : nullptr;
}

void* DataFrameUbn(BDSK& dat, std::int32_t n) {
  if (JXFRM* f = Emulated(dat))
    return n >= 1 && n <= f->hdr.qnt ? f->buf + static_cast<std::size_t>(n - 1) * f->zel : nullptr;
  return IsCursor(dat) ? FramePtr(*dat.jes, frmcData, n) : nullptr;
}

void* KernFrameUbn(BDSK& dat, std::int32_t n) {
  if (Emulated(dat)) return DataFrameUbn(dat, n);
  if (!IsCursor(dat)) return nullptr;
  JXDAT& j = *dat.jes;
  KernBackNyr(j);
  void* k = FramePtr(j, frmcKern, n);
  if (!j.shed) return k;
  TFCums* m = MapOf(j);
  // The map remembers the row it converted, for the write-back of the next call.
  j.shed->daxa = m && m->AplR() && k ? m->FromKern(k, n) : k;
  return j.shed->daxa;
}

bool RefreshFrameNoNyr(BDSK& dat) {
  JXFRM* f = Emulated(dat);
  return !f || LoadFrameNoNyr(dat, *f);
}

void StoreFrameNoNyr(BDSK& dat, std::int32_t n) {
  JXFRM* f = Emulated(dat);
  if (!f || n < 1 || n > f->hdr.qnt) return;
  if (std::uint8_t* p = AtBlk(f->hdr.ron + n - 1, dat))
    std::memcpy(p, f->buf + static_cast<std::size_t>(n - 1) * f->zel, static_cast<std::size_t>(f->zel));
}

bool FramFrameUbn(BDSK& dat, void*& block, std::int32_t& size, std::int32_t& dsize, void*& data) {
  data = nullptr;
  dsize = 0;
  if (!IsCursor(dat)) return false;
  JXDAT& j = *dat.jes;
  std::int32_t n = 0;
  if (!FrameCall(j, frmcFram, 0, 1, n, frcuNIL, false, block, size)) return false;
  std::int32_t len = 0;
  void* d = FramePtr(j, frmcFrdd, 0, &len);
  if (d && len != size) {
    data = d;
    dsize = len;
  }
  return true;
}

bool FrRsFrameUbn(BDSK& dat, void* block, std::int32_t size) {
  if (!IsCursor(dat)) return false;
  std::int32_t n = 0;
  return FrameCall(*dat.jes, frmcFrRs, 0, 1, n, frcuNIL, false, block, size);
}

std::int32_t PosKeyFrameNoNyr(BDSK& dat, std::int64_t key) {
  JXFRM* f = Emulated(dat);
  if (!f) return 1;
  const std::int64_t ron = f->hdr.ron;
  if (ron <= key && key < ron + f->qal) return static_cast<std::int32_t>(key - ron + 1);
  const std::int64_t rq = dat.rq;
  const std::int64_t first = std::max<std::int64_t>(rq - f->qal < key ? rq - f->qal + 1 : key - f->qal / 2 + 1, 1);
  StartFrameNoNyr(dat, *f, first);  // a row it cannot read leaves crex for the caller's refresh to report
  return static_cast<std::int32_t>(key - first + 1);
}

// ---- Sequential scans -----------------------------------------------------------------------

namespace {

bool ScansRecords(const BDSK& dat) { return dat.jes->tpd == cldBLK || dat.jes->tpd == cldDBF; }

// The next record of a local table, in the restricted range when one is set.
std::uint8_t* NextLocal(BDSK& dat) {
  JXDAT& j = *dat.jes;
  std::int32_t n = 0;
  if (j.TopNMS == 0) {
    n = dat.ntek == -2 ? 1 : dat.ntek + 1;
  } else if (dat.ntek == -2) {
    n = j.TopNMS;
  } else {
    n = j.RevNMS ? dat.ntek - 1 : dat.ntek + 1;
    if (j.RevNMS ? n < j.BotNMS : n > j.BotNMS) return nullptr;
  }
  std::uint8_t* r = AtBlk(n, dat);
  // A record of the table that cannot be read ends the scan as a failure, not as its end.
  if (!r && n >= 1 && n <= dat.rq) j.eFrame = kScanMoveFailed;
  return r;
}

// Row iFrame of the scan's frame, and the same row in record layout.
std::uint8_t* TakeRow(BDSK& dat) {
  JXDAT& j = *dat.jes;
  auto* r = static_cast<std::uint8_t*>(DataFrameUbn(dat, j.iFrame));
  j.kFrame = KernFrameUbn(dat, j.iFrame);
  ++j.iFrame;
  return r;
}

std::uint8_t* NextInFrames(BDSK& dat) {
  JXDAT& j = *dat.jes;
  if (!j.hFrame) return nullptr;
  if (j.iFrame <= j.hFrame->qnt) return TakeRow(dat);
  if (j.zFrame != -1 && j.hFrame->qnt < j.zFrame) {
    j.eFrame = 0;  // the first frame was not full: the data ended
    return nullptr;
  }
  j.zFrame = -1;
  if (!MoveFrameUbn(dat, frcuPGU)) {
    j.eFrame = kScanMoveFailed;
    return nullptr;
  }
  if (!(j.hFrame = HeadFrameUbn(dat)) || j.hFrame->qnt < j.hFrame->dfu + 2) return nullptr;
  j.iFrame = j.hFrame->dfu + 2;
  return TakeRow(dat);
}

}  // namespace

bool BegScanUbn(BDSK& dat, std::int32_t n) {
  if (!dat.jes) return false;
  JXDAT& j = *dat.jes;
  if (ScansRecords(dat)) {
    dat.ntek = -2;
    j.eFrame = 0;
    return true;
  }
  n = std::max(n, 1);
  j.xFrame = j.fram;
  if (j.fram) {
    // A grid's frame: kept as one block, handed back by EndScanUbn.
    n = j.zFrame - 1;
    void *block = nullptr, *data = nullptr;
    std::int32_t size = 0, dsize = 0;
    if (FramFrameUbn(dat, block, size, dsize, data) && block && size > 0) {
      std::free(j.axFrame);
      j.axFrame = std::malloc(static_cast<std::size_t>(size));
      std::memcpy(j.axFrame, block, static_cast<std::size_t>(size));
      j.zxFrame = size;
    }
    if (!MoveFrameUbn(dat, frcuTOP)) {  // the scan would start wherever the grid stood
      EndScanUbn(dat);
      j.eFrame = kScanMoveFailed;
      return false;
    }
  } else if (std::int32_t row = 0; !InitFramePos(dat, n + 1, ShortStr(), row, 0)) {
    if (j.fram) DoneFrameNyr(dat);  // made but never filled: its rows are not the data's
  }
  if (!j.fram) {
    j.eFrame = kScanMoveFailed;  // no first frame: the scan failed before its first record
    return false;
  }
  j.hFrame = HeadFrameUbn(dat);
  j.iFrame = 1;
  j.eFrame = 0;
  j.zFrame = n + 1;
  return true;
}

std::uint8_t* NextScanUbn(BDSK& dat) {
  if (!dat.jes) return nullptr;
  JXDAT& j = *dat.jes;
  std::uint8_t* r = ScansRecords(dat) ? NextLocal(dat) : NextInFrames(dat);
  if (j.crcFrame) {
    if (r)
      Crc32Update(*j.crcFrame, r, j.rz);
    else
      j.crcFrame = nullptr;
  }
  return r;
}

void EndScanUbn(BDSK& dat) {
  if (!dat.jes || ScansRecords(dat)) return;
  JXDAT& j = *dat.jes;
  j.hFrame = nullptr;
  j.iFrame = 0;
  if (!j.xFrame) {
    DoneFrameNyr(dat);
    return;
  }
  if (j.axFrame) FrRsFrameUbn(dat, j.axFrame, j.zxFrame);
  std::free(j.axFrame);
  j.axFrame = nullptr;
  j.zxFrame = 0;
  j.xFrame = false;
}
