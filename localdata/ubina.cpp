// Record access over server cursors and tables (see ubina.h).
#include "localdata/ubina.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/blkpool.h"
#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "foundation/shortstr.h"
#include "foundation/threads.h"
#include "localdata/blktab.h"
#include "localdata/dbu.h"
#include "localdata/expsource.h"
#include "localdata/filelc.h"
#include "localdata/frames.h"
#include "localdata/nyrflat.h"
#include "localdata/recutil.h"
#include "localdata/srub.h"
#include "localdata/ubn.h"

namespace {

const std::string kLineEnd = "          \r\n";  // ten blanks, CR LF: the end of a box line
constexpr std::int32_t kErrNoRecord = 336;      // the cursor has no record to fetch
constexpr std::int32_t kErrSavedNew = 188;      // a new record saved: counts as success

bool IsNyr(const BDSK& dat) { return dat.jes && dat.jes->tpd == cldNyr; }
bool IsCursor(const BDSK& dat) { return IsNyr(dat) && dat.jes->crux != 0; }
bool IsTable(const BDSK& dat) { return IsNyr(dat) && dat.jes->trux != 0; }
std::uint8_t* RecBuf(JXDAT& j) { return j.dbuf ? j.dbuf + j.pbuf : nullptr; }

template <class E> void Exclude(std::uint8_t& set, E member) {
  set = static_cast<std::uint8_t>(set & ~(1u << member));
}

std::uint8_t BlockKB(std::int64_t kb) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(kb, 0, 255)); }

// One more user of a handle that is already open. A handle that is not open
// cannot be shared: the caller would hold nothing.
bool ShareOpen(BDSK& dat) {
  if (!dat.jes) return false;
  Include(dat.jes->sopx, doplNotOpen);
  ++dat.jes->qNotOpen;
  return true;
}

// Server options from the open options.
BUNyr CounterOptions(DSOPEL flags) {
  BUNyr o = 0;
  if (InSet(flags, doplNoCounter)) Include(o, cnyrNoCounter);
  if (InSet(flags, doplNoSeekOne)) Include(o, cnyrNoSeekOne);
  return o;
}

// A parameter text with every value replaced by "?": the failure box must not
// show values, which may be a login and a password. Commas inside quoted
// literals separate nothing.
std::string MaskParams(const std::string& params) {
  if (params.find_first_not_of(' ') == std::string::npos) return params;
  std::string out = "?";
  bool quoted = false;
  for (char c : params) {
    if (c == '\'') quoted = !quoted;
    if (c == ',' && !quoted) out += ",?";
  }
  return out;
}

// rq of a cursor: the server's count, or 1/0 after a trial fetch of record 1.
void ReloadCursorCount(BDSK& dat) {
  JXDAT& j = *dat.jes;
  if (InSet(j.bmsa, cnyrNoCounter)) {
    dat.rq = SeekRecNyr(1, dat) ? 1 : 0;
    return;
  }
  dat.rq = NyrFlat().CountCursor(j.crux, j.crex);
}

// Cursor or table of the service, and what this layer holds for it.
void ReleaseNyr(BDSK& dat) {
  JXDAT& j = *dat.jes;
  if (j.tpd != cldNyr) return;
  std::int32_t err = 0;
  if (j.crux) {
    FreeMESHE(j);
    NyrFlat().CloseCursor(j.crux, err);
    j.crux = 0;
    if (j.fids) NyrFlat().FreeFisaCursor(j.fids);
    j.fids = nullptr;
  }
  if (j.trux) {
    // Records still waiting in a batch would be lost with the handle.
    if (j.bmaBuf) BatchEndNyr(dat);
    NyrFlat().CloseTbl(j.trux);
    j.trux = 0;
  }
  if (j.axFrame) {
    std::free(j.axFrame);
    j.axFrame = nullptr;
    j.zxFrame = 0;
  }
}

// Removes the domains of a structure for the time of a table open, so that the
// table's structure travels without them.
class NoDomains {
 public:
  explicit NoDomains(const FISA* f) : f_(const_cast<FISA*>(f)) {
    if (!f_) return;
    for (FIPRA& p : f_->paf) saved_.push_back(std::exchange(p.doma, nullptr));
  }
  ~NoDomains() {
    if (!f_) return;
    for (std::size_t i = 0; i < saved_.size() && i < f_->paf.size(); ++i) f_->paf[i].doma = saved_[i];
  }
  NoDomains(const NoDomains&) = delete;
  NoDomains& operator=(const NoDomains&) = delete;

 private:
  FISA* f_;
  std::vector<FIDOMA*> saved_;
};

// Marks the handle as a server source of database db under text (a cursor's
// view or SELECT, a table's name) with the given options.
JXDAT& MarkNyr(BDSK& dat, std::int32_t db, const std::string& text, BUNyr opts) {
  JXDAT& j = *dat.jes;
  j.tpd = cldNyr;
  j.brux = db;
  j.nrux = text;
  j.bmsa = opts;
  return j;
}

}  // namespace

// ---- Local stores ----------------------------------------------------------------

// The name carries the mark of a temporary structure: every cursor opened with
// it gets the server's own structure, which the access service keeps apart
// under a name of its own instead of meeting the empty one of this name.
bool ZeroStructInif(int, BZSTRUPAR& par, std::vector<BZUNISTR>& fields) {
  std::int32_t n = 0;
  ZeroStructProc(par, n);
  par.nStruct = ShortStr("-" + par.nStruct.str());
  fields.clear();
  return true;
}

bool OpenFisaBlk(const std::string& name, const FISA* fisa, BDSK& dat, DSOPEL flags, std::uint16_t blockKB) {
  if (!fisa) return false;
  SOPEL options = 1u << opelCreateTmp;
  DsopelToSopel(options, flags);
  if (!CreateBlkSys(name, fisa->siz, dat, cldBLK, true, false, options, BlockKB(blockKB))) return false;
  JXDAT& j = *dat.jes;
  j.Ity = nullptr;
  j.fiTs = fisa;
  FisaToStruPar(j.xruz, *fisa);
  j.fids = fisa;
  return true;
}

bool OpenInifBlk(const std::string& name, BZInifType inif, BDSK& dat, DSOPEL flags, std::uint16_t blockKB) {
  BZSTRUPAR par;
  std::vector<BZUNISTR> fields;
  if (!inif || !inif(3, par, fields)) return false;
  SOPEL options = 1u << opelCreateTmp;
  DsopelToSopel(options, flags);
  if (!CreateBlkSys(name, par.zStruct, dat, cldBLK, true, false, options, BlockKB(blockKB))) return false;
  dat.jes->Ity = inif;
  dat.jes->xruz = par;
  return true;
}

// ---- Openers -----------------------------------------------------------------------

bool SelectUbnNyr(std::int32_t db, std::string text, BDSK& dat, DSOPEL flags) {
  return SelectUbnNyrEx(db, std::move(text), 0, flags, dat);
}

bool SelectUbnNyrEx(std::int32_t db, std::string text, std::int32_t hw, DSOPEL flags, BDSK& dat) {
  // "?" in front marks the text as an ad-hoc view for the service.
  if (text.empty() || text[0] != '?') text.insert(0, "?");
  if (!SourceNyrIn(db, 1, 0, text, hw, ZeroStructInif, 0, dat, flags)) return false;
  Include(dat.jes->bmsa, cnyrSelectSource);
  if (InSet(flags, doplNyrCurAdd)) Include(dat.jes->bmsa, cnyrSelSrcAdd);
  return true;
}

bool TempTableUbnNyr(std::int32_t db, const std::string& name, const FISA* fisa, DSOPEL flags, BDSK& dat) {
  return TempTableUbnNyrEx(db, name, 0, flags, dat, fisa);
}

bool TempTableUbnNyrEx(std::int32_t db, const std::string& name, std::int32_t hw, DSOPEL flags, BDSK& dat,
                       const FISA* fisa) {
  if (InSet(flags, doplNotOpen)) return ShareOpen(dat);
  if (!fisa || !OpenFisaBlk("", fisa, dat, flags, static_cast<std::uint16_t>(fisa->siz / 1024 + 1))) return false;
  JXDAT& j = *dat.jes;
  j.sopx = flags;
  j.bmsa = static_cast<BUNyr>((1u << cnyrInsertToAdd) | (1u << cnyrRemoteTemp) | CounterOptions(flags));
  if (OpenUbnTableNyr(dat, db, name, j.bmsa, hw)) return true;
  CloseUbn(dat);
  return false;
}

bool SourceNyr(std::int32_t db, std::uint8_t method, std::uint8_t kind, const std::string& text, BZInifType inif,
               std::int32_t size, BDSK& dat, DSOPEL flags) {
  return SourceNyrIn(db, method, kind, text, 0, inif, size, dat, flags);
}

bool SourceNyrIn(std::int32_t db, std::uint8_t method, std::uint8_t kind, const std::string& text, std::int32_t hw,
                 BZInifType inif, std::int32_t size, BDSK& dat, DSOPEL flags) {
  if (InSet(flags, doplNotOpen)) return ShareOpen(dat);
  if (kind != 0 && kind != 3) {
    const char* name = kind == 1 ? "GDR" : kind == 2 ? "DBF" : kind == 4 ? "BLK" : "???";
    MessageWarning("Режим "_w + name + " не поддерживается."_w + kLineEnd, "SourceNyrIn");
    return false;
  }
  if (method == 2) {
    MessageWarning("Способ открытия "_w + "CREATE" + " не поддерживается."_w + kLineEnd, "SourceNyrIn");
    return false;
  }
  if (!OpenInifBlk("", inif, dat, flags, static_cast<std::uint16_t>(BlockKB(size / 1024 + 1)))) return false;
  JXDAT& j = *dat.jes;
  j.sopx = flags;
  BUNyr options = CounterOptions(flags);
  if (method == 4) options = static_cast<BUNyr>(options | (1u << cnyrInsertToAdd) | (1u << cnyrRemoteTemp));
  const bool ok = kind == 0 ? OpenUbnNyr(dat, db, text, options, hw) : OpenUbnTableNyr(dat, db, text, options, 0);
  if (!ok) CloseUbn(dat);
  return ok;
}

bool OpenUbnNyr(BDSK& dat, std::int32_t db, const std::string& text, BUNyr opts, std::int32_t hw) {
  JXDAT& j = MarkNyr(dat, db, text, opts);
  Exclude(j.bmsa, cnyrRemoteTemp);
  TNyrFlat& nyr = NyrFlat();
  j.crux = nyr.OpenCursor(db, j.crex, text, hw, j.Ity);
  bool ok = false;
  if (j.crux != 0) {
    if (text.ends_with("LANDD"))
      MessageInform("[" + text + "] crux=" + std::to_string(j.crux), "OpenUbnNyr");
    j.fids = nyr.FisaCursor(j.crux, j.crex);
    if (j.fids) {
      if (j.rz == 0) SetBufOneRec(dat);
      if (!InSet(j.bmsa, cnyrNoCounter)) dat.rq = nyr.CountCursor(j.crux, j.crex);
      if (j.crex != kErrNoRecord) {
        const bool fetched = InSet(j.bmsa, cnyrNoSeekOne) || SeekRecNyr(1, dat);
        if (InSet(j.bmsa, cnyrNoCounter)) dat.rq = fetched ? 1 : 0;
      }
      ok = true;
    } else {
      // A cursor without a structure cannot be read: it counts as not opened.
      std::int32_t err = 0;
      nyr.CloseCursor(j.crux, err);
      j.crux = 0;
    }
    j.thix = static_cast<std::int32_t>(CurThreadID());
  }
  if (!ok) {
    if (!InSet(j.sopx, doplNoErrMess)) dat.crex = j.crex;
    if (text.find("[$CUFRAMES]") == std::string::npos)
      LogErrData("OpenUbnNyr: Не открыть курсор ["_w + text + "]. " + "Ошибка "_w + std::to_string(j.crex));
  }
  return ok;
}

bool OpenUbnTableNyr(BDSK& dat, std::int32_t db, const std::string& name, BUNyr opts, std::int32_t hw) {
  JXDAT& j = MarkNyr(dat, db, name, opts);
  // The name travels as a short string: a longer one would be cut and could
  // name another table.
  if (name.size() <= ShortStr::kMax) {
    NoDomains bare(j.fiTs);
    TNyrFlat& nyr = NyrFlat();
    j.trux = j.Ity ? nyr.OpenTableName(db, j.crex, name, j.Ity) : nyr.OpenTaFleName(db, j.crex, name, j.fiTs, hw);
  }
  if (j.trux != 0) {
    dat.rq = NyrFlat().RecordCountTbl(j.trux);
    SeekRecNyr(1, dat);
    return true;
  }
  if (!InSet(j.sopx, doplNoErrMess)) WarnTableNotOpen(name);
  return false;
}

void WarnTableNotOpen(const std::string& name) {
  MessageWarning("Не открыть таблицу ["_w + name + "]" + kLineEnd, "OpenUbnTableNyr");
}

// ---- Parameters, counts, records -----------------------------------------------------

bool SetParamsUbnNyr(BDSK& dat, const std::string& params) {
  if (!IsCursor(dat)) return false;
  JXDAT& j = *dat.jes;
  if (NyrFlat().ParamsCursor(j.crux, params, j.crex)) {
    ReloadCursorCount(dat);
    return true;
  }
  MessageWarning("Ошибка установки значений параметров ("_w + std::to_string(j.crex) + ")" + kLineEnd +
                     "Параметры ["_w + MaskParams(params) + "]" + kLineEnd + "Курсор ["_w + j.nrux + "]" + kLineEnd,
                 "SetParamsUbnNyr");
  return false;
}

void CountUbnNyr(BDSK& dat) {
  if (IsCursor(dat)) return ReloadCursorCount(dat);
  if (!IsTable(dat)) return;
  dat.rq = NyrFlat().RecordCountTbl(dat.jes->trux);
  if (dat.rq == -1) MessageWarning("Ошибка чтения числа записей."_w + kLineEnd, "CountUbnNyr");
}

void UpdCountUbnNyr(BDSK& dat) {
  if (IsNyr(dat) && !InSet(dat.jes->bmsa, cnyrNotUpdCnt)) CountUbnNyr(dat);
}

bool SeekRecNyr(std::int32_t n, BDSK& dat) {
  if (!IsNyr(dat)) return false;
  JXDAT& j = *dat.jes;
  std::uint8_t* buf = RecBuf(j);
  if (!buf) return false;
  if (j.crux) {
    const std::int32_t old = dat.ntek;
    MFETCH m = fetRel;
    std::int64_t jump = 0;
    if (n == 1) {
      m = fetFirst;
    } else if (n == dat.rq) {
      m = fetLast;
    } else {
      jump = static_cast<std::int64_t>(n) - old;
    }
    dat.ntek = n;
    const bool ok = NyrFlat().FetchCursor(j.crux, buf, j.rz, j.crex, m, jump);
    if (!ok && m == fetRel) dat.ntek = old;
    return ok;
  }
  if (j.trux) {
    dat.ntek = n;
    return NyrFlat().RdTbl(n, j.trux, buf);
  }
  return false;
}

namespace {

// A new record of a cursor: key area and record from buf, which receives the
// record as stored. code188 tells whether 188 from the service counts as success.
bool SaveNewCursorRec(BDSK& dat, const void* key, std::int32_t keySize, bool code188) {
  JXDAT& j = *dat.jes;
  std::uint8_t* buf = RecBuf(j);
  std::int32_t ren = 0;
  bool ok = NyrFlat().SaveCursor(j.crux, key, keySize, buf, j.rz, ren, j.crex, cutNEW);
  j.arex = ren;
  if (code188 && j.crex == kErrSavedNew) ok = true;
  if (ok) {
    ++dat.rq;
    return true;
  }
  MessageWarning("Ошибка сохранения новой записи курсора."_w + kLineEnd + "Код "_w + std::to_string(j.crex),
                 "UBINA.AddNyr");
  return false;
}

}  // namespace

bool AddNyr(BDSK& dat, const void* rec) {
  if (!IsNyr(dat)) return true;
  JXDAT& j = *dat.jes;
  j.arex = -1;
  std::uint8_t* buf = RecBuf(j);
  if (j.crux) {
    if (!buf || !rec) return false;
    if (InSet(j.bmsa, cnyrSelSrcAdd)) {
      j.arex = -2;
      if (rec != buf) std::memmove(buf, rec, j.rz);
      if (j.fids && GetKeyValue(buf, *j.fids) == 0) SetKeyValue(buf, *j.fids, -3);
      return SaveNewCursorRec(dat, buf, j.rz, true);
    }
    if (j.shed && j.shed->orec) {
      MessageWarning("SaveCursor 2 ..." + kLineEnd, "AddNyr");
      if (rec != buf) std::memmove(buf, rec, j.rz);
      return SaveNewCursorRec(dat, j.shed->orec, j.shed->zrec, false);
    }
    return false;
  }
  if (!j.trux || !InSet(j.bmsa, cnyrInsertToAdd)) return false;
  const bool ok = j.bmaBuf ? BatchPutNyr(dat, rec) : NyrFlat().AddTbl(j.trux, rec);
  if (ok)
    ++dat.rq;
  else
    LogErrData("AddNyr: error AddTable(" + j.nrux + ")");
  return ok;
}

bool BatchAddNyr(BDSK& dat, std::uint8_t mode, std::int32_t n) {
  if (!IsTable(dat) || !InSet(dat.jes->bmsa, cnyrInsertToAdd)) return false;
  if (mode == 0) return BatchBegNyr(dat, n);
  if (mode == 1) return BatchEndNyr(dat);
  return false;
}

bool BatchBegNyr(BDSK& dat, std::int32_t n) {
  JXDAT& j = *dat.jes;
  if (n < 1 || j.rz == 0) return false;
  // A batch already running is sent first, so that a new start loses nothing.
  if (j.bmaBuf && !BatchEndNyr(dat)) return false;
  j.bmaZbf = n * j.rz;
  j.bmaBuf = new std::uint8_t[static_cast<std::size_t>(j.bmaZbf)];
  j.bmaQrc = 0;
  return true;
}

bool BatchPutNyr(BDSK& dat, const void* rec) {
  JXDAT& j = *dat.jes;
  bool ok = true;
  if (j.rz * j.bmaQrc >= j.bmaZbf) ok = BatchFlushNyr(dat);
  std::memcpy(j.bmaBuf + static_cast<std::size_t>(j.bmaQrc) * j.rz, rec, j.rz);
  ++j.bmaQrc;
  return ok;
}

bool BatchFlushNyr(BDSK& dat) {
  JXDAT& j = *dat.jes;
  // An empty buffer sends nothing rather than an empty block.
  if (j.bmaQrc == 0) return true;
  const bool ok = NyrFlat().AddBlockTbl(j.trux, j.bmaBuf, j.rz * j.bmaQrc, j.crex);
  j.bmaQrc = 0;
  return ok;
}

bool BatchEndNyr(BDSK& dat) {
  JXDAT& j = *dat.jes;
  const bool ok = BatchFlushNyr(dat);
  delete[] j.bmaBuf;
  j.bmaBuf = nullptr;
  j.bmaZbf = 0;
  return ok;
}

// ---- Keyed reads and searches ---------------------------------------------------------

std::string ReadKyStringUbn(BDSK& dat, const std::string& field, std::int32_t& err, std::int64_t key) {
  err = 0;
  if (IsCursor(dat)) return NyrFlat().ReadKyStringCursor(dat.jes->crux, key, field, err);
  if (IsTable(dat)) return NyrFlat().ReadKyStringTable(dat.jes->trux, key, field, err);
  return {};
}

bool UpdateKyStringUbn(BDSK& dat, const std::string& field, const std::string& value, std::int32_t& err,
                       std::int64_t key) {
  err = 0;
  return IsCursor(dat) && NyrFlat().UpdateKyStringCursor(dat.jes->crux, key, field, value, err);
}

bool ReadKyBlobUbn(BDSK& dat, const std::string& field, void*& data, std::int32_t& size, std::int32_t& err,
                   std::int64_t key) {
  err = 0;
  size = 0;
  data = nullptr;
  if (IsCursor(dat)) return NyrFlat().ReadKyBlobCursor(dat.jes->crux, key, field, data, size, err);
  if (IsTable(dat)) return NyrFlat().ReadKyBlobTable(dat.jes->trux, key, field, data, size, err);
  return false;
}

void FreeKyBlobUbn(void*& data, std::int32_t size) {
  if (data) NyrFlat().FreeBlob(data, size);
  data = nullptr;
}

std::int32_t PosKeyUbn(BDSK& dat, std::int64_t key) {
  if (IsCursor(dat)) {
    const std::int32_t n = NyrFlat().PosKeyCursor(dat.jes->crux, key, dat.jes->crex);
    if (n == -1) return 1;
    dat.ntek = n;  // the server's cursor stands on the key's row
    return n;
  }
  if (dat.jes && dat.jes->tpd == cldBLK) return PosKeyFrameNoNyr(dat, key);
  return 1;
}

namespace {
// The server's cursor now stands on the row found: later relative fetches
// count from there.
bool SearchOrder(BDSK& dat, const ShortStr& text, CSEACURORD mode, std::int32_t& n) {
  if (!IsCursor(dat) || !NyrFlat().SearchOrderCursor(dat.jes->crux, text.view(), mode, n, dat.jes->crex))
    return false;
  dat.ntek = n;
  return true;
}
}  // namespace

bool SearchOrderUbn(BDSK& dat, const ShortStr& text, std::int32_t& n) { return SearchOrder(dat, text, seacTopAll, n); }
bool SearchOrderMaxUbn(BDSK& dat, const ShortStr& text, std::int32_t& n) {
  return SearchOrder(dat, text, seacTopMax, n);
}

// ---- Closing ------------------------------------------------------------------------------

void CloseUbnNyr(BDSK& dat) {
  if (!dat.jes) return;
  JXDAT& j = *dat.jes;
  if (!InSet(j.sopx, doplNotOpen)) return CloseUbn(dat);
  if (--j.qNotOpen <= 0) {
    j.qNotOpen = 0;
    Exclude(j.sopx, doplNotOpen);
  }
}

void CloseUbn(BDSK& dat) { CloseUbnMode(dat, 1); }

void CloseUbnMode(BDSK& dat, std::uint8_t mode) {
  if (!dat.jes) return;
  EnterUbina();
  struct Leave {
    ~Leave() { LeaveUbina(); }
  } leave;
  const BZCLSDBF t = dat.jes->tpd;
  if (t >= cldDBF && t <= cldADO) return CloseDbfUbn(dat, mode != 0);
  ReleaseNyr(dat);
  FreeFrameNoNyr(dat);
  FreeViewUbn(dat);
  CloseBlkSys(dat, mode != 0);
}

// ---- Start and seams ------------------------------------------------------------------------

void InitUbnLocks() {
  NamedCS("ThesUBINA");
  NamedCS("ThesLAFIT");
}

void DoneUbnLocks() {
  FreeNamedCS("ThesUBINA");
  FreeNamedCS("ThesLAFIT");
}

namespace {

void* RecBufOf(BDSK& dat) { return IsNyr(dat) ? RecBuf(*dat.jes) : nullptr; }

void RentgenOf(std::int32_t h) {
  std::int32_t err = 0;
  NyrFlat().Rentgen(h, err);
}

// The browse contexts of the unit's list, while the list exists.
void CorrTfpOf(std::int32_t h, std::int32_t dr) {
  if (TLblkList* list = LblkList()) CorrTfp(*list, h, dr);
}

bool ExportInp(BDSK& dat, std::int32_t n, std::uint8_t* buf, std::int32_t& err) {
  if (dat.jes && InpRecBlk(n, dat, buf)) return true;
  err = dat.jes && dat.jes->crex ? dat.jes->crex : kNoExportReader;
  return false;
}

// A cursor opened without a counter is counted at the server for the export.
std::int32_t ExportCount(BDSK& dat) {
  if (!IsCursor(dat) || !InSet(dat.jes->bmsa, cnyrNoCounter)) return dat.rq;
  return NyrFlat().CountCursor(dat.jes->crux, dat.jes->crex);
}

bool ExportKyString(BDSK& dat, std::int64_t key, const FIPRA& fld, std::string& text, std::int32_t& err) {
  text = ReadKyStringUbn(dat, fld.tit, err, key);
  return err == 0;
}

bool ExportKyBlob(BDSK& dat, std::int64_t key, const FIPRA& fld, std::string& bytes, std::int32_t& err) {
  void* data = nullptr;
  std::int32_t size = 0;
  const bool ok = ReadKyBlobUbn(dat, fld.tit, data, size, err, key);
  bytes.assign(static_cast<const char*>(data), data ? static_cast<std::size_t>(size) : 0);
  FreeKyBlobUbn(data, size);
  return ok;
}

}  // namespace

void InstallRecordAccess() {
  SetBlkSeams({SeekRecNyr, AddNyr, RecBufOf});
  SetBdskSeams({UpdCountUbnNyr, CorrTfpOf, RentgenOf});
  ExportReaders r;
  r.InpRec = ExportInp;
  r.ReadKyString = ExportKyString;
  r.ReadKyBlob = ExportKyBlob;
  r.BegScan = BegScanUbn;
  r.NextScan = NextScanUbn;
  r.EndScan = EndScanUbn;
  r.Count = ExportCount;
  SetExportReaders(r);
}

void RemoveRecordAccess() {
  SetBlkSeams({});
  SetBdskSeams({});
  SetExportReaders({});
}
