// The owners of the store's tables in _OWNERS.
#include "server/owners.h"

#include <algorithm>

#include "server/access.h"
#include "server/sqlstore.h"

namespace {

// A table name as SQLite compares it.
std::string NameKey(std::string_view name) {
  std::string k(name);
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return k;
}

// The names of a that b lacks.
std::vector<std::string> Missing(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> out;
  for (const auto& n : a)
    if (std::find(b.begin(), b.end(), n) == b.end()) out.push_back(n);
  return out;
}

}  // namespace

bool TTableOwners::Load(TSqlStore& store, std::int32_t& err) {
  TSqlStore::TOwn own(store);
  // Cleared first, so a failed load leaves no owners from an earlier one.
  owners_.clear();
  std::vector<TSqlRow> rows;
  // Looks for the table first, because a select from a missing table would be an error and not an
  // empty result.
  if (!store.Run("select 1 from main.sqlite_master where type = 'table' and name = '_OWNERS'", {}, err, &rows))
    return false;
  if (rows.empty()) return true;
  rows.clear();
  if (!store.Run("select NAME, LOGIN from main._OWNERS", {}, err, &rows)) return false;
  for (const TSqlRow& r : rows) owners_[NameKey(r[0].s)] = r[1].s;
  return true;
}

// The pointer leads into owners_, so it holds only until the next Load or the end of this object.
const std::string* TTableOwners::OwnerOf(std::string_view table) const {
  const auto it = owners_.find(NameKey(table));
  return it == owners_.end() ? nullptr : &it->second;
}

bool MainTables(TSqlStore& store, std::vector<std::string>& names, std::int32_t& err) {
  TSqlStore::TOwn own(store);
  std::vector<TSqlRow> rows;
  names.clear();
  if (!store.Run("select name from main.sqlite_master where type = 'table'", {}, err, &rows)) return false;
  for (const TSqlRow& r : rows) names.push_back(r[0].s);
  return true;
}

bool RecordTableOwners(TSqlStore& store, const std::vector<std::string>& before, const std::string& login,
                       bool admin, std::int32_t& err) {
  // Read before _OWNERS may be created below; otherwise _OWNERS would itself count as a new table
  // and be given to login.
  std::vector<std::string> after;
  if (!MainTables(store, after, err)) return false;
  // With A and B before and A and C after, made is C and gone is B, which is taken for a rename.
  const std::vector<std::string> made = Missing(after, before), gone = Missing(before, after);
  // A statement that changes no table name neither reads nor creates _OWNERS.
  if (made.empty() && gone.empty()) return true;
  TTableOwners owners;
  if (!owners.Load(store, err)) return false;
  std::string owner = login;
  if (made.size() == 1 && gone.size() == 1) {
    // A rename: the table keeps its owner, and a plain user's table cannot take a name the server trusts.
    if (!admin && IsServerTable(made[0])) return err = kErrSyntax, false;
    const std::string* was = owners.OwnerOf(gone[0]);
    // A renamed server table stays without a row: the empty owner makes the insert loop skip it.
    if (!was) owner.clear();
    else owner = *was;
  }
  TSqlStore::TOwn own(store);
  if (!store.Run("create table if not exists main._OWNERS (NAME text primary key collate nocase, LOGIN text not null)",
                 {}, err))
    return false;
  // Deletes come before inserts. Missing compares names exactly, so renaming GOODS to Goods puts
  // one in each list, while NAME ignores case: a later delete would remove the new row.
  for (const auto& n : gone)
    if (!store.Run("delete from main._OWNERS where NAME = ?", {TSqlValue::MakeText(n)}, err)) return false;
  for (const auto& n : made)
    if (!owner.empty() && !store.Run("insert or replace into main._OWNERS (NAME, LOGIN) values (?, ?)",
                                     {TSqlValue::MakeText(n), TSqlValue::MakeText(owner)}, err))
      return false;
  return true;
}

bool NoTableHidden(TSqlStore& store, std::int32_t& err) {
  TSqlStore::TOwn own(store);
  std::vector<TSqlRow> rows;
  if (!store.Run("select name, name collate nocase in (select name from main.sqlite_master where type = 'table') "
                 "from temp.sqlite_master where type = 'table'",
                 {}, err, &rows))
    return false;
  // r[1] is the result of the in test, 1 when a main table has the same name in any case. SQLite
  // looks up an unqualified name among temporary tables first, so a temporary goods would hide
  // GOODS.
  for (const TSqlRow& r : rows)
    if (r[1].i || IsServerTable(r[0].s)) return err = kErrSyntax, false;
  return true;
}
