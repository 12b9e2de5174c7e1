// The roles' rules as SQLite's authorizer applies them.
#include "server/access.h"

#include <sqlite3.h>

#include <string>

#include "server/owners.h"
#include "server/sqlfold.h"
#include "server/sqlstore.h"

namespace {

bool OneOf(std::string_view name, std::initializer_list<const char*> names) {
  const std::string u = FoldUpperUtf8(name);
  for (const char* n : names)
    if (u == n) return true;
  return false;
}

std::string_view Or(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// One action of a client's statement, with what the decision needs to know.
struct TAsk {
  TSqlStore& store;
  bool admin, guest;
  int action;
  std::string_view a, b;
};

// Whether the statement's login owns the table; without the owners at hand
// the statement asks for them and is prepared again (TSqlStmt).
enum class Owned { Yes, No, Unknown };
Owned OwnsTable(TAsk& q, std::string_view table) {
  const TTableOwners* owners = q.store.Owners();
  if (!owners) return q.store.WantOwners(), Owned::Unknown;
  const std::string* who = owners->OwnerOf(table);
  return who && *who == q.store.Login() ? Owned::Yes : Owned::No;
}

// A change of the structure of a main table: the admin's, or its owner's.
bool MayChange(TAsk& q, std::string_view table) {
  if (q.admin) return true;
  return !q.guest && OwnsTable(q, table) == Owned::Yes;
}

// The decision for one action of a client's statement.
bool Allowed(TAsk& q) {
  switch (q.action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
      return true;
    case SQLITE_FUNCTION:  // b: the function
      // fts3_tokenizer() hands out an address inside the server; extensions are code.
      return !OneOf(q.b, {"FTS3_TOKENIZER", "LOAD_EXTENSION"});
    case SQLITE_READ:
      if (q.guest) return IsGuestTable(q.a);
      return q.admin || !IsAdminReadTable(q.a);
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      return !q.guest && (q.admin || !IsServerTable(q.a));
    case SQLITE_REINDEX:  // SQLite's build of the index the statement makes; no other
      return q.store.MakesIndex(q.a);
    case SQLITE_CREATE_TEMP_TABLE:
      // Not under a server table's name, which it would hide from the server's
      // own look-ups, nor (checked when it is made) a main table's.
      q.store.NoteStructure();
      return !q.guest && (q.admin || !IsServerTable(q.a));
    case SQLITE_CREATE_TEMP_INDEX:
      q.store.NoteIndex(q.a);
      return !q.guest;
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
      return !q.guest;
    case SQLITE_CREATE_TABLE: {
      q.store.NoteStructure();
      const bool may = !q.guest && (q.admin || !IsServerTable(q.a));
      if (may) q.store.NoteTable(q.a);
      return may;
    }
    case SQLITE_DROP_TABLE:
      q.store.NoteStructure();
      return MayChange(q, q.a);
    case SQLITE_ALTER_TABLE:  // a: the table's schema, b: the table
      q.store.NoteStructure();  // a rename's new name is checked when it is done
      if (q.a == "temp") return !q.guest;
      return MayChange(q, q.b);
    case SQLITE_CREATE_INDEX:  // a: the index, b: its table
      // A unique column or a primary key that is not the rowid of the table
      // the statement makes: asked before the table is the login's.
      q.store.NoteIndex(q.a);
      return q.store.MakesTable(q.b) || MayChange(q, q.b);
    case SQLITE_DROP_INDEX:
      return MayChange(q, q.b);
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
      return q.admin;
    default:
      // Transactions, savepoints, pragmas, ATTACH, DETACH, virtual tables,
      // ANALYZE and whatever a later SQLite adds.
      return false;
  }
}

}  // namespace

bool IsAccountTable(std::string_view name) { return OneOf(name, {"_USERS", "_ACCOUNTS", "_ROLES"}); }

bool IsAdminReadTable(std::string_view name) {
  return IsAccountTable(name) || OneOf(name, {"_OWNERS", "DBSTAT", "SQLITE_DBPAGE"});
}

bool IsGuestTable(std::string_view name) { return OneOf(name, {"LISTLICBAS", "LISTSTORESBAS", "LISTULBAS"}); }

bool IsServerTable(std::string_view name) { return name.starts_with('_') || IsGuestTable(name); }

int Authorize(void* store, int action, const char* a, const char* b, const char*, const char*) {
  auto& s = *static_cast<TSqlStore*>(store);
  if (s.Own()) return SQLITE_OK;
  TAsk q{s, s.Role() == kRoleAdmin, s.Role() == kRoleGuest, action, Or(a), Or(b)};
  if (Allowed(q)) return SQLITE_OK;
  s.NoteDenied();
  return SQLITE_DENY;
}
