// The service's routines for the workstation's units; see wszuv.h.
#include "workstation/wszuv.h"

#include "dbclient/zuv.h"

// Forwards each call to the database service's matching routine with the arguments unchanged, and
// hands back its result and whatever it leaves in the reference parameters. Nothing is kept
// between calls, so the caller carries the handle from one to the next.
std::int32_t WsConnToDB(std::string_view database, std::string_view server, std::string_view computer,
                        TPRONIP transport, std::string_view user, std::string_view password, std::int32_t& kod,
                        std::int32_t& err) {
  return ZuvConnToDB(database, server, computer, transport, user, password, kod, err);
}

void WsDisConnDB(std::int32_t& handle, std::int32_t& err) { ZuvDisConnDB(handle, err); }

bool WsBeginTransaction(std::int32_t handle, bool autocommit, std::int32_t& err) {
  // Cleared first because the test below reads it: a code left from an earlier call could make a
  // begun transaction look failed.
  err = 0;
  // Both signs must agree: a nonzero result with err at 5 still gives false.
  return ZuvBeginTransaction(handle, autocommit, err) != 0 && err == 0;
}

bool WsSetTransaction(std::int32_t handle, std::uint32_t application, std::uint32_t data, std::int32_t& err) {
  return ZuvSetTransaction(handle, application, data, err);
}

bool WsCommitTransaction(std::int32_t handle, std::int32_t& err) { return ZuvCommitTransaction(handle, err); }

void WsRollbackTransaction(std::int32_t handle, std::int32_t& err) { ZuvRollbackTransaction(handle, err); }

bool WsExecuteSQL(std::int32_t handle, std::string_view text, std::int32_t& err, std::int32_t& rows) {
  return ZuvExecuteSQL(handle, text, err, rows);
}

std::int64_t WsLastInsertKey(std::int32_t handle, std::int32_t& err) { return ZuvLastInsertKey(handle, err); }
