// The SQL texts of command 42: user statements, the translator seam, changes over the store.
#include "server/sqlexec.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "server/dialect.h"
#include "server/signin.h"
#include "server/sqlfold.h"
#include "server/srverr.h"

namespace {

bool IsWordByte(char c) {
  auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || u >= 0x80;
}

// The text's first word in upper case ("(" and blanks before it skipped).
std::string FirstWord(std::string_view text) {
  std::size_t b = text.find_first_not_of(" \t\r\n(");
  if (b == std::string_view::npos) return {};
  std::size_t e = b;
  while (e < text.size() && IsWordByte(text[e])) ++e;
  return FoldUpper1251(text.substr(b, e - b));
}

// A user statement. Outside a transaction of SQLite's (the guest's, which take
// no lock) its reads and writes of the accounts are one short write
// transaction. Its hashes take their work factor's time, which no writer
// should wait for: they are made as it is first checked, before its turn, and
// serve it in its turn (a salt changed meanwhile is hashed anew there); a
// statement that check refuses never takes the turn.
bool RunAccountStatement(TSqlStore& store, const TUserStmt& u, const TSqlCaller& caller, std::uint32_t iterations,
                         std::int32_t& err) {
  if (store.InTransaction()) return RunUserStatement(store, u, caller.login, caller.role, err, iterations);
  TPasswordHashes hashes;
  if (!RunUserStatement(store, u, caller.login, caller.role, err, iterations, &hashes, false)) return false;
  if ((caller.turn && !caller.turn(err)) || !store.RunOwn("begin immediate", err)) return false;
  if (RunUserStatement(store, u, caller.login, caller.role, err, iterations, &hashes))
    return store.RunOwn("commit", err);
  std::int32_t ignored = 0;
  store.RunOwn("rollback", ignored);
  return false;
}

}  // namespace

std::string MaskPasswords(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  bool afterPassword = false;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\'') {
      std::size_t end = text.size();
      std::string bytes;
      if (!ReadQuotedLiteral(text, i, bytes, end)) end = text.size();
      out += afterPassword ? std::string("'***'") : std::string(text.substr(i, end - i));
      afterPassword = false;
      i = end;
    } else if (IsWordByte(c)) {
      std::size_t b = i;
      while (i < text.size() && IsWordByte(text[i])) ++i;
      std::string_view w = text.substr(b, i - b);
      afterPassword = FoldUpper1251(w) == "PASSWORD";
      out += w;
    } else {
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') afterPassword = false;
      out += c;
      ++i;
    }
  }
  return out;
}

bool ExecClientSql(TSqlStore& store, std::string_view text, const TSqlTranslator& translate,
                   std::uint32_t iterations, const TSqlCaller& caller, TSqlExecOutcome& out, std::int32_t& err) {
  err = 0;
  out = TSqlExecOutcome{};
  std::string own(text);
  if (translate && !translate(own, err)) {
    if (err == 0) err = kErrSyntax;
    return false;
  }
  TCatalog cat(store);
  TSqlText sql;
  if (!TranslateSql(own, sql, err, &cat)) return false;
  if (sql.kind == TSqlText::User) {
    if (!RunAccountStatement(store, sql.user, caller, iterations, err)) return false;
    out.changes = 1;
    return true;
  }
  if (sql.kind == TSqlText::Call) return RunCall(sql, err);
  if (sql.markers != 0) {
    // Nothing binds a marker of a statement run once.
    err = kErrSyntax;
    return false;
  }
  if (!store.Run(sql.sql, sql.Bindings({}), err, nullptr, nullptr, &out.changes)) return false;
  const std::string first = FirstWord(own);
  out.inserted = (first == "INSERT" || first == "REPLACE") && out.changes > 0;
  if (out.inserted) out.lastKey = sqlite3_last_insert_rowid(store.Handle());
  return true;
}
