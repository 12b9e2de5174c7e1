// The record access's flat routines over the database access service's own
// (dbclient/zuv.h); see nyrflat.h. This unit sees the database client's
// headers and none of the record layer's, whose table kinds would meet them.
#include "dbclient/zuv.h"
#include "localdata/nyrflat.h"

namespace {

// The flat routines of the record layer, served by the access service.
class TZuvFlat : public TNyrFlat {
 public:
  // Takes the structure as a procedure, where OpenTaFleName takes a ready one. The forwarding
  // keeps the argument order, so a signature changed in the service has to be changed here and in
  // TNyrFlat.
  std::int32_t OpenTableName(std::int32_t h, std::int32_t& err, std::string_view name, BZInifType inif) override {
    return ZuvOpenTableName(h, err, name, inif);
  }
  std::int32_t OpenTaFleName(std::int32_t h, std::int32_t& err, std::string_view name, const FISA* f,
                             std::int32_t hw) override {
    // The service's routine takes a plain FISA pointer, while the record layer passes const ones.
    return ZuvOpenTaFleName(h, err, name, const_cast<FISA*>(f), hw);
  }
  void CloseTbl(std::int32_t& h) override { ZuvCloseTbl(h); }
  // The row number comes before the handle, unlike in the other routines. Both are 32-bit
  // integers, so swapping them would still compile.
  bool RdTbl(std::int32_t n, std::int32_t h, void* x) override { return ZuvRdTbl(n, h, x); }
  bool AddTbl(std::int32_t h, const void* x) override { return ZuvAddTbl(h, x); }
  bool AddBlockTbl(std::int32_t h, const void* a, std::int32_t z, std::int32_t& err) override {
    return ZuvAddBlockTbl(h, a, z, err);
  }
  std::int32_t RecordCountTbl(std::int32_t h) override { return ZuvRecordCountTbl(h); }

  std::int32_t OpenCursor(std::int32_t h, std::int32_t& err, std::string_view view, std::int32_t hw,
                          BZInifType inif) override {
    return ZuvOpenCursor(h, err, view, hw, inif);
  }
  void CloseCursor(std::int32_t& h, std::int32_t& err) override { ZuvCloseCursor(h, err); }
  std::int32_t ServerHndCursor(std::int32_t h) override { return ZuvServerHndCursor(h); }
  // The caller must return the structure through FreeFisaCursor and not delete it.
  const FISA* FisaCursor(std::int32_t h, std::int32_t& err) override { return ZuvFisaCursor(h, err); }
  void FreeFisaCursor(const FISA*& x) override {
    // A const FISA pointer does not convert to a plain one, so the service gets a local copy of
    // the pointer. The caller's own pointer is therefore cleared separately below.
    FISA* f = const_cast<FISA*>(x);
    ZuvFreeFisaCursor(f);
    x = nullptr;
  }
  void Rentgen(std::int32_t h, std::int32_t& err) override { ZuvRentgen(h, err); }
  std::int32_t CountCursor(std::int32_t h, std::int32_t& err) override { return ZuvCountCursor(h, err); }
  bool ParamsCursor(std::int32_t h, std::string_view params, std::int32_t& err) override {
    return ZuvParamsCursor(h, params, err);
  }
  bool FetchCursor(std::int32_t h, void* x, std::int32_t z, std::int32_t& err, MFETCH m, std::int64_t n) override {
    return ZuvFetchCursor(h, x, z, err, m, n);
  }
  bool SaveCursor(std::int32_t h, const void* ke, std::int32_t z, void* bo, std::int32_t zb, std::int32_t& ren,
                  std::int32_t& err, CUTYS cut) override {
    // ren and err are both 32-bit references, so exchanging them would go unnoticed by the
    // compiler; ren comes first.
    return ZuvSaveCursor(h, ke, z, bo, zb, ren, err, cut);
  }
  std::int32_t PosKeyCursor(std::int32_t h, std::int64_t ky, std::int32_t& err) override {
    return ZuvPosKeyCursor(h, ky, err);
  }
  bool SearchOrderCursor(std::int32_t h, std::string_view s, CSEACURORD scm, std::int32_t& n,
                         std::int32_t& err) override {
    // Here too n stands before err, and both have the same type.
    return ZuvSearchOrderCursor(h, s, scm, n, err);
  }
  // The flat frame routines are this one call with fixed values each.
  bool FrameCursor(std::int32_t h, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup, void*& a,
                   std::int32_t& z, std::int32_t& n, FRACUC frcu, bool fu) override {
    // This call goes through the service's object and not a free function, so the null test is
    // made here. Without the object the base class answers with its refusal, error 1.
    if (ZuvServTbl) return ZuvServTbl->FrameCursor(h, err, frmc, qur, qup, a, z, n, frcu, fu);
    return TNyrFlat::FrameCursor(h, err, frmc, qur, qup, a, z, n, frcu, fu);
  }

  std::string ReadKyStringCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf,
                                 std::int32_t& err) override {
    return ZuvReadKyStringCursor(hCur, kyy, naf, err);
  }
  std::string ReadKyStringTable(std::int32_t hCot, std::int64_t kyy, std::string_view naf,
                                std::int32_t& err) override {
    return ZuvReadKyStringTable(hCot, kyy, naf, err);
  }
  bool ReadKyBlobCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, void*& a, std::int32_t& z,
                        std::int32_t& err) override {
    // A block received in a must go back through FreeBlob with the same z.
    return ZuvReadKyBlobCursor(hCur, kyy, naf, a, z, err);
  }
  bool ReadKyBlobTable(std::int32_t hCot, std::int64_t kyy, std::string_view naf, void*& a, std::int32_t& z,
                       std::int32_t& err) override {
    return ZuvReadKyBlobTable(hCot, kyy, naf, a, z, err);
  }
  void FreeBlob(void*& a, std::int32_t z) override {
    // The block returns to the MemRsv pool with the size it came with. An empty blob has no block,
    // so null is skipped.
    if (a) CountedFree(MemRsv, a, static_cast<std::size_t>(z));
    a = nullptr;
  }
  bool UpdateKyStringCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, std::string_view s,
                            std::int32_t& err) override {
    return ZuvUpdateKyStringCursor(hCur, kyy, naf, s, err);
  }
};

}  // namespace

// Created on the first call and kept until the program exits, so the address given to SetNyrFlat
// stays valid. The object has no data of its own, and C++ makes the creation of a local static
// thread-safe.
TNyrFlat& ZuvFlat() {
  static TZuvFlat flat;
  return flat;
}
