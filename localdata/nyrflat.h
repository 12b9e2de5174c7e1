// What the record access over server cursors and tables asks of the database
// access service: its flat routines, one member each, with the flat routines'
// arguments in their order (the frame routines are the service's one frame
// call with the fixed values of each). The program installs the service's
// own flat routines (ZuvFlat) once at start; until then, and after
// SetNyrFlat(nullptr), every call fails with error 1 (no server connection).
// Tests may install a service of their own.
//
//   SetNyrFlat(&ZuvFlat());
//   std::int32_t err = 0;
//   std::int32_t h = NyrFlat().OpenCursor(db, err, "?select ...", 0, inif);
//   SetNyrFlat(nullptr);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbclient/wire/protocol.h"
#include "foundation/fisa.h"

// The access service's flat routines as the record layer calls them; the program fills them.
class TNyrFlat {
 public:
  virtual ~TNyrFlat() = default;

  // Tables of a server database (handles of the service's table list).
  virtual std::int32_t OpenTableName(std::int32_t h, std::int32_t& err, std::string_view name, BZInifType inif);
  virtual std::int32_t OpenTaFleName(std::int32_t h, std::int32_t& err, std::string_view name, const FISA* f,
                                     std::int32_t hw);
  virtual void CloseTbl(std::int32_t& h) { h = 0; }
  virtual bool RdTbl(std::int32_t n, std::int32_t h, void* x);
  virtual bool AddTbl(std::int32_t h, const void* x);
  virtual bool AddBlockTbl(std::int32_t h, const void* a, std::int32_t z, std::int32_t& err);
  virtual std::int32_t RecordCountTbl(std::int32_t h);

  // Cursors. FisaCursor's structure is released with FreeFisaCursor.
  virtual std::int32_t OpenCursor(std::int32_t h, std::int32_t& err, std::string_view view, std::int32_t hw,
                                  BZInifType inif);
  virtual void CloseCursor(std::int32_t& h, std::int32_t& err);
  virtual std::int32_t ServerHndCursor(std::int32_t h);
  virtual const FISA* FisaCursor(std::int32_t h, std::int32_t& err);
  virtual void FreeFisaCursor(const FISA*& x) { x = nullptr; }
  virtual void Rentgen(std::int32_t h, std::int32_t& err);
  virtual std::int32_t CountCursor(std::int32_t h, std::int32_t& err);
  virtual bool ParamsCursor(std::int32_t h, std::string_view params, std::int32_t& err);
  virtual bool FetchCursor(std::int32_t h, void* x, std::int32_t z, std::int32_t& err, MFETCH m, std::int64_t n);
  // ke: key area of z bytes; bo: the record of zb bytes, replaced by the stored one.
  virtual bool SaveCursor(std::int32_t h, const void* ke, std::int32_t z, void* bo, std::int32_t zb,
                          std::int32_t& ren, std::int32_t& err, CUTYS cut);
  virtual std::int32_t PosKeyCursor(std::int32_t h, std::int64_t ky, std::int32_t& err);
  virtual bool SearchOrderCursor(std::int32_t h, std::string_view s, CSEACURORD scm, std::int32_t& n,
                                 std::int32_t& err);
  // The service's frame routine; a and z receive the frame block, a row or a header.
  virtual bool FrameCursor(std::int32_t h, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup,
                           void*& a, std::int32_t& z, std::int32_t& n, FRACUC frcu, bool fu);

  // Texts and blobs stored under a record's key. A blob comes as a new block of
  // z bytes (none for an empty blob) that the receiver gives back with FreeBlob.
  virtual std::string ReadKyStringCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf,
                                         std::int32_t& err);
  virtual std::string ReadKyStringTable(std::int32_t hCot, std::int64_t kyy, std::string_view naf,
                                        std::int32_t& err);
  virtual bool ReadKyBlobCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, void*& a,
                                std::int32_t& z, std::int32_t& err);
  virtual bool ReadKyBlobTable(std::int32_t hCot, std::int64_t kyy, std::string_view naf, void*& a,
                               std::int32_t& z, std::int32_t& err);
  virtual void FreeBlob(void*& a, std::int32_t z) {
    (void)z;
    a = nullptr;
  }
  virtual bool UpdateKyStringCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, std::string_view s,
                                    std::int32_t& err);
};

// Error of every call while no service is installed.
inline constexpr std::int32_t kErrNoNyrService = 1;

// Installs the service's routines; null restores the refusing default.
void SetNyrFlat(TNyrFlat* flat);
TNyrFlat& NyrFlat();
// The flat routines of the process's database access service (dbclient/zuv.h),
// which the program installs: SetNyrFlat(&ZuvFlat()).
TNyrFlat& ZuvFlat();
