// The window's transactions and SQL statements: the database service's flat
// routines with the window number as the request's window tag.
#include <string>

#include "dbclient/wire/protocol.h"
#include "dbclient/zuv.h"
#include "toolkit/core/wform.h"

// The service's routines take the connection by reference; the window's
// caller keeps its own.
std::int64_t TWForm::BeginTransactionEx(std::int32_t conn, bool yA, std::int32_t& err) {
  return ZuvBeginTransactionEx(conn, yA, FHandleNyr, err);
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
  return ZuvCommitTransactionEx(conn, FHandleNyr, err);
}

bool TWForm::CommitTransactionNyr(std::int32_t conn) {
  std::int32_t err = 0;
  return CommitTransaction(conn, err);
}

void TWForm::RollbackTransaction(std::int32_t conn, std::int32_t& err) {
  ZuvRollbackTransactionEx(conn, FHandleNyr, err);
}

void TWForm::RollbackTransactionNyr(std::int32_t conn) {
  std::int32_t err = 0;
  RollbackTransaction(conn, err);
}

bool TWForm::SetTransaction(std::int32_t conn, std::uint32_t apl, std::uint32_t dpl, std::int32_t& err) {
  return ZuvSetTransactionEx(conn, apl, dpl, FHandleNyr, err);
}

bool TWForm::ExecuteSQL(std::int32_t conn, const std::string& sql, std::int32_t& err, std::int32_t& rows) {
  return ZuvExecuteSQLEx(conn, sql, FHandleNyr, err, rows);
}

bool TWForm::SqlNyr(std::int32_t conn, const std::string& sql) {
  std::int32_t err = 0, rows = 0;
  return ExecuteSQL(conn, sql, err, rows);
}

std::int64_t TWForm::LastInsertKey(std::int32_t conn, std::int32_t& err) {
  return ZuvLastInsertKeyEx(conn, FHandleNyr, err);
}

// The window's registration with the server ends with it; nothing is reported.
void TWForm::UnRegWindow() {
  if (FHReg == 0) return;
  BeginTransactionNyr(FHReg, true);
  SqlNyr(FHReg, "call Close_Form_Client(" + std::to_string(FHandleNyr) + ")");
  CommitTransactionNyr(FHReg);
}
