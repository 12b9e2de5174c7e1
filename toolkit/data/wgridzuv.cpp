// The statement and transaction wrappers of wgridsql.h: the window's own
// wrappers with a window, the database service's routines without.
#include "dbclient/zuv.h"
#include "toolkit/core/wform.h"
#include "toolkit/data/wgridsql.h"

// Sends each transaction or statement call to the window's own method when w is given and to the
// matching Zuv routine when it is null, handing back the result and err as the callee left them; a
// nonzero autoCommit becomes true.
std::int64_t BegTransX(TWForm* w, std::int32_t conn, std::uint8_t autoCommit, std::int32_t& err) {
  return w ? w->BeginTransactionEx(conn, autoCommit != 0, err) : ZuvBeginTransaction(conn, autoCommit != 0, err);
}

bool CommitX(TWForm* w, std::int32_t conn, std::int32_t& err) {
  return w ? w->CommitTransaction(conn, err) : ZuvCommitTransaction(conn, err);
}

// Nothing is returned, so err is the caller's only sign of a failed rollback.
void RollbackX(TWForm* w, std::int32_t conn, std::int32_t& err) {
  if (w) w->RollbackTransaction(conn, err);
  else ZuvRollbackTransaction(conn, err);
}

bool SetTransX(TWForm* w, std::int32_t conn, std::uint32_t apl, std::uint32_t dpl, std::int32_t& err) {
  return w ? w->SetTransaction(conn, apl, dpl, err) : ZuvSetTransaction(conn, apl, dpl, err);
}

// Both err and rows are filled by whichever side runs the statement.
bool ExecSqlX(TWForm* w, std::int32_t conn, const std::string& sql, std::int32_t& err, std::int32_t& rows) {
  return w ? w->ExecuteSQL(conn, sql, err, rows) : ZuvExecuteSQL(conn, sql, err, rows);
}

std::int64_t LastInsKeyX(TWForm* w, std::int32_t conn, std::int32_t& err) {
  return w ? w->LastInsertKey(conn, err) : ZuvLastInsertKey(conn, err);
}
