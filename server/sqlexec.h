// The SQL texts of command 42: user statements, the translator seam, changes over the store.
//
// ExecClientSql runs one client text on a database's store inside the caller's
// transaction. CREATE USER and ALTER USER ... PASSWORD are answered here: the
// password reaches only the account store, which keeps a salted hash of it.
// Every other text passes the optional translator (a rewrite of another SQL
// form into the server's dialect), then TranslateSql, and runs with its
// literals bound as parameters. Texts that go to a log pass MaskPasswords first.
//   TSqlExecOutcome out; int32_t err;
//   if (!ExecClientSql(db.store, text, nullptr, 100000, out, err)) ... err ...
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/sqlstore.h"

// Rewrites a client text in place before the dialect's translation; false with err refuses it.
using TSqlTranslator = std::function<bool(std::string& text, std::int32_t& err)>;

struct TSqlExecOutcome {
  std::int64_t changes = 0;  // rows the statement changed
  bool inserted = false;     // an INSERT that stored rows
  std::int64_t lastKey = 0;  // the key (row id) of its last row
};

// A user statement: CREATE USER or ALTER USER login PASSWORD 'text' [TAG value] [MULTIREG].
struct TUserStmt {
  bool create = false;
  std::string login, password;
};

// isUser is false for any other statement. A user statement that does not
// parse gives false with err 335.
bool ParseUserStatement(std::string_view text, TUserStmt& st, bool& isUser, std::int32_t& err);

// The text with the literal after every PASSWORD word replaced by '***'.
std::string MaskPasswords(std::string_view text);

// Runs text; iterations is the work factor of new password hashes. Errors:
// 200 ALTER USER of an unknown login, 201 CREATE USER of an existing one,
// 335 a text that does not parse, the store's codes otherwise.
bool ExecClientSql(TSqlStore& store, std::string_view text, const TSqlTranslator& translate,
                   std::uint32_t iterations, TSqlExecOutcome& out, std::int32_t& err);
