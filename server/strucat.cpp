// The server's catalogue of record structures; see strucat.h.
#include "server/strucat.h"

#include "foundation/strings.h"
#include "server/catalog.h"
#include "server/cursor.h"

// Keeps descriptions of record structures in two tables and tells from them which structure each
// cursor reads. The tables must exist before RecordServerStructure adds a description: a row in
// _STRUCTURES, whose key it reads back, the view over the fields, then the field rows under that
// key. FillCursorFrames only reads the two tables and copies the newest description for each
// cursor into a temporary table; without them it leaves that table empty and succeeds.
bool PrepareStructureCatalog(TSqlStore& store, std::int32_t& err) {
  std::vector<TSqlRow> rows;
  if (!store.Run("select count(*) from sqlite_master where name in ('_STRUCTURES', '_FIELDS')", {}, err, &rows))
    return false;
  if (!rows.empty() && rows[0][0].i == 2) return true;
  return CreateDialectTable(store, "_STRUCTURES", "KYY LONGINT PRIMARY KEY, NAM STRING(32)", err) &&
         CreateDialectTable(store, "_FIELDS",
                            "KYY LONGINT PRIMARY KEY, SRU LONGINT, ORD WORD, NAM STRING(32), LEN WORD, TFBS BYTE, "
                            "LOGF BYTE",
                            err);
}

namespace {

// The view of one structure's fields with their offsets in the record.
bool CreateFieldsView(TSqlStore& store, const std::string& name, std::int32_t& err) {
  // A view's text cannot hold bound parameters, so the name goes in as a literal with its quotes
  // doubled: O'X becomes 'O''X'.
  std::string literal = "'";
  for (char c : name) literal += c == '\'' ? std::string("''") : std::string(1, c);
  literal += "'";
  // A field's offset is the sum of the lengths before it: lengths 4 and 11 give 0 and 4. The join
  // is by name, so one view serves every description of that name, told apart by sru.
  return store.Run("create view if not exists " + QuoteIdent(name + "_FIELDS") +
                       " as select f.SRU as sru, f.NAM as nam, '' as dom,"
                       " (select coalesce(sum(g.LEN), 0) from _FIELDS g where g.SRU = f.SRU and g.ORD < f.ORD) as ofx,"
                       " f.LEN as siz, f.TFBS as fbt, f.LOGF as lbt"
                       " from _FIELDS f join _STRUCTURES s on s.KYY = f.SRU where s.NAM = " +
                       literal,
                   {}, err);
}

}  // namespace

bool RecordServerStructure(TSqlStore& store, const FISA& x, std::int32_t& err) {
  if (!store.Run("insert into _STRUCTURES (NAM) values (?)", {TSqlValue::MakeText(UpStr(x.tit))}, err)) return false;
  std::vector<TSqlRow> rows;
  // The highest key is the new row's as long as no other writer adds a description between the two
  // statements.
  if (!store.Run("select max(KYY) from _STRUCTURES", {}, err, &rows) || rows.empty()) return false;
  const std::int64_t key = rows[0][0].i;
  if (!CreateFieldsView(store, UpStr(x.tit), err)) return false;
  std::int64_t ord = 0;
  for (const FIPRA& f : x.paf)
    if (!store.Run("insert into _FIELDS (SRU, ORD, NAM, LEN, TFBS, LOGF) values (?, ?, ?, ?, ?, ?)",
                   {TSqlValue::MakeInt(key), TSqlValue::MakeInt(++ord), TSqlValue::MakeText(UpStr(f.tit)),
                    TSqlValue::MakeInt(f.lenf), TSqlValue::MakeInt(f.tfbs), TSqlValue::MakeInt(f.logf)},
                   err))
      return false;
  return true;
}

bool FillCursorFrames(TSqlStore& store, const std::vector<std::pair<std::int32_t, std::string>>& cursors,
                      std::int32_t& err) {
  TSqlStore::TOwn own(store);  // the server's own table, filled from its catalogue
  if (!store.Run("create temp table if not exists \"$CUFRAMES\" (CHND INTEGER, STRUKERNNAME TEXT, "
                 "STRUKERNID INTEGER, STRUKERNFIELDS INTEGER, STRUKERNSIZE INTEGER)",
                 {}, err) ||
      !store.Run("delete from temp.\"$CUFRAMES\"", {}, err))
    return false;
  std::vector<TSqlRow> rows;
  // A failed look for the tables goes to e, so err stays untouched when the call returns true.
  std::int32_t e = 0;
  if (!store.Run("select count(*) from sqlite_master where name in ('_STRUCTURES', '_FIELDS')", {}, e, &rows) ||
      rows.empty() || rows[0][0].i != 2)
    return true;  // no catalogue: no cursor has a described structure
  // The select yields no row for a table without a description, so nothing is inserted for that
  // cursor.
  for (const auto& [handle, table] : cursors)
    if (!store.Run("insert into temp.\"$CUFRAMES\" select ?, s.NAM, s.KYY,"
                   " (select count(*) from _FIELDS f where f.SRU = s.KYY),"
                   " (select coalesce(sum(f.LEN), 0) from _FIELDS f where f.SRU = s.KYY)"
                   " from _STRUCTURES s where s.NAM = upper(?) order by s.KYY desc limit 1",
                   {TSqlValue::MakeInt(handle), TSqlValue::MakeText(table)}, err))
      return false;
  return true;
}
