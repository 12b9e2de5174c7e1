// Record access over server cursors and tables: data handles opened on the
// database server from a SELECT text or a table name, their parameters, counts,
// fetches and appends, the shared use of one open handle, and the close of a
// handle of any kind.
//
// A server handle is first a local block store (its record buffer and its entry
// in the list of open handles), then switched to cldNyr with a cursor (crux) or
// a table (trux) of the database access service (nyrflat.h). The current record
// always lies in the record buffer (dbuf + pbuf).
//
//   BDSK dat;
//   if (!SelectUbnNyr(db, "select ID, NAME from T where ID > ?", dat, 0)) show(dat.crex);
//   SetParamsUbnNyr(dat, "100");               // reloads rq
//   SeekRecNyr(5, dat);  use(AtRecNyr(dat));
//   CloseUbnNyr(dat);                          // the last user closes
//
//   TempTableUbnNyr(db, "TMPG", &fisa, 0, tmp);  BatchAddNyr(tmp, 0, 1000);
//   for (...) AddNyr(tmp, rec);  BatchAddNyr(tmp, 1, 0);  CloseUbnNyr(tmp);
//
// InstallRecordAccess puts these routines behind the seams of the block tables,
// the handle list and the export, so that the universal record routines, the
// refresh after a server notice and the export reach server handles; a position
// notice also corrects the browse contexts (srub.h) on the cursor.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/fisa.h"
#include "foundation/shortstr.h"
#include "localdata/bdsk.h"

// Openers: true on success; on failure the handle is closed again (jes null).
bool SelectUbnNyr(std::int32_t db, std::string text, BDSK& dat, DSOPEL flags);
bool SelectUbnNyrEx(std::int32_t db, std::string text, std::int32_t hw, DSOPEL flags, BDSK& dat);
bool TempTableUbnNyr(std::int32_t db, const std::string& name, const FISA* fisa, DSOPEL flags, BDSK& dat);
bool TempTableUbnNyrEx(std::int32_t db, const std::string& name, std::int32_t hw, DSOPEL flags, BDSK& dat,
                       const FISA* fisa);
// kind 0 a cursor, 3 a table; method 4 opens a table for appending. SourceNyr
// opens without a window for the service's notices.
bool SourceNyr(std::int32_t db, std::uint8_t method, std::uint8_t kind, const std::string& text, BZInifType inif,
               std::int32_t size, BDSK& dat, DSOPEL flags);
bool SourceNyrIn(std::int32_t db, std::uint8_t method, std::uint8_t kind, const std::string& text, std::int32_t hw,
                 BZInifType inif, std::int32_t size, BDSK& dat, DSOPEL flags);
bool OpenUbnNyr(BDSK& dat, std::int32_t db, const std::string& text, BUNyr opts, std::int32_t hw);
bool OpenUbnTableNyr(BDSK& dat, std::int32_t db, const std::string& name, BUNyr opts, std::int32_t hw);
// The warning of a table that did not open, for a caller that opened it with
// doplNoErrMess and shows it later (after its transaction).
void WarnTableNotOpen(const std::string& name);
// A local store from a record structure or a structure procedure.
bool OpenFisaBlk(const std::string& name, const FISA* fisa, BDSK& dat, DSOPEL flags, std::uint16_t blockKB);
bool OpenInifBlk(const std::string& name, BZInifType inif, BDSK& dat, DSOPEL flags, std::uint16_t blockKB);
// The structure procedure of a SELECT cursor: no fields, the name "-ZERO_STRUCT".
bool ZeroStructInif(int mode, BZSTRUPAR& par, std::vector<BZUNISTR>& fields);

// Parameters, counts and records.
bool SetParamsUbnNyr(BDSK& dat, const std::string& params);
void CountUbnNyr(BDSK& dat);
void UpdCountUbnNyr(BDSK& dat);
bool SeekRecNyr(std::int32_t n, BDSK& dat);
// rec (rz bytes) is appended; on a SELECT handle it is first put into the
// record buffer, which then holds the record as the server stored it.
bool AddNyr(BDSK& dat, const void* rec);
// mode 0: batch appends in a buffer of n records; mode 1: send the rest, end.
bool BatchAddNyr(BDSK& dat, std::uint8_t mode, std::int32_t n);
bool BatchBegNyr(BDSK& dat, std::int32_t n);
bool BatchPutNyr(BDSK& dat, const void* rec);
bool BatchFlushNyr(BDSK& dat);
bool BatchEndNyr(BDSK& dat);

// Keyed reads and searches. A blob is a new block that FreeKyBlobUbn gives back.
std::string ReadKyStringUbn(BDSK& dat, const std::string& field, std::int32_t& err, std::int64_t key);
bool UpdateKyStringUbn(BDSK& dat, const std::string& field, const std::string& value, std::int32_t& err,
                       std::int64_t key);
bool ReadKyBlobUbn(BDSK& dat, const std::string& field, void*& data, std::int32_t& size, std::int32_t& err,
                   std::int64_t key);
void FreeKyBlobUbn(void*& data, std::int32_t size);
std::int32_t PosKeyUbn(BDSK& dat, std::int64_t key);
bool SearchOrderUbn(BDSK& dat, const ShortStr& text, std::int32_t& n);
bool SearchOrderMaxUbn(BDSK& dat, const ShortStr& text, std::int32_t& n);

// Closing: one user of a shared handle goes; the last closes it.
void CloseUbnNyr(BDSK& dat);
void CloseUbn(BDSK& dat);
void CloseUbnMode(BDSK& dat, std::uint8_t mode);

// The sections "ThesUBINA" and "ThesLAFIT".
void InitUbnLocks();
void DoneUbnLocks();
// Fills the block-table, handle-list and export seams with this layer's routines;
// RemoveRecordAccess empties them again.
void InstallRecordAccess();
void RemoveRecordAccess();
