// The roles' rules as SQLite's authorizer applies them.
#include "server/access.h"

#include <sqlite3.h>

#include <string>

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

// The decision for one action of a client's statement.
bool Allowed(const std::string& role, int action, std::string_view a, std::string_view b) {
  const bool admin = role == "admin", guest = role == "guest";
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return true;
    case SQLITE_READ:
      if (guest) return IsGuestTable(a);
      return admin || !IsAccountTable(a);
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      return !guest && (admin || !IsAccountTable(a));
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_ALTER_TABLE:
      // The structure synchronisation of the workstation makes and alters tables.
      return !guest && (admin || !IsAccountTable(action == SQLITE_ALTER_TABLE ? b : a));
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
      return !guest && (admin || !IsAccountTable(b));
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
      return admin;
    default:
      // Transactions, savepoints, pragmas, ATTACH, DETACH, virtual tables,
      // ANALYZE, REINDEX and whatever a later SQLite adds.
      return false;
  }
}

}  // namespace

bool IsAccountTable(std::string_view name) { return OneOf(name, {"_USERS", "_ACCOUNTS", "_ROLES"}); }

bool IsGuestTable(std::string_view name) { return OneOf(name, {"LISTLICBAS", "LISTSTORESBAS", "LISTULBAS"}); }

int Authorize(void* store, int action, const char* a, const char* b, const char*, const char*) {
  const auto& s = *static_cast<const TSqlStore*>(store);
  if (s.Own()) return SQLITE_OK;
  return Allowed(s.Role(), action, Or(a), Or(b)) ? SQLITE_OK : SQLITE_DENY;
}
