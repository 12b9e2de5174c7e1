// The database access service's connection, transaction and statement routines
// as the workstation's units call them. Those units also open data handles, and
// the service's header cannot meet the record access's in one unit (both name
// the source kinds), so they reach the service through these few routines.
//
//   std::int32_t err = 0, rows = 0;
//   if (WsBeginTransaction(db, false, err) && WsSetTransaction(db, SetBit(ataNotLockOnRead), SetBit(ataLockingTables), err)
//       && WsExecuteSQL(db, " Delete ...", err, rows))
//     WsCommitTransaction(db, err);
//   else
//     WsRollbackTransaction(db, err);
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/pipes.h"

std::int32_t WsConnToDB(std::string_view database, std::string_view server, std::string_view computer,
                        TPRONIP transport, std::string_view user, std::string_view password, std::int32_t& kod,
                        std::int32_t& err);
void WsDisConnDB(std::int32_t& handle, std::int32_t& err);
// True when the transaction began.
bool WsBeginTransaction(std::int32_t handle, bool autocommit, std::int32_t& err);
bool WsSetTransaction(std::int32_t handle, std::uint32_t application, std::uint32_t data, std::int32_t& err);
bool WsCommitTransaction(std::int32_t handle, std::int32_t& err);
void WsRollbackTransaction(std::int32_t handle, std::int32_t& err);
bool WsExecuteSQL(std::int32_t handle, std::string_view text, std::int32_t& err, std::int32_t& rows);
std::int64_t WsLastInsertKey(std::int32_t handle, std::int32_t& err);
