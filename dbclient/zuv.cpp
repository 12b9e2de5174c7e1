// The flat routines over the process-wide database access service.
#include "dbclient/zuv.h"

#include "dbclient/odblist.h"
#include "foundation/cp1251.h"
#include "foundation/crc32.h"
#include "foundation/msgbox.h"
#include "foundation/sysinfo.h"

// Passes flat calls on to the one TServTbl in ZuvServTbl, which ZuvCreate sets and ZuvFree clears.
// Routines with an err get the service through Serv, which sets err before the service can; those
// without one test the pointer or use a local code. The frame routines meet in Frame and differ in
// the command and fixed arguments they pass. A user handle from ZuvConnToDB opens cursors and
// tables, whose own handles the later calls take.
TServTbl* ZuvServTbl = nullptr;

namespace {

// The service, or none with err 1: routines called without a service fail cleanly.
TServTbl* Serv(std::int32_t& err) {
  err = ZuvServTbl ? 0 : kErrDbNoServer;
  return ZuvServTbl;
}

// One frame routine: FrameCursor with the routine's fixed arguments.
bool Frame(std::int32_t h, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup, void*& a,
           std::int32_t& z, std::int32_t& n, FRACUC frcu = frcuNIL, bool fu = false) {
  TServTbl* s = Serv(err);
  return s && s->FrameCursor(h, err, frmc, qur, qup, a, z, n, frcu, fu);
}

// Short form for commands that give no block back: whatever the service puts into a, z or n is
// dropped.
bool Frame(std::int32_t h, std::int32_t& err, FCUROL frmc, std::int32_t n, FRACUC frcu = frcuNIL) {
  void* a = nullptr;
  std::int32_t z = 0;
  return Frame(h, err, frmc, 0, 1, a, z, n, frcu);
}

void* FramePtr(std::int32_t h, std::int32_t& err, FCUROL frmc, std::int32_t n) {
  void* a = nullptr;
  std::int32_t z = 0;
  // A pointer set by a failed call does not get out.
  return Frame(h, err, frmc, 0, 1, a, z, n) ? a : nullptr;
}

}  // namespace

// ---- service and registry

bool ZuvCreate(std::string_view name, TServErrs* errs, bool chDir) {
  InitCrc16Tab();
  InitQPFreq();
  // One pointer holds one service: end the earlier one with ZuvFree before creating again.
  ZuvServTbl = new TServTbl(name, errs, chDir);
  if (ZuvServTbl->GCreated()) return true;
  // A name already registered is one such refusal. Freeing resets the pointer, so later calls
  // answer as if no service had been created.
  ZuvFree();
  return false;
}

void ZuvFree() {
  // A callback runs on a read loop the end would wait for, or inside the
  // service's own guard: it may not end the service.
  if (ZuvServTbl && ZuvServTbl->ErrsGuard().InCallback())
    return ZuvServTbl->OutProt("ERROR * ZuvFree. Вызов из обработчика событий сервера отклонен"_w);
  // Deleting null does nothing, so ZuvFree may be called twice or before ZuvCreate. The pointer
  // stays set until the service's destructor has finished.
  delete ZuvServTbl;
  ZuvServTbl = nullptr;
}

// The two further objects this would free are never made in this system.
void ZuvFreeGlobals() {}

void ZuvSetClientLife() {
  if (ZuvServTbl) ZuvServTbl->SetClientLife();
}

void ZuvOutProt(const std::string& s) {
  if (ZuvServTbl) ZuvServTbl->OutProt(s);
}

bool ZuvDeleteName(std::string_view name, bool report) {
  const bool ok = TSvrsMem(nullptr, "", ZuvRegistryBlock).DeleteName(name);
  const std::string n(name.substr(0, 255));
  if (report)
    MessageInform((ok ? "Удаление сервера ["_w + n + "] состоялось."_w : "Не найти работающего сервера ["_w + n + "]."_w) +
                      std::string(10, ' ') + "\r\n",
                  "DeleteName");
  return ok;
}

void ZuvReadCheckState(std::int32_t n, MECHKDB& state) {
  // n is the number that came as wParam of kMsgCheckState; without a service state is left
  // untouched.
  if (ZuvServTbl) ZuvServTbl->ReadCheckState(n, state);
}

// ---- connection

std::int32_t ZuvConnToDB(std::string_view Name, std::string_view serna, std::string_view nen, TPRONIP p,
                         std::string_view usr, std::string_view psw, std::int32_t& kod, std::int32_t& err) {
  kod = 0;
  TServTbl* s = Serv(err);
  return s ? s->ConnToDB(Name, serna, nen, p, usr, psw, kod, err) : 0;
}

void ZuvDisConnDB(std::int32_t& h, std::int32_t& err) {
  TServTbl* s = Serv(err);
  if (!s) return;
  ERSV* srv = nullptr;
  // On success the service sets h to 0; after a refusal h stays usable for another try. srv stays
  // null when the connection is to be kept, for instance because another sign-in still uses it.
  s->DisConnDBex(h, srv, err);
  if (srv) s->DropSrv(srv);
}

// ---- temporary tables

std::int32_t ZuvOpenTableName(std::int32_t h, std::int32_t& err, std::string_view TableName, BZInifType Inif) {
  TServTbl* s = Serv(err);
  return s ? s->OpenTableName(h, err, TableName, Inif) : 0;
}

std::int32_t ZuvOpenTaFleName(std::int32_t h, std::int32_t& err, std::string_view TableName, FISA* f,
                              std::int32_t hw) {
  TServTbl* s = Serv(err);
  return s ? s->OpenTaFleName(h, err, TableName, f, hw) : 0;
}

void ZuvCloseTbl(std::int32_t& h) {
  if (ZuvServTbl) ZuvServTbl->CloseTbl(h);
  // Cleared in any case; a failed close is not reported.
  h = 0;
}

bool ZuvRdTbl(std::int32_t n, std::int32_t h, void* x) {
  std::int32_t err = 0;
  TServTbl* s = Serv(err);
  // Records count from 1: after three are added, n = 3 reads the last. x must hold a whole record,
  // and the error code is dropped.
  return s && s->RdTbl(n, h, x, err);
}

bool ZuvAddTbl(std::int32_t h, const void* x) {
  std::int32_t err = 0;
  TServTbl* s = Serv(err);
  return s && s->AddTbl(h, x, err);
}

bool ZuvAddBlockTbl(std::int32_t h, const void* a, std::int32_t z, std::int32_t& err) {
  TServTbl* s = Serv(err);
  // z is the byte size of all the records together: two of 23 bytes make 46.
  return s && s->AddBlockTbl(h, a, z, err);
}

// -1 rather than 0 marks failure, since an empty table counts 0.
std::int32_t ZuvRecordCountTbl(std::int32_t h) { return ZuvServTbl ? ZuvServTbl->RecordCountTbl(h) : -1; }

// ---- cursors

std::int32_t ZuvOpenCursor(std::int32_t h, std::int32_t& err, std::string_view ViewName, std::int32_t hw,
                           BZInifType Inif) {
  TServTbl* s = Serv(err);
  return s ? s->OpenCursor(h, err, ViewName, hw, Inif) : 0;
}

void ZuvCloseCursor(std::int32_t& h, std::int32_t& err) {
  // A closed cursor's h becomes 0; closing it again gives kErrDbNoCursor.
  if (TServTbl* s = Serv(err)) s->CloseCursor(h, err);
}

// A repaired link reopens the cursor under a new server handle, so ask again instead of keeping
// the value.
std::int32_t ZuvServerHndCursor(std::int32_t h) { return ZuvServTbl ? ZuvServTbl->ServerHndCursor(h) : 0; }

FISA* ZuvFisaCursor(std::int32_t h, std::int32_t& err) {
  TServTbl* s = Serv(err);
  return s ? s->FisaCursor(h, err) : nullptr;
}

void ZuvFreeFisaCursor(FISA*& x) {
  if (ZuvServTbl) ZuvServTbl->FreeFisaCursor(x);
  x = nullptr;
}

void ZuvRentgen(std::int32_t h, std::int32_t& err) {
  if (TServTbl* s = Serv(err)) s->Rentgen(h, err);
}

std::int32_t ZuvCountCursor(std::int32_t h, std::int32_t& err) {
  TServTbl* s = Serv(err);
  return s ? s->CountCursor(h, err) : 0;
}

bool ZuvParamsCursor(std::int32_t h, std::string_view Params, std::int32_t& err) {
  TServTbl* s = Serv(err);
  // Params fills the query's ? marks: with PRICE = ID / 2, "100" for PRICE >= ? leaves IDs 200 to
  // 500 of 500 rows, 301 in all.
  return s && s->ParamsCursor(h, Params, err);
}

bool ZuvFetchCursor(std::int32_t h, void* x, std::int32_t z, std::int32_t& err, MFETCH m, std::int64_t n) {
  TServTbl* s = Serv(err);
  // z must equal the cursor's record size, or the call fails with kErrDbRecSize and x is
  // zero-filled.
  return s && s->FetchCursor(h, x, z, err, m, n);
}

bool ZuvSaveCursor(std::int32_t h, const void* ke, std::int32_t z, void* bo, std::int32_t zb, std::int32_t& ren,
                   std::int32_t& err, CUTYS cut) {
  TServTbl* s = Serv(err);
  return s && s->SaveCursor(h, ke, z, bo, zb, ren, err, cut);
}

std::int32_t ZuvPosKeyCursor(std::int32_t h, std::int64_t ky, std::int32_t& err) {
  TServTbl* s = Serv(err);
  // Positions count from 1: in a cursor whose IDs run from 200 up, key 250 stands at 51.
  return s ? s->PosKeyCursor(h, ky, err) : -1;
}

bool ZuvSearchOrderCursor(std::int32_t h, std::string_view str, CSEACURORD scm, std::int32_t& n, std::int32_t& err) {
  TServTbl* s = Serv(err);
  return s && s->SearchOrderCursor(h, str, scm, n, err);
}

// ---- frames

bool ZuvFrameInitFu(std::int32_t h, std::int32_t& err, std::int32_t qur, std::int32_t& n) {
  void* a = nullptr;
  std::int32_t z = 0;
  return Frame(h, err, frmcInit, qur, 1, a, z, n, frcuNIL, true);
}

bool ZuvFrameInit(std::int32_t h, std::int32_t& err, std::int32_t qur, std::int32_t& n) {
  void* a = nullptr;
  std::int32_t z = 0;
  return Frame(h, err, frmcInit, qur, 1, a, z, n);
}

bool ZuvFrameDone(std::int32_t h, std::int32_t& err) { return Frame(h, err, frmcDone, 0); }
bool ZuvFrameInor(std::int32_t h, std::int32_t& err, std::int32_t n) { return Frame(h, err, frmcInor, n); }

bool ZuvFrameFill(std::int32_t h, std::int32_t& err, std::int32_t n) {
  void* a = nullptr;
  std::int32_t z = 0;
  // Passes qup 0 where the short Frame form fixes 1, so it needs the long form.
  return Frame(h, err, frmcFill, 0, 0, a, z, n);
}

bool ZuvFrameMove(std::int32_t h, std::int32_t& err, FRACUC frcu) { return Frame(h, err, frmcMove, 1, frcu); }

void* ZuvFrameFrdd(std::int32_t h, std::int32_t& err, std::int32_t& z) {
  void* a = nullptr;
  std::int32_t n = 0;
  z = 0;
  return Frame(h, err, frmcFrdd, 0, 1, a, z, n) ? a : nullptr;
}

void* ZuvFrameData(std::int32_t h, std::int32_t& err, std::int32_t n) { return FramePtr(h, err, frmcData, n); }
void* ZuvFrameKern(std::int32_t h, std::int32_t& err, std::int32_t n) { return FramePtr(h, err, frmcKern, n); }
void* ZuvFrameHead(std::int32_t h, std::int32_t& err) { return FramePtr(h, err, frmcHead, 0); }

bool ZuvFrameFram(std::int32_t h, void*& a, std::int32_t& z, std::int32_t& err) {
  std::int32_t n = 0;
  return Frame(h, err, frmcFram, 0, 1, a, z, n);
}

bool ZuvFrameFrRs(std::int32_t h, void* a, std::int32_t z, std::int32_t& err) {
  std::int32_t n = 0;
  // a and z are copies, so changes the service makes to them do not reach the caller.
  return Frame(h, err, frmcFrRs, 0, 1, a, z, n);
}

// ---- SQL and keys

bool ZuvExecuteSQL(std::int32_t h, std::string_view s, std::int32_t& err, std::int32_t& raf) {
  return ZuvExecuteSQLEx(h, s, 0, err, raf);
}

bool ZuvExecuteSQLEx(std::int32_t h, std::string_view str, std::int32_t hw, std::int32_t& err, std::int32_t& raf) {
  raf = 0;
  TServTbl* s = Serv(err);
  return s && s->ExecuteSQL(h, str, hw, err, raf);
}

std::int64_t ZuvLastInsertKey(std::int32_t h, std::int32_t& err) { return ZuvLastInsertKeyEx(h, 0, err); }

std::int64_t ZuvLastInsertKeyEx(std::int32_t h, std::int32_t hw, std::int32_t& err) {
  TServTbl* s = Serv(err);
  return s ? s->LastInsertKey(h, hw, err) : -1;
}

// ---- blobs and key fields

std::string ZuvReadKyStringCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, std::int32_t& err) {
  TServTbl* s = Serv(err);
  return s ? s->ReadKyStringCursor(hCur, kyy, naf, err) : std::string();
}

std::string ZuvReadKyStringTable(std::int32_t hCot, std::int64_t kyy, std::string_view naf, std::int32_t& err) {
  TServTbl* s = Serv(err);
  return s ? s->ReadKyStringTable(hCot, kyy, naf, err) : std::string();
}

bool ZuvReadKyBlobCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, void*& a, std::int32_t& z,
                         std::int32_t& err) {
  // Cleared first, so without a service the caller holds no stale block to free.
  a = nullptr;
  z = 0;
  TServTbl* s = Serv(err);
  return s && s->ReadKyBlobCursor(hCur, kyy, naf, a, z, err);
}

bool ZuvReadKyBlobTable(std::int32_t hCot, std::int64_t kyy, std::string_view naf, void*& a, std::int32_t& z,
                        std::int32_t& err) {
  a = nullptr;
  z = 0;
  TServTbl* s = Serv(err);
  return s && s->ReadKyBlobTable(hCot, kyy, naf, a, z, err);
}

bool ZuvUpdateKyStringCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, std::string_view str,
                             std::int32_t& err) {
  TServTbl* s = Serv(err);
  return s && s->UpdateKyStringCursor(hCur, kyy, naf, str, err);
}

// ---- transactions

std::int64_t ZuvBeginTransaction(std::int32_t h, bool yA, std::int32_t& err) {
  // The Ex form takes h by reference; here it gets this routine's own copy, so a change to it does
  // not reach the caller.
  return ZuvBeginTransactionEx(h, yA, 0, err);
}

std::int64_t ZuvBeginTransactionEx(std::int32_t& h, bool yA, std::int32_t hw, std::int32_t& err) {
  TServTbl* s = Serv(err);
  // With yA false, a begin inside an open transaction joins it and returns the same id; with yA
  // true it starts an inner one. Joined begins are counted, and each needs its own commit.
  return s ? s->BeginTransaction(h, yA, hw, err) : 0;
}

bool ZuvCommitTransaction(std::int32_t h, std::int32_t& err) { return ZuvCommitTransactionEx(h, 0, err); }

bool ZuvCommitTransactionEx(std::int32_t& h, std::int32_t hw, std::int32_t& err) {
  TServTbl* s = Serv(err);
  // False with err 0 is no failure: of two joined begins, the first commit just counts down and
  // the second one sends.
  return s && s->CommitTransaction(h, hw, err);
}

void ZuvRollbackTransaction(std::int32_t h, std::int32_t& err) { ZuvRollbackTransactionEx(h, 0, err); }

void ZuvRollbackTransactionEx(std::int32_t& h, std::int32_t hw, std::int32_t& err) {
  // Also the way to end a transaction the server has already rolled back: its statements answer
  // kErrDbRolledBack until it is ended.
  if (TServTbl* s = Serv(err)) s->RollbackTransaction(h, hw, err);
}

bool ZuvSetTransaction(std::int32_t h, BARTRA APL, BARTRA DPL, std::int32_t& err) {
  return ZuvSetTransactionEx(h, APL, DPL, 0, err);
}

bool ZuvSetTransactionEx(std::int32_t& h, BARTRA APL, BARTRA DPL, std::int32_t hw, std::int32_t& err) {
  TServTbl* s = Serv(err);
  return s && s->SetTransaction(h, APL, DPL, hw, err);
}
