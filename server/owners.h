// Whose a table is: the login that made it, kept in the store's table _OWNERS.
//
// A client's statement that makes, drops or renames a table of the main schema
// runs inside a savepoint of its own; when it is done, the main schema's tables
// before and after it tell what it did, and _OWNERS follows in the same
// transaction (a rollback takes both back):
//   - a table that was not there before belongs to the statement's login;
//   - a dropped table's row goes;
//   - a renamed table keeps its owner (one name gone and one new in the same
//     statement: SQLite's ALTER TABLE renames one table at a time).
// A table without a row is the server's: the workstation's schema, the
// catalogue and the accounts, made by the server's own statements. The role
// rules (access.h) read the owners through TTableOwners.
//   TTableOwners owners;  owners.Load(store, err);  owners.OwnerOf("GOODS");
//   std::vector<std::string> before;  MainTables(store, before, err);
//   ... the statement ...
//   RecordTableOwners(store, before, "PETROV", false, err);
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TSqlStore;

// The owners of the store's tables at one moment, by name as SQLite compares
// names (ASCII letters without case, other bytes as they are).
class TTableOwners {
 public:
  // Reads _OWNERS (no owner at all while the table is missing).
  bool Load(TSqlStore& store, std::int32_t& err);
  // The table's owner; null for a table of the server's.
  const std::string* OwnerOf(std::string_view table) const;

 private:
  std::map<std::string, std::string> owners_;
};

// The names of the main schema's tables.
bool MainTables(TSqlStore& store, std::vector<std::string>& names, std::int32_t& err);
// Brings _OWNERS up to the main schema's tables after a statement of login's
// that had the tables before. A rename onto the name of a server table
// (access.h) by anyone but the admin fails with 335 and changes nothing here;
// the caller then undoes the statement.
bool RecordTableOwners(TSqlStore& store, const std::vector<std::string>& before, const std::string& login,
                       bool admin, std::int32_t& err);
// False with 335 when a temporary table of the connection has a server
// table's name (access.h) or a main table's: it would hide that table.
bool NoTableHidden(TSqlStore& store, std::int32_t& err);
