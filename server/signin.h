// The server side of the sign-in: the user statements, with the password checked here.
//
// The workstation looks its supplier's account up as the guest and then runs
// ALTER USER (or CREATE USER when the server answers 200) for the typed login
// and password. The server, not the client, decides: the account row of the
// login must exist, carry that TAG (its key), not be switched off and not be a
// reserved name, and the password must match the account's hash. Only then is
// the database user refreshed or made. Nothing here logs a password.
// An administrator (kRoleAdmin, access.h) manages users freely; any other user may
// only give its own login a new password.
//   TSqlText t;  TranslateSql(text, t, err, &cat);
//   if (t.kind == TSqlText::User) RunUserStatement(store, t.user, login, role, err);
//   // err: 0 done, 101 unknown or refused login, 102 wrong password,
//   //      200 ALTER of a login without a user, 105 CREATE of an existing one,
//   //      335 a statement the caller may not run
#pragma once

#include <cstdint>
#include <string_view>

#include "server/dialect.h"
#include "server/sqlstore.h"
#include "server/users.h"

// Runs a user statement for the session's login and role. Not to write, it
// makes every check and hash the statement needs and stores nothing; hashes,
// when given, keeps those hashes for the run that writes.
bool RunUserStatement(TSqlStore& store, const TUserStmt& u, std::string_view login, std::string_view role,
                      std::int32_t& err, std::uint32_t iterations = 100000, TPasswordHashes* hashes = nullptr,
                      bool write = true);
// CALL: SET_TRANSACTION(flags) and Close_Form_Client(n) are accepted and do
// nothing; any other procedure is refused with 335.
bool RunCall(const TSqlText& call, std::int32_t& err);
