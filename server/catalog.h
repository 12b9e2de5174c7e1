// The dialect's catalogue of a store: column types and domains as clients know them.
//
// SQLite keeps a column as INTEGER, REAL, TEXT or BLOB; the dialect knows
// STRING(n), LONGINT, CLASS d, BITSET(4) d, TIMESTAMP and the rest, and the
// translator and the derived cursor structures need those. A table created by
// CreateDialectTable keeps each column's dialect type in _COLUMNS; domains (the
// values of CLASS columns, with a caption each) live in _DOMAINS. Tables made
// otherwise are still found: their columns then have no dialect type.
//   TCatalog cat(store);
//   if (const TCatTable* t = cat.Table("listheadepdbas")) { int c = t->Find("TYPEPD"); ... }
//   int ord = cat.DomainValue("TYPEPD", "INVOICE");   // 0; -1 when no such value
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/fisa.h"
#include "server/sqlstore.h"

// A column's type in the dialect: base type, length in a record, logical kind
// and, for CLASS and BITSET columns, the domain's name.
struct TDialectType {
  FINBAT base = fbtNone;
  std::uint16_t len = 0;
  LOGBAT kind = lbtNONE;
  std::string domain;
  bool Known() const { return len != 0; }
};

// Reads a dialect type: CHAR, BYTE, WORD, LONGINT, INT64, BOOLEAN, SINGLE,
// DOUBLE, DATE, TIME, TIMESTAMP, STRING(n), MEMO, BLOB, CLASS d, BITSET(n) d,
// each optionally followed by PRIMARY KEY, FOREIGN KEY or REMOTE KEY. Case does
// not matter. False for anything else.
bool ParseDialectType(std::string_view text, TDialectType& t);
// SQLite's column type for it: INTEGER, REAL, TEXT or BLOB.
const char* SqliteTypeOf(const TDialectType& t);
// The dialect type a field descriptor describes (for derived cursor structures).
void TypeToField(const TDialectType& t, FIPRA& f);

// One column of a table in the catalogue: its name and SQL type.
struct TCatColumn {
  std::string name;  // as the schema spells it (UTF-8)
  TDialectType type;  // not Known() when the table has no catalogue rows
};

// One table or view in the catalogue with its columns.
struct TCatTable {
  std::string name;
  std::vector<TCatColumn> cols;
  // The index of the column named so (UTF-8, any case), or -1.
  int Find(std::string_view name) const;
  // Adds a column of that name; its folded name goes into the index Find uses.
  void Add(const std::string& column);

 private:
  std::map<std::string, int, std::less<>> index_;  // upper-cased names
};

// The server's catalogue: the database's tables and views as SQLite describes them.
class TCatalog {
 public:
  explicit TCatalog(TSqlStore& store) : store_(store) {}
  // A table or view by its UTF-8 name in any case; null when the store has none.
  const TCatTable* Table(std::string_view name);
  // The ordinal of a value of a domain (names in any case), or -1.
  int DomainValue(std::string_view domain, std::string_view value);

 private:
  TSqlStore& store_;
  std::map<std::string, std::unique_ptr<TCatTable>> tables_;  // by upper-cased name; null: none
};

// Creates the catalogue tables when missing.
bool PrepareCatalog(TSqlStore& store, std::int32_t& err);
// Creates a table from "Name TYPE, Name TYPE, ..." (dialect types) and records
// the types in the catalogue. A STRING(n) column refuses a longer text (kErrTooLong);
// an integer key is never given twice (SQLite's autoincrement; server/keys.h).
bool CreateDialectTable(TSqlStore& store, std::string_view table, std::string_view columns, std::int32_t& err);
// Records a domain's values in order: "NAME" and caption (UTF-8) per value.
bool CreateDomain(TSqlStore& store, std::string_view domain,
                  const std::vector<std::pair<std::string, std::string>>& values, std::int32_t& err);
