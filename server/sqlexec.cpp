// The SQL texts of command 42: user statements, the translator seam, changes over the store.
#include "server/sqlexec.h"

#include <sqlite3.h>

#include <vector>

#include "server/dialect.h"
#include "server/sqlfold.h"
#include "server/srverr.h"
#include "server/users.h"

namespace {

inline constexpr std::int32_t kErrNoSuchUser = 200;
inline constexpr std::int32_t kErrUserExists = 201;

bool IsWordByte(char c) {
  auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || u >= 0x80;
}

// One token of a user statement: a word or a quoted literal (decoded).
struct Token {
  bool quoted = false;
  std::string text;
};

// Splits text into words and literals; other characters other than blanks and
// one final ";" make it no user statement.
bool Tokens(std::string_view text, std::vector<Token>& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '\'') {
      Token t;
      t.quoted = true;
      if (!ReadQuotedLiteral(text, i, t.text, i)) return false;
      out.push_back(std::move(t));
    } else if (IsWordByte(c)) {
      std::size_t b = i;
      while (i < text.size() && IsWordByte(text[i])) ++i;
      out.push_back({false, std::string(text.substr(b, i - b))});
    } else if (c == ';' && text.find_first_not_of(" \t\r\n", i + 1) == std::string_view::npos) {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

bool IsWord(const Token& t, const char* upper) { return !t.quoted && FoldUpper1251(t.text) == upper; }

std::string FirstWord(std::string_view text) {
  std::size_t b = text.find_first_not_of(" \t\r\n(");
  if (b == std::string_view::npos) return {};
  std::size_t e = b;
  while (e < text.size() && IsWordByte(text[e])) ++e;
  return FoldUpper1251(text.substr(b, e - b));
}

bool RunUserStatement(TSqlStore& store, const TUserStmt& st, std::uint32_t iterations, std::int32_t& err) {
  TUserStore users(store, iterations);
  const bool exists = users.HasUser(st.login, err);
  if (err != 0) return false;
  if (st.create && exists) err = kErrUserExists;
  if (!st.create && !exists) err = kErrNoSuchUser;
  return err == 0 && users.AddUser(st.login, st.password, err);
}

}  // namespace

bool ParseUserStatement(std::string_view text, TUserStmt& st, bool& isUser, std::int32_t& err) {
  err = 0;
  const std::string first = FirstWord(text);
  isUser = false;
  if (first != "CREATE" && first != "ALTER") return false;
  std::vector<Token> t;
  const bool lexed = Tokens(text, t);
  if (t.size() < 2 || !IsWord(t[1], "USER")) return false;
  isUser = true;
  // CREATE|ALTER USER login PASSWORD 'text' [TAG value] [MULTIREG]
  std::size_t i = 3;
  bool ok = lexed && t.size() >= 5 && !t[2].text.empty() && IsWord(t[3], "PASSWORD") && t[4].quoted;
  if (ok) {
    st.create = IsWord(t[0], "CREATE");
    st.login = t[2].text;
    st.password = t[4].text;
    i = 5;
    if (i + 1 < t.size() && IsWord(t[i], "TAG")) i += 2;
    if (i < t.size() && IsWord(t[i], "MULTIREG")) ++i;
    ok = i == t.size();
  }
  if (!ok) err = kErrSyntax;
  return ok;
}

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
                   std::uint32_t iterations, TSqlExecOutcome& out, std::int32_t& err) {
  err = 0;
  out = TSqlExecOutcome{};
  TUserStmt user;
  bool isUser = false;
  if (ParseUserStatement(text, user, isUser, err) || isUser) {
    if (err != 0 || !RunUserStatement(store, user, iterations, err)) return false;
    out.changes = 1;
    return true;
  }
  std::string own(text);
  if (translate && !translate(own, err)) {
    if (err == 0) err = kErrSyntax;
    return false;
  }
  TSqlText sql;
  if (!TranslateSql(own, sql, err)) return false;
  if (sql.markers != 0) {
    err = kErrSyntax;  // nothing binds a marker of a statement run once
    return false;
  }
  if (!store.Run(sql.sql, sql.Bindings({}), err, nullptr, nullptr, &out.changes)) return false;
  const std::string first = FirstWord(own);
  out.inserted = (first == "INSERT" || first == "REPLACE") && out.changes > 0;
  if (out.inserted) out.lastKey = sqlite3_last_insert_rowid(store.Handle());
  return true;
}
