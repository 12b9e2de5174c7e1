// The window's database calls: thin wrappers that add the window number; only
// opening a cursor adds a warning of its own.
#include "toolkit/core/wformdb.h"

#include <string>

#include "dbclient/protocol.h"
#include "foundation/cp1251.h"
#include "toolkit/core/wform.h"

namespace {

TWFormDbSeams gDb;

// An absent layer answers like a failed call.
constexpr std::int32_t kNoLayer = 1;

}  // namespace

void SetWFormDbSeams(const TWFormDbSeams& seams) { gDb = seams; }

bool TWForm::SelectNyr(std::int32_t conn, const std::string& select, BDSK& dat, DSOPEL opts) {
  if (gDb.selectUbn && gDb.selectUbn(conn, select, FHandleNyr, dat, opts)) return true;
  if (!gDb.selectUbn) dat.crex = kNoLayer;
  if (!FNoErrorSourcesOpen && !InSet(opts, doplNoErrMess)) {
    const std::string tail = std::string(10, ' ') + "\r\n";
    MassWarningX("Не открыть курсор ["_w + select + "]" + tail + "Ошибка "_w + std::to_string(dat.crex) + tail,
                 "SelectNyr");
  }
  return false;
}

bool TWForm::TempTableNyr(std::int32_t conn, const std::string& name, const FISA& fis, BDSK& dat, DSOPEL opts) {
  if (!gDb.tempTableUbn) {
    dat.crex = kNoLayer;
    return false;
  }
  return gDb.tempTableUbn(conn, name, FHandleNyr, fis, dat, opts);
}

void TWForm::CloseNyr(BDSK& dat) {
  if (gDb.closeUbn) gDb.closeUbn(dat);
}

std::int64_t TWForm::BeginTransactionEx(std::int32_t conn, bool yA, std::int32_t& err) {
  err = kNoLayer;
  return gDb.beginTransaction ? gDb.beginTransaction(conn, yA, FHandleNyr, err) : 0;
}

bool TWForm::BeginTransactionNyr(std::int32_t conn, bool yA) {
  std::int32_t err = 0;
  return BeginTransactionEx(conn, yA, err) != 0;
}

bool TWForm::BeginTransactionAUT(std::int32_t conn) {
  if (!BeginTransactionNyr(conn, true)) return false;
  std::int32_t err = 0;
  return SetTransaction(conn, 1u << ataNotLockOnRead, 0, err);
}

bool TWForm::CommitTransaction(std::int32_t conn, std::int32_t& err) {
  err = kNoLayer;
  return gDb.commitTransaction && gDb.commitTransaction(conn, FHandleNyr, err);
}

bool TWForm::CommitTransactionNyr(std::int32_t conn) {
  std::int32_t err = 0;
  return CommitTransaction(conn, err);
}

void TWForm::RollbackTransaction(std::int32_t conn, std::int32_t& err) {
  err = kNoLayer;
  if (gDb.rollbackTransaction) gDb.rollbackTransaction(conn, FHandleNyr, err);
}

void TWForm::RollbackTransactionNyr(std::int32_t conn) {
  std::int32_t err = 0;
  RollbackTransaction(conn, err);
}

bool TWForm::SetTransaction(std::int32_t conn, std::uint32_t apl, std::uint32_t dpl, std::int32_t& err) {
  err = kNoLayer;
  return gDb.setTransaction && gDb.setTransaction(conn, apl, dpl, FHandleNyr, err);
}

bool TWForm::ExecuteSQL(std::int32_t conn, const std::string& sql, std::int32_t& err, std::int32_t& rows) {
  err = kNoLayer;
  return gDb.executeSql && gDb.executeSql(conn, sql, FHandleNyr, err, rows);
}

bool TWForm::SqlNyr(std::int32_t conn, const std::string& sql) {
  std::int32_t err = 0, rows = 0;
  return ExecuteSQL(conn, sql, err, rows);
}

std::int64_t TWForm::LastInsertKey(std::int32_t conn, std::int32_t& err) {
  err = kNoLayer;
  return gDb.lastInsertKey ? gDb.lastInsertKey(conn, FHandleNyr, err) : 0;
}

void TWForm::CloseSourcesNyr() {
  for (IWProtocol* c : Ctrl())
    if (c->WKind() == TWKind::Grid) c->CloseSourceNyr();
}

// The window's registration with the server ends with it; nothing is reported.
void TWForm::UnRegWindow() {
  if (FHReg == 0) return;
  BeginTransactionNyr(FHReg, true);
  SqlNyr(FHReg, "call Close_Form_Client(" + std::to_string(FHandleNyr) + ")");
  CommitTransactionNyr(FHReg);
}
