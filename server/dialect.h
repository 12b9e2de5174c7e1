// The server's SQL dialect on its way to SQLite.
//
// TranslateSql is the one routine through which every client SQL text passes:
// it takes the dialect's text (code page 1251) and gives SQLite's text (UTF-8)
// in which every string literal has become a bound parameter, so that no value
// a user typed is ever parsed as SQL. The dialect's casts become SQLite's
// (string(n) and timestamp to TEXT, longint, int64 and boolean to INTEGER), and
// its dates ('d.mm.yyyy', 'h:mm:ss') become the ISO texts the store keeps.
// The client's own "?" markers become ?1 .. ?99; literals follow from ?100 on.
//   TSqlText t;  if (!TranslateSql(select, t, err)) ...;
//   store.Run(t.sql, t.Bindings(params), err, &rows, &names);
// ParseParamText reads a parameter text of command 58: literals separated by ",".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/sqlstore.h"

struct TSqlText {
  std::string sql;                  // SQLite's text
  int markers = 0;                  // the client's "?" markers
  std::vector<TSqlValue> literals;  // the literals, in order

  // The values to bind: the client's parameters at their markers, then the literals.
  std::vector<TSqlValue> Bindings(const std::vector<TSqlValue>& params) const;
};

inline constexpr int kMaxMarkers = 99;

bool TranslateSql(std::string_view text, TSqlText& out, std::int32_t& err);
// Reads the quoted literal that starts at text[i] (a quote); a doubled quote
// inside is one quote and the dialect's escapes are decoded. end receives the
// position after the closing quote; false when the literal is not closed.
bool ReadQuotedLiteral(std::string_view text, std::size_t i, std::string& bytes, std::size_t& end);
bool ParseParamText(std::string_view text, std::vector<TSqlValue>& values, std::int32_t& err);

// A decoded literal (1251 bytes) as the store keeps it: dates and times in ISO
// form, other text in UTF-8.
TSqlValue LiteralValue(std::string_view bytes);
