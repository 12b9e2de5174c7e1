// What a session's statements may touch, decided by SQLite's authorizer.
//
// A store restricted to a role (TSqlStore::Restrict) asks Authorize about every
// table a statement reads or writes, every statement kind and every schema
// object, when SQLite prepares it, through views and triggers too; the text is
// never read for that. The roles are kRoleAdmin, kRoleGuest and none (a plain
// user, a supplier). The rules:
//   - the account tables (_USERS, _ACCOUNTS, _ROLES) are read and written by
//     the server's own account commands (a TSqlStore::TOwn scope) and by the
//     admin only;
//   - what the sign-in and ALTER USER trust (ListLICBas, ListStoresBas,
//     ListULBas) and the catalogue (every name that begins with "_") are
//     written by the admin and the server's own commands only;
//   - the tables' owners (_OWNERS) and the file's pages and statistics (dbstat,
//     sqlite_dbpage) are read by the admin only;
//   - the "guest" reads the sign-in's tables above and nothing else, and
//     changes nothing;
//   - nobody calls fts3_tokenizer() (an address inside the server) or
//     load_extension();
//   - a table belongs to the login that made it (owners.h); a plain user makes
//     tables (not under a server table's name, with the indexes of their
//     unique columns and keys) and changes the structure
//     (ALTER, DROP, CREATE and DROP INDEX) of its own tables and of its
//     connection's temporary ones only, and no temporary table of its takes a
//     main table's name (it would hide that table on the connection; checked
//     when the statement is done, owners.h); the tables the server made change
//     structure through the admin only;
//   - no client statement begins, ends or nests a transaction (the commands do),
//     runs a pragma, attaches or detaches a file, or makes a virtual table;
//     triggers and views are made and dropped by the admin only, since a
//     trigger runs later under whoever changes its table.
// Statements of the server's own (a TOwn scope) pass unasked. A refused
// statement fails to prepare with SQLITE_AUTH, which the store answers 335.
#pragma once

#include <string_view>

class TSqlStore;

// The roles a login may carry in _ROLES; a login without one is a plain user.
inline constexpr std::string_view kRoleAdmin = "admin";
inline constexpr std::string_view kRoleGuest = "guest";

// SQLite's authorizer for a restricted store (the user data is the store).
int Authorize(void* store, int action, const char* a, const char* b, const char* db, const char* inner);
// True for a table only the server's account commands and the admin touch.
bool IsAccountTable(std::string_view name);
// True for a table only the admin reads: the accounts, the tables' owners, and
// the file's pages and their statistics, which tell of every table's rows.
bool IsAdminReadTable(std::string_view name);
// True for a table the guest may read.
bool IsGuestTable(std::string_view name);
// True for a name of the server's own tables (the accounts, the catalogue and
// what the sign-in trusts), whose rows only the admin changes.
bool IsServerTable(std::string_view name);
