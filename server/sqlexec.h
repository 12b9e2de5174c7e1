// The SQL texts of command 42: user statements, the translator seam, changes over the store.
//
// ExecClientSql runs one client text on a database's store inside the caller's
// transaction. The text passes the optional translator (a rewrite of another
// SQL form into the server's dialect), then TranslateSql with the store's
// catalogue, and runs with its literals bound as parameters. CREATE USER and
// ALTER USER are answered by RunUserStatement (server/signin.h): the password
// reaches only the account store, which keeps a salted hash of it; CALL by
// RunCall. Everything else runs as the store's role allows (server/access.h).
// Texts that go to a log pass MaskPasswords first.
//   TSqlExecOutcome out; int32_t err;
//   if (!ExecClientSql(db.store, text, nullptr, 100000, {"IVANOV", ""}, out, err)) ... err ...
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/sqlstore.h"

// Rewrites a client text in place before the dialect's translation; false with err refuses it.
using TSqlTranslator = std::function<bool(std::string& text, std::int32_t& err)>;

// What a statement did: the rows changed and the row inserted.
struct TSqlExecOutcome {
  std::int64_t changes = 0;  // rows the statement changed
  bool inserted = false;     // an INSERT that stored rows
  std::int64_t lastKey = 0;  // the key (row id) of its last row
};

// Who runs the text: the session's login and its role (access.h; "" for none),
// and how it waits for its turn among the writers before a write transaction
// of its own (none: SQLite's busy wait alone).
struct TSqlCaller {
  std::string login, role;
  std::function<bool(std::int32_t& err)> turn;
};

// The text with the literal after every PASSWORD word replaced by '***'.
std::string MaskPasswords(std::string_view text);

// Runs text; iterations is the work factor of new password hashes. Errors:
// those of RunUserStatement and RunCall, 335 a text that does not parse or
// that the role may not run (a transaction's begin or end among them: the
// commands do that), the store's codes otherwise.
bool ExecClientSql(TSqlStore& store, std::string_view text, const TSqlTranslator& translate,
                   std::uint32_t iterations, const TSqlCaller& caller, TSqlExecOutcome& out, std::int32_t& err);
