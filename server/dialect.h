// The server's SQL dialect on its way to SQLite.
//
// TranslateSql is the one routine through which every client SQL text passes:
// it takes the dialect's text and gives SQLite's text (UTF-8) in which every
// string literal has become a bound parameter, so that no value a user typed
// is ever parsed as SQL. Names in the text are code page 1251, the contents of
// string literals code page 866 (the record code page the clients build their
// literals from). The client's own "?" markers become ?1 .. ?99; literals
// follow from ?100 on.
//
// Given the store's catalogue, it also absorbs what the dialect has and SQLite
// has not: an unqualified column that several FROM tables have is taken from
// the first of them (in ORDER BY a result name wins); a bare value name
// compared with a CLASS column becomes that value's ordinal; CAST to string(n)
// of a CLASS column gives the value's caption; "order by .name" sorts by the
// result column of that name; a literal assigned to or compared with a DATE,
// TIME or TIMESTAMP column becomes the ISO text the store keeps ('NULL' gives
// null), one meant for any other column stays as typed. Without a catalogue a
// literal that looks like a date becomes one. "DELETE T" gains its FROM.
// CALL and the user statements (ALTER USER, CREATE USER) are recognised and
// handed back parsed, never as SQL.
//   TCatalog cat(store);  TSqlText t;
//   if (!TranslateSql(select, t, err, &cat)) ...;
//   store.Run(t.sql, t.Bindings(params), err, &rows, &names);
// ParseParamText reads a parameter text of command 58: literals separated by ",".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/catalog.h"
#include "server/sqlstore.h"

// ALTER USER 'login' PASSWORD 'p' [TAG n] / CREATE USER 'login' PASSWORD 'p'
// [MULTIREG b] [TAG n], clauses in any order; texts in UTF-8.
struct TUserStmt {
  bool create = false;
  std::string login, password;
  bool multireg = true;
  bool hasTag = false;
  std::int64_t tag = 0;
};

// A client's SQL text translated: SQLite's text and bound values, a call, or a user command.
struct TSqlText {
  // What the translated text is: SQL for SQLite, a procedure call or a user command.
  enum Kind { Sql, Call, User } kind = Sql;
  std::string sql;                  // SQLite's text (kind Sql)
  int markers = 0;                  // the client's "?" markers
  std::vector<TSqlValue> literals;  // the literals, in order
  bool readOnly = false;            // a SELECT
  // Per result column of a SELECT whose list the text spells out: the type its
  // cast or its column gives (not Known() when neither does). "*" and "T.*"
  // spell out their tables' columns, as if named one by one, when every table
  // of the FROM clause is one of the catalogue and no join merges columns.
  std::vector<TDialectType> resultTypes;
  // The 0-based result column that carries the first table's key, as it is or
  // cast to another type; -1 when none does (or the list is not spelled out).
  int keyResult = -1;
  std::string call;                 // kind Call: the procedure's name in upper case
  std::string callArgs;             // and the text between its parentheses
  TUserStmt user;                   // kind User

  // The values to bind: the client's parameters at their markers, then the literals.
  std::vector<TSqlValue> Bindings(const std::vector<TSqlValue>& params) const;
};

inline constexpr int kMaxMarkers = 99;

bool TranslateSql(std::string_view text, TSqlText& out, std::int32_t& err, TCatalog* cat = nullptr);
// Reads the quoted literal that starts at text[i] (a quote); a doubled quote
// inside is one quote and the dialect's escapes are decoded. end receives the
// position after the closing quote; false when the literal is not closed.
bool ReadQuotedLiteral(std::string_view text, std::size_t i, std::string& bytes, std::size_t& end);
bool ParseParamText(std::string_view text, std::vector<TSqlValue>& values, std::int32_t& err);

// A decoded literal (866 bytes) as the store keeps it when nothing tells its
// column: dates and times in ISO form, other text in UTF-8.
TSqlValue LiteralValue(std::string_view bytes);
