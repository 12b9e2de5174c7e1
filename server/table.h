// A remote table source: a store table read and appended in the client's layout.
//
// The client opens a table by name with the structure it expects; the name is
// looked up in the schema and the structure's fields are matched to the
// table's columns by name, so nothing the client sends becomes SQL text.
// Records are counted, read by number (in the table's row order) and appended
// one by one or as a block; a key field of 0 or less is left to the store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/fisa.h"
#include "server/cursor.h"

// Writes one record (the structure's size) into a store table: a new row, or
// the row whose key field equals key. Memo and blob slots are left alone, and
// a new record's key field of 0 or less is left to the store. key receives the
// key the row has afterwards.
bool InsertRecord(TSqlStore& store, const TTableInfo& info, const FISA& fi, const TFieldMap& map,
                  const std::string& rec, std::int64_t& key, std::int32_t& err);
bool UpdateRecord(TSqlStore& store, const TTableInfo& info, const FISA& fi, const TFieldMap& map,
                  const std::string& rec, std::int64_t key, std::int32_t& err);
// Whether the store's role lets its session write rows of table (schema
// spelling), asked of SQLite's authorizer by preparing an insert, as every
// write of a row asks it; 335 when it may not. The rules treat an insert, an
// update and a delete of a table alike.
bool MayInsert(TSqlStore& store, std::string_view table, std::int32_t& err);

// An open table of a session, read and written through SQLite.
class TSrvTable {
 public:
  TSrvTable(TSqlStore& store, std::int32_t dbh, FISA fisa) : store_(store), dbh_(dbh), fisa_(std::move(fisa)) {}
  ~TSrvTable();
  bool Open(std::string_view name, std::int32_t& err);
  bool Count(std::int64_t& n, std::int32_t& err);
  // Record n (1-based) into rec of the structure's size.
  bool Read(std::int64_t n, std::string& rec, std::int32_t& err);
  // Appends records of the structure's size laid end to end, all or none.
  bool Append(const std::string& records, std::int32_t& err);
  // Whether the store's role lets the session append to the table, asked of
  // the authorizer as the append itself asks it (335 when not).
  bool MayAppend(std::int32_t& err);

  std::int32_t Database() const { return dbh_; }
  const FISA& Fisa() const { return fisa_; }
  const std::string& Name() const { return info_.name; }

 private:
  TSqlStore& store_;
  std::int32_t dbh_;
  FISA fisa_;
  TTableInfo info_;
  TFieldMap map_;
};
