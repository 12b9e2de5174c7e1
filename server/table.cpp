// A remote table source over a store table.
#include "server/table.h"

#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/sqldialect.h"
#include "foundation/cp1251.h"

namespace {

// The columns and values of a record's fields that the table has; the key
// field is left out when skipKey says so.
void RecordValues(const TTableInfo& info, const FISA& fi, const TFieldMap& map, const std::string& rec,
                  bool skipKey, std::vector<std::string>& cols, std::vector<TSqlValue>& values) {
  for (std::size_t f = 0; f < fi.paf.size(); ++f) {
    const FIPRA& p = fi.paf[f];
    FINBAT t = FipraBaseType(p);
    // A negative map entry means the table has no column for the field. fi.iem counts from 1,
    // hence f + 1. Names and values are pushed together, so the nth mark in the SQL binds the nth
    // value.
    if (map[f] < 0 || t == fbtMemo || t == fbtBlob || (skipKey && fi.iem == f + 1)) continue;
    cols.push_back(QuoteIdent(info.columns[map[f]]));
    values.push_back(DecodeField(p, rec));
  }
}

}  // namespace

bool InsertRecord(TSqlStore& store, const TTableInfo& info, const FISA& fi, const TFieldMap& map,
                  const std::string& rec, std::int64_t& key, std::int32_t& err) {
  key = 0;
  bool hasKey = fi.iem >= 1 && fi.iem <= fi.paf.size() && map[fi.iem - 1] >= 0;
  TSqlValue given = hasKey ? DecodeField(fi.paf[fi.iem - 1], rec) : TSqlValue{};
  // Only an integer key of 0 or less is replaced: 0 is left out of the values and assigned, while
  // 7 is inserted as given.
  bool assign = hasKey && given.kind == TSqlValue::Int && given.i <= 0;
  std::vector<std::string> cols;
  std::vector<TSqlValue> values;
  RecordValues(info, fi, map, rec, assign, cols, values);
  std::string names, marks, table = QuoteIdent(info.name);
  for (const auto& c : cols) {
    names += ", " + c;
    marks += ", ?";
  }
  std::string sql;
  // The names and marks each start with a comma, so here they follow the key column directly; the
  // plain form below cuts the first two characters off.
  if (assign && info.columns[map[fi.iem - 1]] != info.rowidKey) {
    // A key that is not the row's id (the store gives that one, never twice
    // in a table of the catalogue: server/keys.h) is the highest plus one,
    // taken inside the insert itself so that two sessions cannot take the same one.
    std::string kc = QuoteIdent(info.columns[map[fi.iem - 1]]);
    // An aggregate without grouping returns one row even from an empty table, so the first key is
    // 1; with a highest key of 3 the new one is 4.
    sql = "insert into " + table + " (" + kc + names + ") select coalesce(max(" + kc + "), 0) + 1" + marks +
          " from " + table + " returning " + kc;
  } else if (cols.empty()) {
    // An empty column list is not valid SQL, so a record with nothing to store, such as one whose
    // only matched field is a key left to the store, takes this form.
    sql = "insert into " + table + " default values returning rowid";
  } else {
    sql = "insert into " + table + " (" + names.substr(2) + ") values (" + marks.substr(2) + ") returning rowid";
  }
  std::vector<TSqlRow> rows;
  if (!store.Run(sql, values, err, &rows)) return false;
  // A key that came with the record is reported as it was; otherwise the returned column holds the
  // assigned key or the rowid.
  key = hasKey && !assign ? given.i : (rows.empty() ? 0 : rows[0][0].i);
  return true;
}

bool UpdateRecord(TSqlStore& store, const TTableInfo& info, const FISA& fi, const TFieldMap& map,
                  const std::string& rec, std::int64_t key, std::int32_t& err) {
  if (fi.iem < 1 || fi.iem > fi.paf.size() || map[fi.iem - 1] < 0) {
    err = kErrNoPrimaryKey;
    return false;
  }
  std::vector<std::string> cols;
  std::vector<TSqlValue> values;
  RecordValues(info, fi, map, rec, true, cols, values);
  std::string sets;
  for (const auto& c : cols) sets += (sets.empty() ? "" : ", ") + c + " = ?";
  // The key is bound last because the mark of the where clause follows those of the set list.
  values.push_back(TSqlValue::MakeInt(key));
  std::int64_t changed = 0;
  if (!sets.empty() &&
      !store.Run("update " + QuoteIdent(info.name) + " set " + sets + " where " +
                     QuoteIdent(info.columns[map[fi.iem - 1]]) + " = ?",
                 values, err, nullptr, nullptr, &changed))
    return false;
  // With no column to set, no statement runs and changed stays 0, so that case also ends with
  // kErrNoRecord.
  if (changed == 0) {
    err = kErrNoRecord;
    return false;
  }
  return true;
}

// The constructor took the structure over by value, so its domains are released here.
TSrvTable::~TSrvTable() { FreeFisaDomains(fisa_); }

bool TSrvTable::Open(std::string_view name, std::int32_t& err) {
  if (!FindTable(store_, cp1251::Cp1251ToUtf8(name), info_, err)) return false;
  // Read and Append use this map and info_, so Open must have succeeded before either is called.
  map_ = MapFields(fisa_, info_.columns);
  return true;
}

bool TSrvTable::Count(std::int64_t& n, std::int32_t& err) {
  std::vector<TSqlRow> rows;
  n = 0;
  if (!store_.Run("select count(*) from " + QuoteIdent(info_.name), {}, err, &rows)) return false;
  n = rows.empty() ? 0 : rows[0][0].i;
  return true;
}

bool TSrvTable::Read(std::int64_t n, std::string& rec, std::int32_t& err) {
  // The buffer has the full record size, zero-filled, before anything can fail, so it keeps that
  // size on an error too.
  rec.assign(fisa_.siz, '\0');
  std::vector<TSqlRow> rows;
  // Record 1 is offset 0. A number below 1 never reaches the store, which is why err may still be
  // 0 inside the branch.
  if (n < 1 || !store_.Run("select * from " + QuoteIdent(info_.name) + " limit 1 offset ?",
                           {TSqlValue::MakeInt(n - 1)}, err, &rows)) {
    if (!err) err = kErrSyntax;
    return false;
  }
  if (rows.empty()) {
    err = kErrNoRecord;
    return false;
  }
  EncodeRecord(fisa_, map_, rows[0], rec);
  return true;
}

bool MayInsert(TSqlStore& store, std::string_view table, std::int32_t& err) {
  // The statement is only prepared and then dropped, so no row is written.
  return TSqlStmt(store, "insert into " + QuoteIdent(table) + " default values", err).Ok();
}

bool TSrvTable::MayAppend(std::int32_t& err) { return MayInsert(store_, info_.name, err); }

bool TSrvTable::Append(const std::string& records, std::int32_t& err) {
  err = 0;
  // The test for size 0 comes first because the remainder would divide by it. With records of 15
  // bytes, 45 bytes are three records and 40 are refused.
  if (fisa_.siz == 0 || records.size() % fisa_.siz != 0) {
    err = kErrRecordSize;
    return false;
  }
  // A savepoint also works inside a transaction that is already open, where a begin would fail.
  if (!store_.RunOwn("savepoint append", err)) return false;
  for (std::size_t at = 0; at < records.size(); at += fisa_.siz) {
    std::int64_t key = 0;
    if (!InsertRecord(store_, info_, fisa_, map_, records.substr(at, fisa_.siz), key, err)) {
      // Rolling back to a savepoint leaves it open, so it is released as well. Both write their
      // errors to ignore, so that err keeps the reason the insert failed.
      std::int32_t ignore = 0;
      store_.RunOwn("rollback to append", ignore);
      store_.RunOwn("release append", ignore);
      return false;
    }
  }
  return store_.RunOwn("release append", err);
}
