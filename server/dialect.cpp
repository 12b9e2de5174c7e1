// The server's SQL dialect on its way to SQLite: tokens, the catalogue's rules, bound literals.
#include "server/dialect.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>

#include "dbclient/wire/sqldialect.h"
#include "foundation/cp1251.h"
#include "server/record.h"
#include "server/sqlfold.h"

namespace {

// Bytes from 0x80 up count as word characters, so Cyrillic names in code page 1251 stay whole. The
// cast comes first because isalnum is undefined for a negative char.
bool IsWordChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || u >= 0x80;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One token of a dialect text. Words keep their bytes; a literal keeps its
// decoded bytes and, once decided, the value it is bound as.
struct Tok {
  enum Kind { Blank, Word, Quoted, Lit, Num, Mark, Punct } k;  // The kind of a token.
  // Leaves up empty; only Tokenize fills it, for words. A token later swapped for a Lit or Quoted
  // one therefore stops matching keywords and names.
  Tok(Kind kind, std::string text) : k(kind), s(std::move(text)) {}
  std::string s;
  TSqlValue v;
  bool typed = false;  // v is decided
  std::string up;      // words: upper case (UTF-8)
};

// Each turn reads one token at i and leaves j one past its end. False means a literal, a quoted
// name or a block comment that is never closed.
bool Tokenize(std::string_view text, std::vector<Tok>& toks) {
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    std::size_t j = i + 1;
    if (IsBlank(c)) {
      while (j < text.size() && IsBlank(text[j])) ++j;
      toks.push_back({Tok::Blank, std::string(text.substr(i, j - i))});
    } else if (c == '-' && j < text.size() && text[j] == '-') {
      // The comment is dropped up to its newline, not past it. The newline then becomes a Blank
      // and still parts the words on either side.
      std::size_t end = text.find('\n', i);
      j = end == std::string_view::npos ? text.size() : end;
    } else if (c == '/' && j < text.size() && text[j] == '*') {
      std::size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) return false;
      toks.push_back({Tok::Blank, " "});
      j = end + 2;
    } else if (c == '\'') {
      std::string bytes;
      if (!ReadQuotedLiteral(text, i, bytes, j)) return false;
      toks.push_back({Tok::Lit, bytes});
    } else if (c == '"' || c == '`' || c == '[') {
      // The delimiters stay in the token's text, so a quoted name goes into the SQL exactly as
      // written and is not matched with the catalogue.
      std::size_t end = text.find(c == '[' ? ']' : c, i + 1);
      if (end == std::string_view::npos) return false;
      j = end + 1;
      toks.push_back({Tok::Quoted, std::string(text.substr(i, j - i))});
    } else if (c == '?') {
      toks.push_back({Tok::Mark, "?"});
    } else if (c >= '0' && c <= '9') {
      // A sign belongs to the number only right after e or E: "1e-5" is one token, "1-5" is three.
      while (j < text.size() && (IsWordChar(text[j]) || text[j] == '.' ||
                                 ((text[j] == '+' || text[j] == '-') && (text[j - 1] == 'e' || text[j - 1] == 'E'))))
        ++j;
      toks.push_back({Tok::Num, std::string(text.substr(i, j - i))});
    } else if (IsWordChar(c)) {
      while (j < text.size() && IsWordChar(text[j])) ++j;
      Tok t{Tok::Word, std::string(text.substr(i, j - i))};
      t.up = FoldUpper1251(t.s);
      toks.push_back(std::move(t));
    } else {
      std::string_view two = text.substr(i, 2);
      // Two-character operators must stay whole, since IsComparison looks at a single token. At
      // the end of the text substr gives one character, which matches none of them.
      if (two == "<>" || two == "<=" || two == ">=" || two == "!=" || two == "||" || two == "==") j = i + 2;
      toks.push_back({Tok::Punct, std::string(text.substr(i, j - i))});
    }
    i = j;
  }
  return true;
}

// SQLite's type for the dialect's type word after AS in a cast, or null.
const char* CastType(const std::string& word) {
  // A word missing from this table gives null, and ReadCasts then leaves that cast as written.
  static const struct { const char* dialect; const char* sqlite; } kTypes[] = {
      {"STRING", "TEXT"},     {"TIMESTAMP", "TEXT"}, {"DATE", "TEXT"},       {"TIME", "TEXT"},
      {"LONGINT", "INTEGER"}, {"INT64", "INTEGER"},  {"BOOLEAN", "INTEGER"}, {"WORD", "INTEGER"},
      {"BYTE", "INTEGER"},    {"DOUBLE", "REAL"},    {"SINGLE", "REAL"},
  };
  for (const auto& t : kTypes)
    if (word == t.dialect) return t.sqlite;
  return nullptr;
}

bool IsComparison(const std::string& p) {
  return p == "=" || p == "<>" || p == "!=" || p == "<" || p == ">" || p == "<=" || p == ">=" || p == "==";
}

bool IsClauseWord(const std::string& u) {
  // These words cannot be a table's name or alias. In "FROM T LEFT JOIN U" this keeps LEFT from
  // being read as the alias of T.
  static const char* kWords[] = {"SELECT", "FROM",  "WHERE",  "GROUP", "HAVING", "ORDER", "UNION",
                                 "LIMIT",  "SET",   "VALUES", "ON",    "LEFT",   "RIGHT", "INNER",
                                 "OUTER",  "CROSS", "JOIN",   "NATURAL", "FULL", "USING", "AS"};
  for (const char* w : kWords)
    if (u == w) return true;
  return false;
}

// A decoded literal as the store keeps it for a column of type t.
TSqlValue TypedLiteral(const std::string& bytes, const TDialectType& t) {
  if (t.base == fbtDate || t.base == fbtTime || t.base == fbtDaTi) {
    // For date and time columns the text NULL, in either case, and the empty text both become a
    // null value.
    if (FoldUpperUtf8(bytes) == "NULL" || bytes.empty()) return TSqlValue{};
    return LiteralValue(bytes);
  }
  // For other columns the text stays text even when it looks like a date: '01.02.2020' is not
  // turned round as LiteralValue would do.
  return TSqlValue::MakeText(RecTextToUtf8(bytes));
}

// The rewrite of one statement by the catalogue's rules.
class Rewriter {
 public:
  // Collects the positions of the tokens that are not blank. The methods' n is an index into sig_,
  // not into t_. The tokens and out are held by reference and changed in place.
  Rewriter(std::vector<Tok>& toks, TCatalog* cat, TSqlText& out) : t_(toks), cat_(cat), out_(out) {
    for (std::size_t i = 0; i < t_.size(); ++i)
      if (t_[i].k != Tok::Blank) sig_.push_back(i);
  }

  bool Run(std::int32_t& err);

 private:
  // A table a statement names, with its alias.
  struct Source {
    std::string alias;  // upper case
    std::string aliasText;
    // Null when the catalogue has no table of that name; the source is kept all the same.
    const TCatTable* table = nullptr;
    bool from = false;  // named in a FROM clause, not as the target of INSERT, UPDATE or DELETE
    std::size_t at = 0;  // the significant token that names it
  };
  // A column a statement names, with the table it comes from.
  struct Col {
    const Source* src = nullptr;
    const TCatColumn* col = nullptr;
  };

  // n must be below sig_.size(). IsWord and IsPunct check this themselves, so they may be asked
  // about positions past the end.
  Tok& S(std::size_t n) { return t_[sig_[n]]; }
  bool IsWord(std::size_t n, const char* up) { return n < sig_.size() && S(n).k == Tok::Word && S(n).up == up; }
  bool IsPunct(std::size_t n, const char* p) { return n < sig_.size() && S(n).k == Tok::Punct && S(n).s == p; }
  // The closing parenthesis matching the one at n, or sig_.size().
  std::size_t Match(std::size_t n);

  // Fills src_ and clause_. A Col points into src_, so src_ must not grow or be reordered once
  // columns are being resolved.
  void ReadSources();
  void ReadResults();
  // The tables of the first SELECT's FROM clause in order, as "*" gives their
  // columns; false when one is no table of the catalogue (a subquery, a
  // function) or a join merges columns (USING, NATURAL).
  bool FromTables(std::vector<const Source*>& tables);
  // The result columns of "*" (qualifier empty) or "qualifier.*": the tables'
  // columns with their types; false when they cannot be told.
  bool AddStar(const std::string& qualifier);
  void ReadCasts();
  // A column named by the word at n (with its qualifier when "X.name").
  Col Resolve(std::size_t n);
  // Returns how many tables have the column and sets first to the earliest of them; first is
  // untouched when none has it.
  int Sources(const std::string& up, Col& first);
  TDialectType TypeOf(std::size_t n) { Col c = Resolve(n); return c.col ? c.col->type : TDialectType{}; }
  // A column reference spanning n (a word, or word "." word ending at n).
  bool IsColumnRef(std::size_t n) {
    // A word before "(" is a function and a word before "." is a qualifier, so neither counts as
    // the column.
    return n < sig_.size() && S(n).k == Tok::Word && !(n + 1 < sig_.size() && (IsPunct(n + 1, "(") || IsPunct(n + 1, ".")));
  }
  // Tokens first..last are a column, bare or with its table's name.
  bool IsPlainColumn(std::size_t first, std::size_t last) {
    return IsColumnRef(last) && (last == first || (last == first + 2 && IsPunct(first + 1, ".")));
  }
  // The column is the key of the first table named.
  bool IsFirstKey(const Col& c) const { return c.col && c.col->type.kind == lbtKEY && !src_.empty() && c.src == &src_[0]; }
  void Words();
  void Literals();

  std::vector<Tok>& t_;
  TCatalog* cat_;
  TSqlText& out_;
  std::vector<std::size_t> sig_;
  std::vector<Source> src_;
  // Items given by "*" add no entry here, so an index into results_ need not match one into
  // out_.resultTypes.
  std::vector<std::string> results_;  // result names, upper case
  std::vector<std::string> resultText_;
  std::vector<int> clause_;  // per significant token: the clause word it stands in
  std::map<std::size_t, std::string> castType_;  // type word (sig index) -> SQLite type
  std::map<std::size_t, std::size_t> castSkip_;  // "(n)" after a type word: first..last sig index
  std::map<std::size_t, std::pair<std::size_t, std::string>> caption_;  // CAST sig index -> (last, domain)
};

// Counts nested pairs. For CAST ( F ( x ) AS STRING ) and n = 1 the depth runs 1, 2, 1, 0 and the
// result is 8.
std::size_t Rewriter::Match(std::size_t n) {
  int depth = 0;
  for (std::size_t k = n; k < sig_.size(); ++k) {
    if (IsPunct(k, "(")) ++depth;
    if (IsPunct(k, ")") && --depth == 0) return k;
  }
  return sig_.size();
}

void Rewriter::ReadSources() {
  // Clause of every token at depth 0: the last clause word before it.
  enum { kNone, kSelect, kFrom, kWhere, kGroup, kHaving, kOrder, kSet, kValues, kInto };
  clause_.assign(sig_.size(), kNone);
  int depth = 0, clause = kNone;
  bool expectTable = false;
  for (std::size_t n = 0; n < sig_.size(); ++n) {
    Tok& k = S(n);
    if (k.k == Tok::Punct && k.s == "(") ++depth;
    if (k.k == Tok::Punct && k.s == ")") --depth;
    // Only words outside parentheses move the clause, so a subquery's own SELECT or WHERE leaves
    // it alone and its tokens take the clause around them.
    if (depth == 0 && k.k == Tok::Word) {
      const std::string& u = k.up;
      int before = clause;
      if (u == "SELECT") clause = kSelect;
      else if (u == "FROM") clause = kFrom;
      else if (u == "WHERE") clause = kWhere;
      else if (u == "GROUP") clause = kGroup;
      else if (u == "HAVING") clause = kHaving;
      else if (u == "ORDER") clause = kOrder;
      else if (u == "SET") clause = kSet;
      else if (u == "VALUES") clause = kValues;
      else if (u == "INTO" || u == "UPDATE" || u == "DELETE") clause = kInto;
      // A new clause arms or disarms the wait for a table name. JOIN has to be named apart,
      // because it arms it again while the clause stays FROM.
      if (clause != before || u == "JOIN") {
        expectTable = clause == kFrom || clause == kInto;
      } else if (expectTable && !IsClauseWord(u)) {
        Source s;
        // Tokens hold 1251 bytes while the catalogue is asked in UTF-8, hence the conversion.
        s.table = cat_->Table(cp1251::Cp1251ToUtf8(k.s));
        std::size_t a = n + 1;
        if (IsWord(a, "AS")) ++a;
        // "FROM Orders o" gives alias O with the text o. In "FROM Orders WHERE ..." the next word
        // is a clause word, so the table's own name serves as its alias.
        if (a < sig_.size() && S(a).k == Tok::Word && !IsClauseWord(S(a).up) && S(a).up != "WHERE") {
          s.alias = S(a).up;
          s.aliasText = S(a).s;
        } else {
          s.alias = k.up;
          s.aliasText = k.s;
        }
        s.from = clause == kFrom;
        s.at = n;
        src_.push_back(std::move(s));
        // Without this the alias that follows would be taken for another table.
        expectTable = false;
      }
    }
    if (depth == 0 && k.k == Tok::Punct && k.s == "," && clause == kFrom) expectTable = true;
    // Stored after the update, so a clause word stands in the clause it opens.
    clause_[n] = clause;
  }
}

void Rewriter::ReadResults() {
  if (sig_.empty() || S(0).up != "SELECT") return;
  std::size_t n = 1, start = 1;
  int depth = 0;
  // Turns false once a "*" cannot be expanded; the types after it would then sit at the wrong
  // positions.
  bool spelled = true;
  for (; n <= sig_.size(); ++n) {
    // An item ends at a comma or FROM outside parentheses, or at the end of the statement. "A,
    // F(B, C) FROM T" gives the items A and F(B, C).
    bool end = n == sig_.size() || (depth == 0 && (IsPunct(n, ",") || IsWord(n, "FROM")));
    if (!end) {
      if (IsPunct(n, "(")) ++depth;
      if (IsPunct(n, ")")) --depth;
      continue;
    }
    if (n == start) break;
    // One item: start .. n - 1.
    std::string name;
    TDialectType type;
    std::size_t last = n - 1;
    // With AS the name is the word after it, and last steps back two tokens to the end of the
    // expression. Otherwise a closing word names the item, so T.NAME is called NAME, and an item
    // ending in ")" has no name.
    if (n - start >= 3 && IsWord(last - 1, "AS")) {
      name = S(last).s;
      last -= 2;
    } else if (S(last).k == Tok::Word) {
      name = S(last).s;
    }
    if (last == start && IsPunct(start, "*")) {
      spelled = spelled && AddStar({});
    } else if (last == start + 2 && IsPunct(last, "*") && IsPunct(start + 1, ".") && S(start).k == Tok::Word) {
      spelled = spelled && AddStar(S(start).up);
    } else if (IsPunct(start, "*") || IsPunct(last, "*")) {
      // A star in any other form, such as one after a qualifier in double quotes, cannot be
      // expanded.
      spelled = false;
    } else if (IsWord(start, "CAST") && Match(start + 1) == last) {
      // Searches backwards from the closing parenthesis, so a cast nested in the operand does not
      // supply the AS.
      std::size_t as = last;
      while (as > start && !IsWord(as, "AS")) --as;
      std::string typeText;
      for (std::size_t k = as + 1; k < last; ++k) typeText += S(k).s;
      ParseDialectType(typeText, type);
      // A cast of the first table's key still marks its position as the key result, though the
      // type recorded is that of the cast.
      if (IsPlainColumn(start + 2, as - 1) && IsFirstKey(Resolve(as - 1)) && out_.keyResult < 0)
        out_.keyResult = static_cast<int>(out_.resultTypes.size());
    } else if (IsPlainColumn(start, last)) {
      Col c = Resolve(last);
      if (c.col) {
        type = c.col->type;
        // Only the key of the first table keeps the key kind; the key of a joined table is
        // reported without it.
        if (type.kind == lbtKEY && !IsFirstKey(c)) type.kind = lbtNONE;
        if (type.kind == lbtKEY && out_.keyResult < 0) out_.keyResult = static_cast<int>(out_.resultTypes.size());
      }
    }
    // AddStar has already added the types of a star, so only other items are recorded here.
    if (!IsPunct(last, "*")) {
      results_.push_back(FoldUpper1251(name));
      resultText_.push_back(name);
      out_.resultTypes.push_back(type);
    }
    if (n == sig_.size() || IsWord(n, "FROM")) break;
    start = n + 1;
  }
  // One star that cannot be told voids every type and the key position. The result names stay, as
  // ORDER BY still needs them.
  if (!spelled) out_.resultTypes.clear(), out_.keyResult = -1;
}

// Bounds the first FROM outside parentheses by the first ending word after it, then takes the
// sources named between the two. The tables of a second SELECT after UNION are left out this way.
bool Rewriter::FromTables(std::vector<const Source*>& tables) {
  static const char* kEnds[] = {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT", "LIMIT", "WINDOW"};
  std::size_t from = sig_.size(), end = sig_.size();
  int depth = 0;
  for (std::size_t n = 0; n < sig_.size() && end == sig_.size(); ++n) {
    if (IsPunct(n, "(")) ++depth;
    if (IsPunct(n, ")")) --depth;
    if (depth != 0 || S(n).k != Tok::Word) continue;
    if (from == sig_.size()) {
      if (S(n).up == "FROM") from = n;
      continue;
    }
    if (S(n).up == "USING" || S(n).up == "NATURAL") return false;
    for (const char* w : kEnds)
      if (S(n).up == w) end = n;
  }
  for (const Source& s : src_) {
    if (!s.from || s.at <= from || s.at >= end) continue;
    // ReadSources takes the alias after a bracketed subquery for a table name. When the catalogue
    // does not know it, the columns cannot be told.
    if (!s.table) return false;
    tables.push_back(&s);
  }
  return !tables.empty();
}

bool Rewriter::AddStar(const std::string& qualifier) {
  std::vector<const Source*> tables;
  if (!FromTables(tables)) return false;
  // Stays false when the qualifier fits no alias, which makes ReadResults drop the types. A table
  // given an alias answers to that alias only.
  bool found = false;
  for (const Source* s : tables) {
    if (!qualifier.empty() && s->alias != qualifier) continue;
    found = true;
    for (const TCatColumn& c : s->table->cols) {
      // As if named one by one: the key is the first table's only.
      TDialectType type = c.type;
      // IsFirstKey compares addresses, so s has to point into src_ itself and not at a copy.
      if (type.kind == lbtKEY && !IsFirstKey({s, &c})) type.kind = lbtNONE;
      if (type.kind == lbtKEY && out_.keyResult < 0) out_.keyResult = static_cast<int>(out_.resultTypes.size());
      // No result name: ORDER BY takes a column "*" gives as the table's, not as an alias.
      out_.resultTypes.push_back(type);
    }
  }
  return found;
}

// Only records what to change; Run edits the tokens later. It looks at casts at every depth and in
// every clause, nested ones included.
void Rewriter::ReadCasts() {
  for (std::size_t n = 0; n + 1 < sig_.size(); ++n) {
    if (!IsWord(n, "CAST") || !IsPunct(n + 1, "(")) continue;
    std::size_t close = Match(n + 1);
    if (close == sig_.size()) continue;
    // The last AS before the closing parenthesis belongs to this cast: in CAST(CAST(a AS STRING)
    // AS DATE) the outer cast finds the one before DATE.
    std::size_t as = close;
    while (as > n + 1 && !IsWord(as, "AS")) --as;
    // Needs an operand between "(" and AS and a type word before ")". When no AS is found, as
    // stops at n + 1 and the cast is skipped here.
    if (as <= n + 2 || as + 1 >= close || S(as + 1).k != Tok::Word) continue;
    const char* type = CastType(S(as + 1).up);
    if (!type) continue;
    castType_[as + 1] = type;
    // SQLite's type goes in without a length: "AS STRING(20)" becomes "AS TEXT".
    if (as + 2 < close && IsPunct(as + 2, "(")) castSkip_[as + 2] = close - 1;
    // A CLASS column cast to a text shows its value's caption.
    bool colRef = (as == n + 3 && IsColumnRef(n + 2)) || (as == n + 5 && IsPunct(n + 3, ".") && IsColumnRef(n + 4));
    if (colRef && S(as + 1).up == "STRING") {
      // The token before AS is the column's word. Without a catalogue src_ is empty, so no column
      // resolves here.
      TDialectType t = TypeOf(as - 1);
      if (t.kind == lbtCLASS) caption_[n] = {close, t.domain};
    }
  }
}

// With a FROM clause (INSERT ... SELECT ... FROM) a bare column is one of its
// tables, never the target's.
int Rewriter::Sources(const std::string& up, Col& first) {
  int count = 0;
  const bool anyFrom = std::any_of(src_.begin(), src_.end(), [](const Source& s) { return s.from; });
  for (const Source& s : src_) {
    if (!s.table || (anyFrom && !s.from)) continue;
    int c = s.table->Find(up);
    if (c < 0) continue;
    if (count++ == 0) first = {&s, &s.table->cols[static_cast<std::size_t>(c)]};
  }
  return count;
}

// A qualified name is looked up only in sources with that alias and comes back empty if they lack
// it. A bare name takes the first table that has it, even when several do.
Rewriter::Col Rewriter::Resolve(std::size_t n) {
  Col c;
  if (n >= 2 && IsPunct(n - 1, ".") && S(n - 2).k == Tok::Word) {
    const std::string& q = S(n - 2).up;
    for (const Source& s : src_) {
      if (s.alias != q || !s.table) continue;
      int i = s.table->Find(cp1251::Cp1251ToUtf8(S(n).s));
      if (i >= 0) c = {&s, &s.table->cols[static_cast<std::size_t>(i)]};
    }
    return c;
  }
  Sources(S(n).up, c);
  return c;
}

void Rewriter::Words() {
  // These repeat the values of the enum in ReadSources, which filled clause_; the two must change
  // together.
  enum { kSelect = 1, kFrom = 2, kOrder = 6, kInto = 9 };
  for (std::size_t n = 0; n < sig_.size(); ++n) {
    Tok& k = S(n);
    // "order by .name": the result column of that name.
    if (k.k == Tok::Punct && k.s == "." && clause_[n] == kOrder && n + 1 < sig_.size() && S(n + 1).k == Tok::Word &&
        (IsWord(n - 1, "BY") || IsPunct(n - 1, ","))) {
      // Drops the dot and puts the quoted result name in place of the word: after "A AS Total",
      // "order by .total" becomes order by "Total". If no result has that name, the word stays and
      // is handled as an ordinary one on the next turn.
      k.s.clear();
      for (std::size_t r = 0; r < results_.size(); ++r)
        if (results_[r] == S(n + 1).up) S(n + 1) = Tok{Tok::Quoted, "\"" + resultText_[r] + "\""};
      continue;
    }
    // Words in FROM and INTO, which include table names, aliases and the column list of an INSERT,
    // stay as written.
    if (k.k != Tok::Word || clause_[n] == kFrom || clause_[n] == kInto) continue;
    if (n + 1 < sig_.size() && (IsPunct(n + 1, "(") || IsPunct(n + 1, "."))) continue;
    if (n >= 1 && (IsPunct(n - 1, ".") || IsWord(n - 1, "AS"))) continue;
    if (castType_.count(n)) continue;
    Col first;
    int count = Sources(k.up, first);
    // SQLite rejects a bare column that several tables have, so the first table's alias is put
    // before it: ID becomes x.ID for "FROM A x, B y". In ORDER BY a name that is also a result
    // name stays bare and means that result.
    if (count > 1) {
      bool resultName = false;
      for (const auto& r : results_) resultName = resultName || (clause_[n] == kOrder && r == k.up);
      if (!resultName) k.s = first.src->aliasText + "." + k.s;
      continue;
    }
    // A column of exactly one table needs no prefix, and it wins over a domain value of the same
    // name.
    if (count == 1) continue;
    // A bare value name compared with a CLASS column: the value's ordinal.
    if (n >= 2 && S(n - 1).k == Tok::Punct && IsComparison(S(n - 1).s) && IsColumnRef(n - 2)) {
      TDialectType t = TypeOf(n - 2);
      int ord = t.kind == lbtCLASS ? cat_->DomainValue(t.domain, cp1251::Cp1251ToUtf8(k.s)) : -1;
      if (ord >= 0) {
        // The word becomes a literal already typed, so Literals passes over it and TranslateSql
        // binds the ordinal instead of writing the name.
        k = Tok{Tok::Lit, k.s};
        k.v = TSqlValue::MakeInt(ord);
        k.typed = true;
      }
    }
  }
}

void Rewriter::Literals() {
  // Literal positions and the columns they meet.
  std::vector<std::size_t> insertCols;
  // With no VALUES list this stays past the last token, and the INSERT branches below are never
  // taken.
  std::size_t valuesAt = sig_.size();
  for (std::size_t n = 0; n + 1 < sig_.size(); ++n) {
    if (IsWord(n, "INTO") && n + 2 < sig_.size() && IsPunct(n + 2, "(")) {
      for (std::size_t k = n + 3; k < sig_.size() && !IsPunct(k, ")"); ++k)
        if (S(k).k == Tok::Word) insertCols.push_back(k);
    }
    if (IsWord(n, "VALUES") && IsPunct(n + 1, "(")) valuesAt = n + 1;
  }
  std::size_t item = 0;
  int depth = 0;
  for (std::size_t n = 0; n < sig_.size(); ++n) {
    // Counting starts after the opening parenthesis, so depth 0 is the list itself. In VALUES
    // (F(1, 2), 'x') the inner comma is skipped and 'x' meets the second column.
    if (n > valuesAt) {
      if (IsPunct(n, "(")) ++depth;
      if (IsPunct(n, ")")) --depth;
      if (depth == 0 && IsPunct(n, ",")) ++item;
    }
    Tok& k = S(n);
    if (k.k != Tok::Lit || k.typed) continue;
    TDialectType t;
    if (n > valuesAt && item < insertCols.size()) {
      Col c;
      Sources(S(insertCols[item]).up, c);
      if (c.col) t = c.col->type;
    } else if (n >= 2 && S(n - 1).k == Tok::Punct && IsComparison(S(n - 1).s) && IsColumnRef(n - 2)) {
      t = TypeOf(n - 2);
    } else if (n >= 2 && IsWord(n - 1, "LIKE") && IsColumnRef(n - 2)) {
      t = TypeOf(n - 2);
    } else if (n + 2 < sig_.size() && S(n + 1).k == Tok::Punct && IsComparison(S(n + 1).s) && IsColumnRef(n + 2)) {
      t = TypeOf(n + 2);
    }
    // With no known column the literal stays undecided, and TranslateSql lets LiteralValue judge
    // it by its shape.
    if (!t.Known()) continue;
    k.v = TypedLiteral(k.s, t);
    k.typed = true;
  }
}

bool Rewriter::Run(std::int32_t&) {
  // Decided by the first word alone.
  if (!sig_.empty() && S(0).k == Tok::Word) out_.readOnly = S(0).up == "SELECT";
  // "DELETE T where ...": SQLite wants the FROM.
  if (IsWord(0, "DELETE") && sig_.size() > 1 && !IsWord(1, "FROM")) S(0).s += " FROM";
  // Without a catalogue only the type names of casts are rewritten. Words could not run, because
  // clause_ would be empty.
  if (!cat_) {
    ReadCasts();
  } else {
    // The order matters. The sources and clauses come first, as the other passes resolve columns
    // by them; Words needs the result names and the casts; Literals comes last, so that it sees
    // which tokens Words has typed.
    ReadSources();
    ReadResults();
    ReadCasts();
    Words();
    Literals();
  }
  // Casts: SQLite's type names; a CLASS column's caption from its domain.
  for (const auto& [n, type] : castType_) S(n).s = type;
  for (const auto& [from, to] : castSkip_)
    for (std::size_t k = from; k <= to; ++k) S(k).s.clear();
  for (const auto& [n, cap] : caption_) {
    std::size_t close = cap.first;
    // The column's text is gathered after Words has run, so an alias put before it is kept in both
    // places it is used.
    std::string col;
    std::size_t as = close;
    while (!IsWord(as, "AS")) --as;
    for (std::size_t k = n + 2; k < as; ++k) col += S(k).s;
    // The tokens are emptied, not erased, so the positions in sig_ stay valid.
    for (std::size_t k = sig_[n] + 1; k <= sig_[close]; ++k) t_[k].s.clear();
    // This reference is good only until the first insert below, which may move the vector's
    // storage; c.s has to be set before it.
    Tok& c = S(n);
    Tok dom{Tok::Lit, ""};
    dom.v = TSqlValue::MakeText(cap.second);
    dom.typed = true;
    // The domain name goes in as a literal of its own, between two pieces of text.
    c.s = "COALESCE((SELECT CAP FROM _DOMAINS WHERE DOM=";
    // Both inserts go to the same place, so the later one, dom, ends up in front. CAST(STATE AS
    // STRING) becomes COALESCE((SELECT CAP FROM _DOMAINS WHERE DOM=? AND ORD=STATE),CAST(STATE AS
    // TEXT)), which falls back to the plain value when there is no caption.
    t_.insert(t_.begin() + static_cast<std::ptrdiff_t>(sig_[n]) + 1,
              Tok{Tok::Blank, " AND ORD=" + col + "),CAST(" + col + " AS TEXT))"});
    t_.insert(t_.begin() + static_cast<std::ptrdiff_t>(sig_[n]) + 1, dom);
    // Later positions moved by two.
    for (auto& s : sig_)
      if (s > sig_[n]) s += 2;
  }
  return true;
}

// CALL name(args): the procedure and its argument text.
bool ReadCall(const std::vector<Tok>& toks, std::size_t at, TSqlText& out) {
  std::vector<const Tok*> s;
  for (std::size_t i = at; i < toks.size(); ++i)
    if (toks[i].k != Tok::Blank) s.push_back(&toks[i]);
  // The name must be a plain word; a quoted one fails.
  if (s.size() < 2 || s[1]->k != Tok::Word) return false;
  out.kind = TSqlText::Call;
  out.call = s[1]->up;
  std::size_t i = 2;
  if (i < s.size() && s[i]->k == Tok::Punct && s[i]->s == "(") {
    // The arguments are joined without blanks, and literals without their quotes: (1, 'a') gives
    // "1,a". The first ")" ends them.
    for (++i; i < s.size() && !(s[i]->k == Tok::Punct && s[i]->s == ")"); ++i) out.callArgs += s[i]->s;
    if (i == s.size()) return false;
    ++i;
  }
  while (i < s.size() && s[i]->k == Tok::Punct && s[i]->s == ";") ++i;
  // Anything left after the trailing semicolons makes the call fail.
  return i == s.size();
}

// ALTER USER / CREATE USER with their clauses.
bool ReadUser(const std::vector<Tok>& toks, std::size_t at, TSqlText& out) {
  std::vector<const Tok*> s;
  for (std::size_t i = at; i < toks.size(); ++i)
    if (toks[i].k != Tok::Blank && !(toks[i].k == Tok::Punct && toks[i].s == ";")) s.push_back(&toks[i]);
  // The caller has already checked the first two words, so the login is the third token, either a
  // literal or a bare word.
  if (s.size() < 3 || (s[2]->k != Tok::Lit && s[2]->k != Tok::Word)) return false;
  TUserStmt& u = out.user;
  u.create = s[0]->up == "CREATE";
  u.login = s[2]->k == Tok::Lit ? RecTextToUtf8(s[2]->s) : cp1251::Cp1251ToUtf8(s[2]->s);
  bool password = false;
  // Clauses are read as pairs of keyword and value, hence the step of two.
  for (std::size_t i = 3; i < s.size(); i += 2) {
    const Tok* v = i + 1 < s.size() ? s[i + 1] : nullptr;
    if (s[i]->up == "PASSWORD" && v && v->k == Tok::Lit) {
      // A password is code page 1251 text, as the connect carries it: code page
      // 866, the record text of the login, lacks characters a password may hold.
      u.password = cp1251::Cp1251ToUtf8(v->s);
      password = true;
    } else if (s[i]->up == "TAG" && v && (v->k == Tok::Num || v->k == Tok::Lit)) {
      // A numeric tag names the account; a text tag is only kept by name.
      auto r = std::from_chars(v->s.data(), v->s.data() + v->s.size(), u.tag);
      // The whole value must be a number. 'ab' in quotes leaves hasTag false and is accepted,
      // while a bare 1.5 fails on the next line.
      u.hasTag = r.ec == std::errc() && r.ptr == v->s.data() + v->s.size() && !v->s.empty();
      if (v->k == Tok::Num && !u.hasTag) return false;
    } else if (s[i]->up == "MULTIREG") {
      // MULTIREG alone allows several registrations; with TRUE or FALSE it says so.
      bool valued = v && v->k == Tok::Word && (v->up == "TRUE" || v->up == "FALSE");
      u.multireg = !valued || v->up == "TRUE";
      // MULTIREG without a value used one token, not two; stepping back lets the loop land on the
      // next keyword.
      if (!valued) --i;
    } else {
      return false;
    }
  }
  out.kind = TSqlText::User;
  // The statement fails without a PASSWORD clause, and the caller then resets out.
  return password;
}

}  // namespace

// i must be at the opening quote. On success end is one past the closing quote; with no closing
// quote the result is false, and bytes and end are not touched.
bool ReadQuotedLiteral(std::string_view text, std::size_t i, std::string& bytes, std::size_t& end) {
  std::string quoted = "'";
  for (std::size_t j = i + 1; j < text.size(); ++j) {
    if (text[j] != '\'') {
      quoted += text[j];
      continue;
    }
    if (j + 1 < text.size() && text[j + 1] == '\'') {
      // A doubled quote is passed on as the escape for character 39, the quote itself, so that the
      // decoder does not meet a bare quote inside the literal.
      quoted += "\\39";
      ++j;
      continue;
    }
    quoted += '\'';
    end = j + 1;
    SqlEscape(quoted, sqlDecode, bytes);
    return true;
  }
  return false;
}

TSqlValue LiteralValue(std::string_view bytes) {
  std::string s(bytes);
  int d = 0, mo = 0, y = 0, h = 0, mi = 0, se = 0, n = 0;
  char buf[32];
  // %n stores how many characters were read and does not count towards the 6. Comparing it with
  // the size accepts only a text that matches to its end: "31.12.2020 8:05:00" becomes "2020-12-31
  // 08:05:00".
  if (std::sscanf(s.c_str(), "%2d.%2d.%4d %2d:%2d:%2d%n", &d, &mo, &y, &h, &mi, &se, &n) == 6 &&
      static_cast<std::size_t>(n) == s.size()) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, se);
    return TSqlValue::MakeText(buf);
  }
  // The least length of 8 keeps short texts out: "1.2.2020" has eight characters and is a date,
  // "1.2.99" has six and stays text.
  if (std::sscanf(s.c_str(), "%2d.%2d.%4d%n", &d, &mo, &y, &n) == 3 && static_cast<std::size_t>(n) == s.size() &&
      n >= 8) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
    return TSqlValue::MakeText(buf);
  }
  if (std::sscanf(s.c_str(), "%2d:%2d:%2d%n", &h, &mi, &se, &n) == 3 && static_cast<std::size_t>(n) == s.size()) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, se);
    return TSqlValue::MakeText(buf);
  }
  return TSqlValue::MakeText(RecTextToUtf8(s));
}

std::vector<TSqlValue> TSqlText::Bindings(const std::vector<TSqlValue>& params) const {
  std::vector<TSqlValue> all(params.begin(), params.end());
  // Without literals the parameters keep their own count.
  if (literals.empty()) return all;
  // Literals are numbered from kMaxMarkers + 1, so the parameters are padded or cut to exactly
  // kMaxMarkers entries before the literals follow.
  all.resize(kMaxMarkers);
  all.insert(all.end(), literals.begin(), literals.end());
  return all;
}

bool TranslateSql(std::string_view text, TSqlText& out, std::int32_t& err, TCatalog* cat) {
  err = 0;
  // Clears whatever an earlier statement left in out.
  out = TSqlText{};
  std::vector<Tok> toks;
  if (!Tokenize(text, toks)) {
    err = kErrSyntax;
    return false;
  }
  std::size_t first = 0;
  while (first < toks.size() && toks[first].k == Tok::Blank) ++first;
  std::size_t second = first + 1;
  while (second < toks.size() && toks[second].k == Tok::Blank) ++second;
  if (first < toks.size() && toks[first].k == Tok::Word) {
    const std::string& w = toks[first].up;
    bool user = (w == "ALTER" || w == "CREATE") && second < toks.size() && toks[second].up == "USER";
    if (w == "CALL" || user) {
      if (!(user ? ReadUser(toks, first, out) : ReadCall(toks, first, out))) {
        // The readers fill out as they go, so a failed one may leave it half set.
        out = TSqlText{};
        err = kErrSyntax;
        return false;
      }
      return true;
    }
  }
  // The rewriter changes toks in place, and the loop below then writes the SQL from them.
  Rewriter rw(toks, cat, out);
  if (!rw.Run(err)) return false;
  std::string sql;  // 1251 until the end
  for (Tok& k : toks) {
    if (k.k == Tok::Lit) {
      out.literals.push_back(k.typed ? k.v : LiteralValue(k.s));
      // The literal was pushed just before, so the size is at least 1 and the first literal gets
      // kMaxMarkers + 1, as Bindings lays them out.
      sql += "?" + std::to_string(kMaxMarkers + out.literals.size());
    } else if (k.k == Tok::Mark) {
      // Markers are numbered from 1 in the order of the text. One beyond kMaxMarkers would take
      // the number of a literal, so it is a syntax error.
      if (++out.markers > kMaxMarkers) {
        err = kErrSyntax;
        return false;
      }
      sql += "?" + std::to_string(out.markers);
    } else {
      sql += k.s;
    }
  }
  // Token text is code page 1251 and the pieces added by the rewrite are ASCII, so one conversion
  // at the end covers the whole statement.
  out.sql = cp1251::Cp1251ToUtf8(sql);
  return true;
}

// Reads values parted by commas. On an error, values keeps the items read before it, so the caller
// must look at the result first.
bool ParseParamText(std::string_view text, std::vector<TSqlValue>& values, std::int32_t& err) {
  err = 0;
  values.clear();
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && IsBlank(text[i])) ++i;
  };
  skipBlanks();
  // A blank text is an empty list, not an error.
  if (i == text.size()) return true;
  for (;;) {
    skipBlanks();
    if (i < text.size() && text[i] == '\'') {
      std::string bytes;
      std::size_t end = 0;
      if (!ReadQuotedLiteral(text, i, bytes, end)) {
        err = kErrSyntax;
        return false;
      }
      // NULL in quotes is a null value too, in either case; other quoted texts are judged by their
      // shape.
      values.push_back(FoldUpper1251(bytes) == "NULL" ? TSqlValue{} : LiteralValue(bytes));
      i = end;
    } else {
      std::size_t end = text.find(',', i);
      if (end == std::string_view::npos) end = text.size();
      std::string item(text.substr(i, end - i));
      while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.pop_back();
      std::string up = FoldUpper1251(item);
      std::int64_t n = 0;
      double r = 0;
      // A number counts only if it uses up the whole item. The integer is tried first: "12" is an
      // integer, "12.5" stops at the dot and is a real, and a whole number too large for 64 bits
      // also goes on to be read as a real.
      auto intEnd = std::from_chars(item.data(), item.data() + item.size(), n);
      auto realEnd = std::from_chars(item.data(), item.data() + item.size(), r);
      if (up == "TRUE" || up == "FALSE") {
        values.push_back(TSqlValue::MakeInt(up == "TRUE"));
      } else if (up == "NULL") {
        values.emplace_back();
      } else if (!item.empty() && intEnd.ec == std::errc() && intEnd.ptr == item.data() + item.size()) {
        values.push_back(TSqlValue::MakeInt(n));
      } else if (!item.empty() && realEnd.ec == std::errc() && realEnd.ptr == item.data() + item.size()) {
        values.push_back(TSqlValue::MakeReal(r));
      } else if (item.size() >= 1 && item[0] == '#' && item.size() % 2 == 1) {
        // The odd length means "#" and whole pairs of hex digits: "#0AFF" gives two bytes and "#"
        // alone an empty blob.
        std::string bytes;
        for (std::size_t k = 1; k < item.size(); k += 2) {
          unsigned v = 0;
          auto res = std::from_chars(item.data() + k, item.data() + k + 2, v, 16);
          // Both characters must be hex digits; in "#0G" the parse stops after the 0 and the text
          // is refused.
          if (res.ec != std::errc() || res.ptr != item.data() + k + 2) {
            err = kErrSyntax;
            return false;
          }
          bytes += static_cast<char>(v);
        }
        values.push_back(TSqlValue::MakeBlob(bytes));
      } else {
        // An empty item ends here too, so "1,,2" and a trailing comma are errors.
        err = kErrSyntax;
        return false;
      }
      i = end;
    }
    skipBlanks();
    if (i == text.size()) return true;
    // After a quoted literal only blanks, a comma or the end may follow.
    if (text[i] != ',') {
      err = kErrSyntax;
      return false;
    }
    ++i;
  }
}
