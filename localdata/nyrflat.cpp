// The record access's road to the database access service, and its refusing
// default (see nyrflat.h).
#include "localdata/nyrflat.h"

#include <atomic>

namespace {

// Holds the one pointer through which callers reach the database service, and answers for it while
// none is set. NyrFlat returns the object given to SetNyrFlat or else a shared plain TNyrFlat, so
// callers need no null test. That default does no work and reports failure through
// kErrNoNyrService where a method has an error argument, and through the return value alone where
// it has none.
TNyrFlat gRefusing;
std::atomic<TNyrFlat*> gFlat{nullptr};

// Pairs the error code with the failure value that suits the calling method.
template <class T> T Refuse(std::int32_t& err, T result) {
  err = kErrNoNyrService;
  return result;
}

}  // namespace

// Takes no ownership: the object must outlive its use. Null brings the refusing default back, but
// references handed out earlier still point to the former object.
void SetNyrFlat(TNyrFlat* flat) { gFlat = flat; }

TNyrFlat& NyrFlat() {
  // Loaded once, so that the test and the dereference see the same pointer even if SetNyrFlat runs
  // in between.
  TNyrFlat* f = gFlat.load();
  return f ? *f : gRefusing;
}

std::int32_t TNyrFlat::OpenTableName(std::int32_t, std::int32_t& err, std::string_view, BZInifType) {
  return Refuse(err, 0);
}
std::int32_t TNyrFlat::OpenTaFleName(std::int32_t, std::int32_t& err, std::string_view, const FISA*, std::int32_t) {
  return Refuse(err, 0);
}
// False is all the caller learns here, and the buffer is left unwritten.
bool TNyrFlat::RdTbl(std::int32_t, std::int32_t, void*) { return false; }
bool TNyrFlat::AddTbl(std::int32_t, const void*) { return false; }
bool TNyrFlat::AddBlockTbl(std::int32_t, const void*, std::int32_t, std::int32_t& err) { return Refuse(err, false); }
// With no error argument, -1 keeps a refusal apart from an empty table's 0.
std::int32_t TNyrFlat::RecordCountTbl(std::int32_t) { return -1; }

std::int32_t TNyrFlat::OpenCursor(std::int32_t, std::int32_t& err, std::string_view, std::int32_t, BZInifType) {
  return Refuse(err, 0);
}
// The caller's handle keeps its value; it is not cleared.
void TNyrFlat::CloseCursor(std::int32_t&, std::int32_t& err) { err = kErrNoNyrService; }
std::int32_t TNyrFlat::ServerHndCursor(std::int32_t) { return 0; }
// The type is spelled out because a bare nullptr would be deduced as std::nullptr_t.
const FISA* TNyrFlat::FisaCursor(std::int32_t, std::int32_t& err) { return Refuse<const FISA*>(err, nullptr); }
void TNyrFlat::Rentgen(std::int32_t, std::int32_t& err) { err = kErrNoNyrService; }
std::int32_t TNyrFlat::CountCursor(std::int32_t, std::int32_t& err) { return Refuse(err, 0); }
bool TNyrFlat::ParamsCursor(std::int32_t, std::string_view, std::int32_t& err) { return Refuse(err, false); }
bool TNyrFlat::FetchCursor(std::int32_t, void*, std::int32_t, std::int32_t& err, MFETCH, std::int64_t) {
  return Refuse(err, false);
}
// The unnamed reference argument is not written, so after a refusal it still holds the caller's
// value.
bool TNyrFlat::SaveCursor(std::int32_t, const void*, std::int32_t, void*, std::int32_t, std::int32_t&,
                          std::int32_t& err, CUTYS) {
  return Refuse(err, false);
}
std::int32_t TNyrFlat::PosKeyCursor(std::int32_t, std::int64_t, std::int32_t& err) { return Refuse(err, -1); }
bool TNyrFlat::SearchOrderCursor(std::int32_t, std::string_view, CSEACURORD, std::int32_t&, std::int32_t& err) {
  return Refuse(err, false);
}
bool TNyrFlat::FrameCursor(std::int32_t, std::int32_t& err, FCUROL, std::int32_t, std::int32_t, void*& a,
                           std::int32_t& z, std::int32_t&, FRACUC, bool) {
  // Cleared so that the caller cannot go on with a block and size left from an earlier call.
  a = nullptr;
  z = 0;
  return Refuse(err, false);
}
// An empty string does not by itself show the refusal; err has to be checked.
std::string TNyrFlat::ReadKyStringCursor(std::int32_t, std::int64_t, std::string_view, std::int32_t& err) {
  return Refuse(err, std::string());
}
std::string TNyrFlat::ReadKyStringTable(std::int32_t, std::int64_t, std::string_view, std::int32_t& err) {
  return Refuse(err, std::string());
}
bool TNyrFlat::ReadKyBlobCursor(std::int32_t, std::int64_t, std::string_view, void*& a, std::int32_t& z,
                                std::int32_t& err) {
  a = nullptr;
  z = 0;
  return Refuse(err, false);
}
bool TNyrFlat::ReadKyBlobTable(std::int32_t, std::int64_t, std::string_view, void*& a, std::int32_t& z,
                               std::int32_t& err) {
  a = nullptr;
  z = 0;
  return Refuse(err, false);
}
// Nothing is kept for a service set later, so a refused update is lost unless the caller repeats
// it.
bool TNyrFlat::UpdateKyStringCursor(std::int32_t, std::int64_t, std::string_view, std::string_view,
                                    std::int32_t& err) {
  return Refuse(err, false);
}
