// What a session's statements may touch, decided by SQLite's authorizer.
//
// A store restricted to a role (TSqlStore::Restrict) asks Authorize about every
// table a statement reads or writes, every statement kind and every schema
// object, when SQLite prepares it, through views and triggers too; the text is
// never read for that. The rules:
//   - the account tables (_USERS, _ACCOUNTS, _ROLES) are read and written by
//     the server's own account commands (a TSqlStore::TOwn scope) and by the
//     "admin" role only;
//   - the "guest" reads the account look-up's tables (ListLICBas, ListStoresBas,
//     ListULBas) and nothing else, and changes nothing;
//   - no client statement begins, ends or nests a transaction (the commands do),
//     runs a pragma, attaches or detaches a file, or makes a virtual table;
//     triggers and views are made and dropped by the admin only, since a
//     trigger runs later under whoever changes its table.
// Statements of the server's own (a TOwn scope) pass unasked. A refused
// statement fails to prepare with SQLITE_AUTH, which the store answers 335.
#pragma once

#include <string_view>

class TSqlStore;

// SQLite's authorizer for a restricted store (the user data is the store).
int Authorize(void* store, int action, const char* a, const char* b, const char* db, const char* inner);
// True for a table only the server's account commands and the admin touch.
bool IsAccountTable(std::string_view name);
// True for a table the guest may read.
bool IsGuestTable(std::string_view name);
