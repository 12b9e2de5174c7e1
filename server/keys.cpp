// The store's keys given once; see keys.h.
#include "server/keys.h"

#include <string_view>

#include "server/catalog.h"
#include "server/cursor.h"
#include "server/sqlfold.h"

namespace {

// A table the earlier build made: its name, its text in the schema and where
// its key's clause ends in that text (" autoincrement" goes there).
struct TOldTable {
  std::string name, sql, key;
  std::size_t keyEnd = 0;
};

constexpr std::string_view kCreate = "CREATE TABLE ";
constexpr std::string_view kAutoincrement = " autoincrement";

// The catalogue's tables whose integer key lacks autoincrement, as the
// earlier build wrote them (SQLite keeps the text of a table as it was made).
bool OldTables(TSqlStore& store, std::vector<TOldTable>& out, std::int32_t& err) {
  std::vector<TSqlRow> rows;
  if (!store.Run("select m.name, m.sql, c.COL, c.TYP from sqlite_master m join _COLUMNS c on upper(c.TAB) = upper(m.name)"
                 " where m.type = 'table' order by m.name",
                 {}, err, &rows))
    return false;
  for (const TSqlRow& r : rows) {
    TDialectType t;
    if (!ParseDialectType(r[3].s, t) || t.kind != lbtKEY || std::string_view(SqliteTypeOf(t)) != "INTEGER") continue;
    const std::string clause = QuoteIdent(r[2].s) + " INTEGER primary key";
    const std::string& sql = r[1].s;
    const std::size_t at = sql.find(clause);
    if (at == std::string::npos) continue;  // not a text of this server's
    const std::size_t end = at + clause.size();
    if (std::string_view(sql).substr(end, kAutoincrement.size()) == kAutoincrement) continue;
    out.push_back({r[0].s, sql, r[2].s, end});
  }
  return true;
}

// Rebuilds one table with autoincrement, the way SQLite's documents change a
// table's definition: a new table, the rows copied, the old one dropped, the
// new one renamed to its name, its indexes and triggers made again.
bool Rebuild(TSqlStore& store, const TOldTable& old, TKeysTaken& taken, std::int32_t& err) {
  const std::string name = QuoteIdent(old.name), fresh = QuoteIdent(old.name + "$keys");
  const std::size_t head = kCreate.size() + name.size();
  if (FoldUpperUtf8(old.sql.substr(0, kCreate.size())) != kCreate || old.sql.compare(kCreate.size(), name.size(), name))
    return err = kErrStore, false;
  const std::string ddl = "create table " + fresh + old.sql.substr(head, old.keyEnd - head) +
                          std::string(kAutoincrement) + old.sql.substr(old.keyEnd);
  std::vector<TSqlRow> aux, count, copied;
  const std::string counting = "select count(*), coalesce(max(" + QuoteIdent(old.key) + "), 0) from ";
  if (!store.Run("select sql from sqlite_master where type in ('index', 'trigger') and tbl_name = ? and sql is not null"
                 " order by rowid",
                 {TSqlValue::MakeText(old.name)}, err, &aux) ||
      !store.Run(counting + name, {}, err, &count) || !store.Run(ddl, {}, err) ||
      !store.Run("insert into " + fresh + " select * from " + name, {}, err) ||
      !store.Run(counting + fresh, {}, err, &copied))
    return false;
  if (copied[0][0].i != count[0][0].i) return err = kErrStore, false;  // no row may be lost
  if (!store.Run("drop table " + name, {}, err) || !store.Run("alter table " + fresh + " rename to " + name, {}, err))
    return false;
  for (const TSqlRow& a : aux)
    if (!store.Run(a[0].s, {}, err)) return false;
  taken = {old.name, count[0][0].i, count[0][1].i};
  return true;
}

}  // namespace

bool TakeOverKeys(TSqlStore& store, std::vector<TKeysTaken>& taken, std::int32_t& err) {
  taken.clear();
  std::vector<TOldTable> old;
  if (!PrepareCatalog(store, err) || !OldTables(store, old, err)) return false;
  if (old.empty()) return true;
  // The rename leaves views and other tables' triggers naming the table as
  // they are: they find the new table under the old name.
  if (!store.Run("pragma legacy_alter_table = on", {}, err)) return false;
  bool ok = store.Run("begin immediate", {}, err);
  for (const TOldTable& t : old) {
    TKeysTaken one;
    ok = ok && Rebuild(store, t, one, err);
    if (ok) taken.push_back(one);
  }
  std::int32_t e = 0;
  if (ok) ok = store.Run("commit", {}, err);
  if (!ok) {
    store.Run("rollback", {}, e);
    taken.clear();
  }
  store.Run("pragma legacy_alter_table = off", {}, e);
  return ok;
}

std::string KeysTakenLine(const TKeysTaken& t) {
  return "table " + t.table + " gives no key twice from now on: " + std::to_string(t.rows) +
         " rows kept, the next key above " + std::to_string(t.highest);
}
