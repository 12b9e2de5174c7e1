// The flat routines of the database access service: the only way other layers
// reach a database. Each acts on the one process-wide service ZuvServTbl,
// passing a window handle of 0 where the service takes one (the "Ex" twins pass
// theirs).
//
//   ZuvCreate("Brenmoor_cli", &errs, false);
//   int32_t h = ZuvConnToDB("SUPPLY", "TURVSQL", "127.0.0.1:7000", nepTcpIP, "IVANOV", psw, kod, err);
//   int32_t c = ZuvOpenCursor(h, err, "?select ...", 0, Inif);
//   ZuvFrameInit(c, err, 30, n);  ZuvFrameFill(c, err, 1);  ... ZuvFrameData(c, err, row) ...
//   ZuvBeginTransaction(h, false, err);  ZuvExecuteSQL(h, sql, err, raf);  ZuvCommitTransaction(h, err);
//   ZuvCloseCursor(c, err);  ZuvDisConnDB(h, err);  ZuvFree();
//
// Without a service every routine fails cleanly: err 1 (no connection) where it
// has an err, and its failure result (0, false, -1, none, empty).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbclient/servtbl.h"

extern TServTbl* ZuvServTbl;

// Service and registry.
bool ZuvCreate(std::string_view name, TServErrs* errs, bool chDir);
void ZuvFree();
void ZuvFreeGlobals();
void ZuvSetClientLife();
void ZuvOutProt(const std::string& s);
bool ZuvDeleteName(std::string_view name, bool report);
void ZuvReadCheckState(std::int32_t n, MECHKDB& state);

// Connection.
std::int32_t ZuvConnToDB(std::string_view Name, std::string_view serna, std::string_view nen, TPRONIP p,
                         std::string_view usr, std::string_view psw, std::int32_t& kod, std::int32_t& err);
void ZuvDisConnDB(std::int32_t& h, std::int32_t& err);

// Temporary tables.
std::int32_t ZuvOpenTableName(std::int32_t h, std::int32_t& err, std::string_view TableName, BZInifType Inif);
std::int32_t ZuvOpenTaFleName(std::int32_t h, std::int32_t& err, std::string_view TableName, FISA* f,
                              std::int32_t hw);
void ZuvCloseTbl(std::int32_t& h);
bool ZuvRdTbl(std::int32_t n, std::int32_t h, void* x);
bool ZuvAddTbl(std::int32_t h, const void* x);
bool ZuvAddBlockTbl(std::int32_t h, const void* a, std::int32_t z, std::int32_t& err);
std::int32_t ZuvRecordCountTbl(std::int32_t h);

// Cursors.
std::int32_t ZuvOpenCursor(std::int32_t h, std::int32_t& err, std::string_view ViewName, std::int32_t hw,
                           BZInifType Inif);
void ZuvCloseCursor(std::int32_t& h, std::int32_t& err);
std::int32_t ZuvServerHndCursor(std::int32_t h);
FISA* ZuvFisaCursor(std::int32_t h, std::int32_t& err);
void ZuvFreeFisaCursor(FISA*& x);
void ZuvRentgen(std::int32_t h, std::int32_t& err);
std::int32_t ZuvCountCursor(std::int32_t h, std::int32_t& err);
bool ZuvParamsCursor(std::int32_t h, std::string_view Params, std::int32_t& err);
bool ZuvFetchCursor(std::int32_t h, void* x, std::int32_t z, std::int32_t& err, MFETCH m, std::int64_t n);
bool ZuvSaveCursor(std::int32_t h, const void* ke, std::int32_t z, void* bo, std::int32_t zb, std::int32_t& ren,
                   std::int32_t& err, CUTYS cut);
std::int32_t ZuvPosKeyCursor(std::int32_t h, std::int64_t ky, std::int32_t& err);
bool ZuvSearchOrderCursor(std::int32_t h, std::string_view s, CSEACURORD scm, std::int32_t& n, std::int32_t& err);

// Frames of a cursor.
bool ZuvFrameInitFu(std::int32_t h, std::int32_t& err, std::int32_t qur, std::int32_t& n);
bool ZuvFrameInit(std::int32_t h, std::int32_t& err, std::int32_t qur, std::int32_t& n);
bool ZuvFrameDone(std::int32_t h, std::int32_t& err);
bool ZuvFrameInor(std::int32_t h, std::int32_t& err, std::int32_t n);
bool ZuvFrameFill(std::int32_t h, std::int32_t& err, std::int32_t n);
bool ZuvFrameMove(std::int32_t h, std::int32_t& err, FRACUC frcu);
void* ZuvFrameFrdd(std::int32_t h, std::int32_t& err, std::int32_t& z);
void* ZuvFrameData(std::int32_t h, std::int32_t& err, std::int32_t n);
void* ZuvFrameKern(std::int32_t h, std::int32_t& err, std::int32_t n);
void* ZuvFrameHead(std::int32_t h, std::int32_t& err);
bool ZuvFrameFram(std::int32_t h, void*& a, std::int32_t& z, std::int32_t& err);
bool ZuvFrameFrRs(std::int32_t h, void* a, std::int32_t z, std::int32_t& err);

// SQL and keys.
bool ZuvExecuteSQL(std::int32_t h, std::string_view s, std::int32_t& err, std::int32_t& raf);
bool ZuvExecuteSQLEx(std::int32_t h, std::string_view s, std::int32_t hw, std::int32_t& err, std::int32_t& raf);
std::int64_t ZuvLastInsertKey(std::int32_t h, std::int32_t& err);
std::int64_t ZuvLastInsertKeyEx(std::int32_t h, std::int32_t hw, std::int32_t& err);

// Blobs and key fields.
std::string ZuvReadKyStringCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, std::int32_t& err);
std::string ZuvReadKyStringTable(std::int32_t hCot, std::int64_t kyy, std::string_view naf, std::int32_t& err);
// a: a new counted block (MemRsv) of z bytes, none for an empty blob; the receiver frees it.
bool ZuvReadKyBlobCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, void*& a, std::int32_t& z,
                         std::int32_t& err);
bool ZuvReadKyBlobTable(std::int32_t hCot, std::int64_t kyy, std::string_view naf, void*& a, std::int32_t& z,
                        std::int32_t& err);
bool ZuvUpdateKyStringCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, std::string_view s,
                             std::int32_t& err);

// Transactions.
std::int64_t ZuvBeginTransaction(std::int32_t h, bool yA, std::int32_t& err);
std::int64_t ZuvBeginTransactionEx(std::int32_t& h, bool yA, std::int32_t hw, std::int32_t& err);
bool ZuvCommitTransaction(std::int32_t h, std::int32_t& err);
bool ZuvCommitTransactionEx(std::int32_t& h, std::int32_t hw, std::int32_t& err);
void ZuvRollbackTransaction(std::int32_t h, std::int32_t& err);
void ZuvRollbackTransactionEx(std::int32_t& h, std::int32_t hw, std::int32_t& err);
bool ZuvSetTransaction(std::int32_t h, BARTRA APL, BARTRA DPL, std::int32_t& err);
bool ZuvSetTransactionEx(std::int32_t& h, BARTRA APL, BARTRA DPL, std::int32_t hw, std::int32_t& err);
