// The dialect's catalogue: dialect types of columns, domains, and tables made from them.
#include "server/catalog.h"

#include <charconv>

#include "server/cursor.h"
#include "server/sqlfold.h"

namespace {

// The words of a type text, with "(n)" read into n.
bool SplitType(std::string_view text, std::vector<std::string>& words, int& n) {
  // -1 stands for "no (n) given"; the callers test for it to refuse a missing or an unwanted
  // number.
  n = -1;
  std::string w;
  auto flush = [&] {
    if (!w.empty()) words.push_back(FoldUpperUtf8(w));
    w.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '(') {
      flush();
      std::size_t close = text.find(')', i);
      // A second "(n)" is refused here, since n is already set by the first.
      if (close == std::string_view::npos || n >= 0) return false;
      auto r = std::from_chars(text.data() + i + 1, text.data() + close, n);
      // The digits must reach right up to the bracket, so "(12x)" and "( 5)" fail, as do 0 and
      // 256.
      if (r.ec != std::errc() || r.ptr != text.data() + close || n < 1 || n > 255) return false;
      i = close;
    } else if (c == ' ' || c == '\t') {
      flush();
    } else {
      w += c;
    }
  }
  flush();
  return !words.empty();
}

}  // namespace

// Splits the text into folded words, takes the type from the first, then reads what is left as a
// key clause. "BITSET(4) d" comes as the words BITSET and D with n = 4.
bool ParseDialectType(std::string_view text, TDialectType& t) {
  t = TDialectType{};
  std::vector<std::string> w;
  int n = -1;
  if (!SplitType(text, w, n)) return false;
  static const struct { const char* name; FINBAT base; std::uint16_t len; } kPlain[] = {
      {"CHAR", fbtChar, 1},     {"BYTE", fbtByte, 1},     {"WORD", fbtWord, 2},      {"LONGINT", fbtLint, 4},
      {"INT64", fbtInt8, 8},    {"BOOLEAN", fbtBool, 1},  {"SINGLE", fbtSing, 4},    {"DOUBLE", fbtDoub, 8},
      {"DATE", fbtDate, 4},     {"TIME", fbtTime, 4},     {"TIMESTAMP", fbtDaTi, 4}, {"MEMO", fbtMemo, 8},
      {"BLOB", fbtBlob, 8},
  };
  // Index of the first word after the type itself, where a key clause may begin; CLASS and BITSET
  // move it past their domain name.
  std::size_t next = 1;
  if (w[0] == "STRING") {
    if (n < 1) return false;
    t.base = fbtStrn;
    // One byte more than the text, for the size a record keeps before it: STRING(10) takes 11
    // bytes.
    t.len = static_cast<std::uint16_t>(n + 1);
  } else if (w[0] == "CLASS" || w[0] == "BITSET") {
    bool set = w[0] == "BITSET";
    // Both need a domain name; BITSET also needs its number, from 1 to 8, while CLASS must have
    // none.
    if (w.size() < 2 || (set ? n < 1 || n > 8 : n >= 0)) return false;
    t.base = set ? fbtNone : fbtByte;
    t.len = static_cast<std::uint16_t>(set ? n : 1);
    t.kind = set ? lbtBITSET : lbtCLASS;
    t.domain = w[1];
    next = 2;
  } else {
    for (const auto& p : kPlain)
      if (w[0] == p.name) t.base = p.base, t.len = p.len;
    // A length still 0 means that no plain name matched, and a plain type takes no number.
    if (!t.len || n >= 0) return false;
  }
  if (next == w.size()) return true;
  // A key clause is exactly two words, the second KEY, and cannot follow CLASS or BITSET, whose
  // kind is already set. For "LONGINT PRIMARY KEY" next is 1, the size 3 and w[2] is KEY.
  if (next + 2 != w.size() || w[next + 1] != "KEY" || t.kind != lbtNONE) return false;
  const std::string& k = w[next];
  t.kind = k == "PRIMARY" ? lbtKEY : k == "FOREIGN" ? lbtGDRKEY : k == "REMOTE" ? lbtREL : lbtNONE;
  return t.kind != lbtNONE;
}

const char* SqliteTypeOf(const TDialectType& t) {
  switch (t.base) {
    case fbtSing: case fbtDoub: return "REAL";
    case fbtChar: case fbtStrn: case fbtDate: case fbtTime: case fbtDaTi: case fbtMemo: return "TEXT";
    case fbtBlob: return "BLOB";
    // Takes the whole numbers, BOOLEAN and CLASS, and also BITSET, whose base is fbtNone.
    default: return "INTEGER";
  }
}

void TypeToField(const TDialectType& t, FIPRA& f) {
  f.tfbs = t.base;
  f.lenf = t.len;
  f.logf = t.kind;
  switch (t.base) {
    case fbtDate: f.typ = 'D'; break;
    case fbtTime: f.typ = 'T'; break;
    case fbtDaTi: f.typ = 'M'; break;
    case fbtStrn: case fbtChar: case fbtMemo: f.typ = 'C'; break;
    case fbtSing: case fbtDoub: f.typ = 'F'; break;
    case fbtBool: f.typ = 'L'; break;
    case fbtBlob: f.typ = 'B'; break;
    default: f.typ = 'I'; break;
  }
}

int TCatTable::Find(std::string_view name) const {
  const auto it = index_.find(FoldUpperUtf8(name));
  return it == index_.end() ? -1 : it->second;
}

void TCatTable::Add(const std::string& column) {
  // The index is the size before the push, so this must come first. emplace keeps an existing
  // entry, so of two names that fold alike Find gives the first.
  index_.emplace(FoldUpperUtf8(column), static_cast<int>(cols.size()));
  cols.push_back({column, {}});
}

// Looks a table up once and keeps the answer, null included, under its folded name, so a later
// change of the schema does not show in a catalogue that has already answered for that table. The
// pointer leads to an object the map owns.
const TCatTable* TCatalog::Table(std::string_view name) {
  std::string key = FoldUpperUtf8(name);
  auto it = tables_.find(key);
  if (it != tables_.end()) return it->second.get();
  std::unique_ptr<TCatTable> t;
  TTableInfo info;
  std::int32_t err = 0;
  if (FindTable(store_, name, info, err)) {
    t = std::make_unique<TCatTable>();
    t->name = info.name;
    for (const auto& c : info.columns) t->Add(c);
    std::vector<TSqlRow> rows;
    TSqlStore::TOwn own(store_);
    // Asks with the name as the schema spells it, not as the caller did. When the query fails, the
    // table is still returned, with its column types not Known().
    if (store_.Run("select COL, TYP from _COLUMNS where TAB = ?", {TSqlValue::MakeText(info.name)}, err, &rows)) {
      for (const auto& r : rows) {
        int c = t->Find(r[0].s);
        if (c >= 0) ParseDialectType(r[1].s, t->cols[static_cast<std::size_t>(c)].type);
      }
    }
  }
  return (tables_[key] = std::move(t)).get();
}

// A failed query and a missing value both give -1; the store's error code is not passed on.
int TCatalog::DomainValue(std::string_view domain, std::string_view value) {
  std::vector<TSqlRow> rows;
  std::int32_t err = 0;
  TSqlStore::TOwn own(store_);
  if (!store_.Run("select ORD from _DOMAINS where upper(DOM) = upper(?) and upper(NAM) = upper(?)",
                  {TSqlValue::MakeText(std::string(domain)), TSqlValue::MakeText(std::string(value))}, err, &rows) ||
      rows.empty())
    return -1;
  return static_cast<int>(rows[0][0].i);
}

// Both statements do nothing when their table exists, so this can run before every write to the
// catalogue. The second runs only if the first succeeded.
bool PrepareCatalog(TSqlStore& store, std::int32_t& err) {
  return store.Run("create table if not exists _COLUMNS (TAB text not null, COL text not null, ORD integer, "
                   "TYP text not null, primary key (TAB, COL))",
                   {}, err) &&
         store.Run("create table if not exists _DOMAINS (DOM text not null, ORD integer not null, NAM text not null, "
                   "CAP text, primary key (DOM, ORD))",
                   {}, err);
}

// Reads every column and builds the whole statement before running it, so a bad column leaves no
// table behind. "ID LONGINT PRIMARY KEY, NAME STRING(10)" becomes an INTEGER autoincrement key and
// a TEXT column checked for a length of at most 10.
bool CreateDialectTable(TSqlStore& store, std::string_view table, std::string_view columns, std::int32_t& err) {
  if (!PrepareCatalog(store, err)) return false;
  std::string ddl = "create table " + QuoteIdent(table) + " (";
  std::vector<std::pair<std::string, std::string>> cols;
  std::size_t at = 0;
  while (at < columns.size()) {
    std::size_t end = columns.find(',', at);
    if (end == std::string_view::npos) end = columns.size();
    std::string_view item = columns.substr(at, end - at);
    // After the last item this is one past the end of the text, which ends the loop.
    at = end + 1;
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    std::size_t blank = item.find(' ');
    TDialectType t;
    if (blank == std::string_view::npos || !ParseDialectType(item.substr(blank + 1), t)) {
      err = kErrSyntax;
      return false;
    }
    std::string name(item.substr(0, blank));
    ddl += (cols.empty() ? "" : ", ") + QuoteIdent(name) + " " + SqliteTypeOf(t);
    // The store gives an integer key once, whatever is deleted later (server/keys.h).
    if (t.kind == lbtKEY)
      ddl += std::string_view(SqliteTypeOf(t)) == "INTEGER" ? " primary key autoincrement" : " primary key";
    // The store keeps a string's size as a record does: every write, whatever
    // its way (a statement, a record, an append), meets the check (kErrTooLong).
    if (t.base == fbtStrn) ddl += " check (length(" + QuoteIdent(name) + ") <= " + std::to_string(t.len - 1) + ")";
    // Keeps the type's text as written, since TCatalog::Table parses it again.
    cols.emplace_back(name, std::string(item.substr(blank + 1)));
  }
  if (!store.Run(ddl + ")", {}, err)) return false;
  // ORD counts columns from 1 here, and the replace overwrites a row already kept for the same
  // table and column.
  for (std::size_t i = 0; i < cols.size(); ++i)
    if (!store.Run("insert or replace into _COLUMNS (TAB, COL, ORD, TYP) values (?, ?, ?, ?)",
                   {TSqlValue::MakeText(std::string(table)), TSqlValue::MakeText(cols[i].first),
                    TSqlValue::MakeInt(static_cast<std::int64_t>(i + 1)), TSqlValue::MakeText(cols[i].second)},
                   err))
      return false;
  return true;
}

// A value's ordinal is its place in the list, from 0, and is what DomainValue returns. The
// domain's name is stored folded, so spellings that differ only in case share one set of rows.
bool CreateDomain(TSqlStore& store, std::string_view domain,
                  const std::vector<std::pair<std::string, std::string>>& values, std::int32_t& err) {
  if (!PrepareCatalog(store, err)) return false;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!store.Run("insert or replace into _DOMAINS (DOM, ORD, NAM, CAP) values (?, ?, ?, ?)",
                   {TSqlValue::MakeText(FoldUpperUtf8(domain)), TSqlValue::MakeInt(static_cast<std::int64_t>(i)),
                    TSqlValue::MakeText(values[i].first), TSqlValue::MakeText(values[i].second)},
                   err))
      return false;
  return true;
}
