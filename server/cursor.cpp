// A server cursor over SQLite: materialised rows, positions, searches, blobs.
#include "server/cursor.h"

#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/fisatext.h"
#include "dbclient/wire/protocol.h"
#include "dbclient/wire/sqldialect.h"
#include "server/catalog.h"
#include "server/reqbound.h"
#include "server/table.h"
#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "server/sqlfold.h"

namespace {

bool IsWordChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '_' || c == '.' ||
         c == '"' || u >= 0x80;
}

// The words of a translated SELECT at parenthesis depth 0 (placeholders and
// quoted identifiers stay whole).
std::vector<std::string> TopWords(std::string_view sql) {
  std::vector<std::string> words;
  int depth = 0;
  for (std::size_t i = 0; i < sql.size();) {
    char c = sql[i];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) words.emplace_back(",");
    if (!IsWordChar(c)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < sql.size() && IsWordChar(sql[j])) ++j;
    if (depth == 0) words.emplace_back(sql.substr(i, j - i));
    i = j;
  }
  return words;
}

// The last part of a possibly qualified, possibly quoted name.
std::string BareName(std::string_view w) {
  auto dot = w.rfind('.');
  std::string s(dot == std::string_view::npos ? w : w.substr(dot + 1));
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

bool IsNameByte(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '_' || u >= 0x80;
}

// The offset of the SELECT's own ORDER BY (at parenthesis depth 0, outside
// quotes and comments), or npos when it has none, when a LIMIT follows it
// (the order then decides which rows are kept) or a marker ("?") is in it.
std::size_t OwnOrderBy(std::string_view sql) {
  constexpr std::size_t npos = std::string_view::npos;
  std::size_t order = npos, lastOrder = npos, i = 0;
  int depth = 0;
  const auto skipTo = [&](std::string_view end) {
    const std::size_t e = sql.find(end, i);
    i = e == npos ? sql.size() : e + end.size();
  };
  while (i < sql.size()) {
    const char c = sql[i];
    const std::string_view two = sql.substr(i, 2);
    if (two == "--") {
      skipTo("\n");
    } else if (two == "/*") {
      i += 2;
      skipTo("*/");
    } else if (c == '\'' || c == '"' || c == '`') {
      ++i;
      skipTo(std::string_view(&c, 1));
    } else if (c == '[') {
      skipTo("]");
    } else if (c == '?' && order != npos) {
      return npos;
    } else if (!IsNameByte(c)) {
      depth += c == '(' ? 1 : c == ')' ? -1 : 0;
      ++i;
    } else {
      const std::size_t b = i;
      while (i < sql.size() && IsNameByte(sql[i])) ++i;
      if (depth != 0) continue;
      const std::string w = FoldUpperUtf8(sql.substr(b, i - b));
      if (w == "BY" && lastOrder != npos) order = lastOrder;
      if (w == "LIMIT" && order != npos) return npos;
      lastOrder = w == "ORDER" ? b : npos;
    }
  }
  return order;
}

// SQLite's count of the rows of a SELECT: the SELECT without its own ORDER BY
// (see OwnOrderBy), its columns named c1..cn, and every column that is no
// stored column of a table (an expression) counted as well, so that the count
// evaluates what a read evaluates and fails on the row a read would fail on.
std::string CountText(std::string_view sql, const TSqlStmt& st) {
  std::string_view body = sql.substr(0, std::min(sql.size(), OwnOrderBy(sql)));
  while (!body.empty() && std::string_view(" \t\r\n;").find(body.back()) != std::string_view::npos)
    body.remove_suffix(1);
  std::string names, counted;
  for (int c = 1; c <= st.ColumnCount(); ++c) {
    names += (c > 1 ? ",c" : "c") + std::to_string(c);
    if (!st.ColumnIsStored(c - 1)) counted += ", count(c" + std::to_string(c) + ")";
  }
  return "with \"$rows\"(" + names + ") as (\n" + std::string(body) + "\n) select count(*)" + counted +
         " from \"$rows\"";
}

std::string ValueText(const TSqlValue& v) {
  switch (v.kind) {
    case TSqlValue::Int: return std::to_string(v.i);
    case TSqlValue::Real: return std::to_string(v.r);
    case TSqlValue::Text: return Utf8ToRecText(v.s);
    default: return {};
  }
}

}  // namespace

std::string QuoteIdent(std::string_view name) {
  std::string q = "\"";
  for (char c : name) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

bool FindTable(TSqlStore& store, std::string_view name, TTableInfo& info, std::int32_t& err) {
  TSqlStore::TOwn own(store);  // a look-up in the schema: what the name is used for is checked there
  std::vector<TSqlRow> rows;
  if (!store.Run("select name from sqlite_master where type in ('table', 'view') and upper(name) = upper(?)",
                 {TSqlValue::MakeText(std::string(name))}, err, &rows))
    return false;
  if (rows.empty()) {
    err = kErrSyntax;
    return false;
  }
  info.name = rows[0][0].s;
  rows.clear();
  if (!store.Run("select name, pk, upper(type) = 'INTEGER' from pragma_table_info(?)",
                 {TSqlValue::MakeText(info.name)}, err, &rows))
    return false;
  info.columns.clear();
  info.rowidKey.clear();
  int keys = 0;
  for (auto& r : rows) {
    info.columns.push_back(r[0].s);
    if (r[1].i == 0) continue;
    ++keys;
    if (r[2].i) info.rowidKey = r[0].s;
  }
  if (keys != 1) info.rowidKey.clear();
  return true;
}

std::string FindColumn(const TTableInfo& info, std::string_view name) {
  std::string u = FoldUpper1251(name);
  for (const auto& c : info.columns)
    if (FoldUpperUtf8(c) == u) return c;
  return {};
}

TSrvCursor::~TSrvCursor() {
  StopReading();
  FreeFisaDomains(fisa_);
}

bool TSrvCursor::Open(std::string_view view, std::string_view select, std::int32_t& err) {
  err = 0;
  if (view != "?") {
    // A stored view by its name; the name is checked against the schema.
    TTableInfo info;
    if (!FindTable(store_, cp1251::Cp1251ToUtf8(view), info, err)) return false;
    sql_ = TSqlText{};
    sql_.sql = "select * from " + QuoteIdent(info.name);
    baseTable_ = info.name;
    sql_.readOnly = true;
    // Its columns as the catalogue declares them, as "*" over the table gives them.
    TCatalog cat(store_);
    if (const TCatTable* t = cat.Table(info.name)) {
      for (const TCatColumn& c : t->cols) {
        if (c.type.kind == lbtKEY && sql_.keyResult < 0) sql_.keyResult = static_cast<int>(sql_.resultTypes.size());
        sql_.resultTypes.push_back(c.type);
      }
    }
  } else {
    TCatalog cat(store_);
    if (!TranslateSql(select, sql_, err, &cat)) return false;
    if (sql_.kind != TSqlText::Sql || !sql_.readOnly) {
      err = kErrSyntax;  // a cursor reads: no statement, call or user statement
      return false;
    }
    std::vector<std::string> w = TopWords(sql_.sql);
    for (std::size_t i = 0; i + 1 < w.size(); ++i) {
      std::string u = FoldUpperUtf8(w[i]);
      if (u == "FROM" && baseTable_.empty()) baseTable_ = BareName(w[i + 1]);
      if (u == "ORDER" && FoldUpperUtf8(w[i + 1]) == "BY" && i + 2 < w.size()) orderColumn_ = BareName(w[i + 2]);
    }
    // The schema's spelling of the base table, fixed once: other sessions read it.
    TTableInfo info;
    std::int32_t e = 0;
    if (!baseTable_.empty() && FindTable(store_, baseTable_, info, e)) baseTable_ = info.name;
  }
  return Run(err) && (fisa_.qfl != 0 || AdoptColumns(err));
}

bool TSrvCursor::Run(std::int32_t& err) {
  StopReading();
  rows_.Reset(0, 0);
  cur_ = read_ = lastAt_ = 0;
  total_ = -1;
  // Outside a transaction the SELECT reads the database as it is now on the
  // cursor's own reader. A SELECT of the session's temporary tables, or one
  // for which no reader can be had, runs on the session's connection after
  // its other half-read cursors are read to their ends, so that it too sees
  // what other sessions committed.
  Prepare(Reader(), err);
  if (!reading_->Ok() && on_ != &store_) {
    StopReading();
    Prepare(store_, err);
  }
  if (reading_->Ok() && on_ == &store_ && !store_.InTransaction()) store_.FinishHolders();
  if (!reading_->Ok() || !reading_->Bind(sql_.Bindings(params_), err)) {
    StopReading();
    return readErr_ = err, false;
  }
  // The snapshot begins at the first step: a commit that ends from the watch
  // on marks the cursor, one that ended before the mark is cleared is in it.
  if (watch_) watch_();
  stale_ = false;
  readErr_ = 0;
  since_ = Now();
  spent_ = 0;
  wentBack_ = false;
  columns_ = reading_->ColumnNames();
  decls_ = reading_->ColumnDecls();
  countSql_ = CountText(sql_.sql, *reading_);
  map_ = MapFields(fisa_, columns_);
  LayRows();
  if (on_ == &store_) store_.Hold(this, [this] { Finish(); });
  // The first row now, so that a statement that fails at its start fails here.
  // A schema another connection changed since the prepare (a table renamed
  // under a view) has SQLite prepare the statement again in this first step,
  // before its snapshot begins: what it reads then is watched from there on.
  TSqlStore::TReads again(*on_, reads_, watch_);
  return Reach(1, err);
}

void TSrvCursor::Prepare(TSqlStore& on, std::int32_t& err) {
  on_ = &on;
  reads_.clear();
  TSqlStore::TReads reads(on, reads_);
  reading_ = std::make_unique<TSqlStmt>(on, sql_.sql, err);
}

bool TSrvCursor::Reads(std::string_view table) const { return reads_.count(FoldUpperUtf8(table)) != 0; }

bool TSrvCursor::Reach(std::int64_t n, std::int32_t& err) {
  if (n > rows_.Rows() && read_ > rows_.Rows()) {
    // A fetch passed these rows over without keeping them: read them again.
    const std::int64_t at = cur_;
    if (!Run(err)) return false;
    cur_ = at;
  }
  const std::int64_t from = reading_ && rows_.Rows() < n ? Now() : -1;
  while (reading_ && rows_.Rows() < n) {
    if (!reading_->Step(readErr_)) {
      StopReading();
      continue;
    }
    reading_->Row(row_);
    // The records kept would pass the cursor's budget, or the session's or
    // the server's cap has no room for them.
    if (static_cast<std::size_t>(rows_.Rows() + 1) > budget_ / std::max<std::size_t>(fisa_.siz, 1) || !Keep(row_)) {
      readErr_ = kErrNoMemory;
      StopReading();
      continue;
    }
    ++read_;
    if (rows_.Rows() == 1) first_ = row_;
  }
  ReadSince(from);
  err = rows_.Rows() < n ? readErr_ : 0;
  return err == 0;
}

void TSrvCursor::LayRows() {
  // PosKey's column: the record's key field; a record without one (a client's
  // row type) still finds the first table's key when the SELECT carries it,
  // cast or not. SearchOrder's: the first ORDER BY column, else the first.
  keyCol_ = sql_.keyResult;
  if (fisa_.iem && fisa_.iem <= fisa_.paf.size()) keyCol_ = map_[fisa_.iem - 1];
  orderCol_ = columns_.empty() ? -1 : 0;
  for (std::size_t c = 0; c < columns_.size(); ++c)
    if (FoldUpperUtf8(columns_[c]) == FoldUpperUtf8(orderColumn_)) orderCol_ = static_cast<int>(c);
  const bool again = rows_.Rows() > 0;
  rows_.Reset(fisa_.siz, 2);
  if (again) Keep(first_);
}

bool TSrvCursor::Keep(const TSqlRow& row) {
  static const TSqlValue kNone;
  const auto at = [&](int c) { return c >= 0 && static_cast<std::size_t>(c) < row.size() ? &row[c] : &kNone; };
  unsigned char* rec = rows_.Add({at(keyCol_), at(orderCol_)});
  if (rec) EncodeRecordAt(fisa_, map_, row, rec);
  return rec != nullptr;
}

TSqlStore& TSrvCursor::Reader() {
  if (store_.InTransaction() || !readers_) return store_;
  lease_ = readers_->Take([this] { Finish(); });
  return lease_ ? *lease_.Reader() : store_;
}

void TSrvCursor::StopReading() {
  // The statement goes before its reader: a reader is never lent with one running.
  reading_.reset();
  store_.Release(this);
  lease_.Reset();
}

bool TSrvCursor::Skip(std::int64_t n, std::int32_t& err) {
  const std::int64_t from = reading_ && read_ < n ? Now() : -1;
  while (reading_ && read_ < n) {
    if (!reading_->Step(readErr_)) {
      StopReading();
      break;
    }
    if (++read_ == n) {
      reading_->Row(row_);
      EncodeRecord(fisa_, map_, row_, last_);
      lastAt_ = n;
    }
  }
  ReadSince(from);
  err = read_ < n ? readErr_ : 0;
  return read_ >= n && lastAt_ == n;
}

void TSrvCursor::ReadSince(std::int64_t from) {
  if (from < 0) return;
  usedAt_ = Now();
  spent_ += usedAt_ - from;
}

void TSrvCursor::Finish() {
  std::int32_t err = 0;
  if (read_ > rows_.Rows()) Skip(kAllRows, err);
  else ReachAll(err);
  if (err != 0) ReadLater();
}

void TSrvCursor::ReadLater() {
  StopReading();
  readErr_ = 0;
  MarkStale();
}

bool TSrvCursor::CountUpTo(std::int64_t n, std::int64_t& got, std::int32_t& err) {
  const bool ok = Reach(n, err);
  got = std::min<std::int64_t>(n, rows_.Rows());
  return ok;
}

bool TSrvCursor::Count(std::int64_t& n, std::int32_t& err) {
  n = 0;
  err = readErr_;
  if (err) return false;
  if (!reading_) return n = read_, true;
  if (total_ < 0) {
    // SQLite counts the rows, far faster than making records of them; a count
    // it cannot wrap around this SELECT reads the rows instead.
    TSqlStmt st(*on_, countSql_, err);
    if (!st.Ok()) {
      if (!ReachAll(err)) return false;
      total_ = rows_.Rows();
    } else if (!st.Bind(sql_.Bindings(params_), err) || !st.Step(err)) {
      if (err == 0) err = kErrStore;
      return false;
    } else {
      total_ = st.Column(0).i;
    }
  }
  n = total_;
  return true;
}

void TSrvCursor::Park() {
  if (!reading_) return;
  StopReading();
  MarkStale();
}

bool TSrvCursor::Refresh() {
  const bool back = stale_.exchange(false);
  if (back) GoBack();
  // The use begins where the way back ends: noted before it, a way back
  // longer than the bound would leave its snapshot due at once, and every
  // later read would go back again.
  usedAt_ = Now();
  return back;
}

void TSrvCursor::GoBack() {
  // Going back re-reads what earlier requests read within their bounds: the
  // request is given that time again, beyond its own bound.
  if (TRequestBound* b = store_.BoundBy()) b->Grant(spent_);
  const std::int64_t at = cur_;
  std::int64_t got = 0;
  std::int32_t err = 0;
  if (Run(err)) {
    CountUpTo(at, got, err);  // a failure stays the cursor's, for its next use
    cur_ = got;
    wentBack_ = true;
  }
}

std::int64_t TSrvCursor::SnapshotDue(std::int64_t boundMs, bool all) const {
  if (!reading_) return INT64_MAX;
  if (lease_.Brief()) return since_;
  const std::int64_t every = std::max<std::int64_t>(boundMs, 1);
  if (!wentBack_ || all) return (since_ / every + 1) * every;
  return ((usedAt_ + every - 1) / every + 1) * every;
}

std::int64_t TSrvCursor::Now() const {
  const TRequestBound* b = store_.BoundBy();
  return b ? b->NowMs() : 0;
}

const unsigned char* TSrvCursor::Seek(std::int64_t to, std::int32_t& err) {
  err = 0;
  if (to >= 1 && to == lastAt_) return reinterpret_cast<const unsigned char*>(last_.data());
  // Forward past every row read: on without keeping the rows passed.
  if (to > read_ && to > rows_.Rows()) return Skip(to, err) ? reinterpret_cast<const unsigned char*>(last_.data()) : nullptr;
  std::int64_t got = 0;
  if (to < 1 || !CountUpTo(to, got, err) || got < to) return nullptr;
  return Record(to);
}

bool TSrvCursor::AdoptColumns(std::int32_t& err) {
  std::uint32_t at = 1;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    std::string d = FoldUpperUtf8(decls_[c]);
    TSqlValue::Kind k = rows_.Rows() == 0 ? TSqlValue::Text : first_[c].kind;
    FIPRA f;
    f.tit = cp1251::Utf8To1251(columns_[c]);
    f.ordn = static_cast<std::uint16_t>(c + 1);
    auto has = [&](const char* w) { return d.find(w) != std::string::npos; };
    // The dialect's type of the column, by its cast or its table, when the text tells it.
    if (sql_.resultTypes.size() == columns_.size() && sql_.resultTypes[c].Known()) {
      TypeToField(sql_.resultTypes[c], f);
      if (f.logf == lbtKEY && fisa_.iem) f.logf = lbtNONE;
      if (f.logf == lbtKEY) fisa_.iem = static_cast<std::uint16_t>(c + 1);
    } else if (has("INT") || (d.empty() && k == TSqlValue::Int)) f.tfbs = fbtInt8, f.typ = 'I';
    else if (has("REAL") || has("FLOA") || has("DOUB") || has("NUM") || has("DEC") || (d.empty() && k == TSqlValue::Real))
      f.tfbs = fbtDoub, f.typ = 'F';
    else if (has("BLOB") || (d.empty() && k == TSqlValue::Blob)) f.tfbs = fbtBlob, f.typ = 'B';
    else if (has("TIMESTAMP") || has("DATETIME")) f.tfbs = fbtDaTi, f.typ = 'M';
    else if (has("DATE")) f.tfbs = fbtDate, f.typ = 'D';
    else if (has("TIME")) f.tfbs = fbtTime, f.typ = 'T';
    else f.tfbs = fbtStrn, f.typ = 'C';
    if (!f.lenf) f.lenf = static_cast<std::uint16_t>(f.tfbs == fbtStrn ? 256 : FbtSize(f.tfbs));
    f.ofset = static_cast<std::uint16_t>(at);
    at += f.lenf;
    if (at - 1 > 0xFFFF) {
      err = kErrSyntax;  // no record can hold these columns
      return false;
    }
    fisa_.paf.push_back(std::move(f));
  }
  fisa_.qfl = static_cast<std::uint16_t>(fisa_.paf.size());
  fisa_.siz = static_cast<std::uint16_t>(at - 1);
  fisa_.kem = fisa_.iem ? &fisa_.paf[fisa_.iem - 1] : nullptr;
  structText_ = "v1,";
  if (!FisaToText(structText_, fisa_, fisa_.tdb, err)) return false;
  map_ = MapFields(fisa_, columns_);
  LayRows();
  return true;
}

bool TSrvCursor::SetParams(std::string_view text, std::int32_t& err) {
  std::vector<TSqlValue> values;
  if (!ParseParamText(text, values, err)) return false;
  if (static_cast<int>(values.size()) > sql_.markers) {
    err = kErrSyntax;
    return false;
  }
  params_ = std::move(values);
  return Run(err);
}

bool TSrvCursor::Fetch(std::int32_t mode, std::int64_t n, std::string& rec, std::int32_t& err) {
  rec.assign(fisa_.siz, '\0');
  err = 0;
  std::int64_t to = cur_;
  if (mode == fetFirst) to = 1;
  // A jump that no row can end (one past any count) is a move off the rows.
  if (mode == fetRel && (n < 1 - cur_ || n > kAllRows - cur_)) return false;
  if (mode == fetRel) to = cur_ + n;
  if (mode == fetLast && !Count(to, err)) return false;
  const unsigned char* r = Seek(to, err);
  if (!r) return false;
  cur_ = to;
  rec.assign(r, r + fisa_.siz);
  return true;
}

bool TSrvCursor::SetPosition(std::int64_t p, std::int32_t& err) {
  std::int64_t got = 0;
  if (!CountUpTo(p, got, err)) return false;
  cur_ = std::max<std::int64_t>(0, std::min(p, got));
  return true;
}

std::int32_t TSrvCursor::PosKey(std::int64_t key, std::int32_t& err) {
  err = 0;
  if (keyCol_ < 0 || static_cast<std::size_t>(keyCol_) >= columns_.size() || !ReachAll(err)) return -1;
  std::int64_t n = 0;
  for (TRowStore::TValues v(rows_); v.Next();) {
    ++n;
    if (v.Value(0).kind == TSqlValue::Int && v.Value(0).i == key) return static_cast<std::int32_t>(cur_ = n);
  }
  return -1;
}

bool TSrvCursor::SearchOrder(std::string_view text, std::int32_t mode, std::int32_t& n, std::int32_t& err) {
  n = 0;
  err = 0;
  if (orderCol_ < 0 || !ReachAll(err)) return false;
  std::string want = UpStr(std::string(text));
  std::int32_t i = 0;
  for (TRowStore::TValues v(rows_); v.Next();) {
    ++i;
    if (UpStr(ValueText(v.Value(1))).compare(0, want.size(), want) != 0) continue;
    n = i;
    if (mode != seacTopMax) break;
  }
  if (n) cur_ = n;
  return n != 0;
}

bool TSrvCursor::Save(std::int32_t cut, const std::string& keyArea, const std::string& rec, std::int64_t& key,
                      std::string& stored, std::int32_t& err) {
  key = 0;
  stored = rec;
  TTableInfo info;
  if (rec.size() != fisa_.siz || !fisa_.iem || fisa_.iem > fisa_.paf.size()) {
    err = kErrRecordSize;
    return false;
  }
  if (baseTable_.empty() || !FindTable(store_, baseTable_, info, err)) {
    err = kErrNotOpen;
    return false;
  }
  TFieldMap map = MapFields(fisa_, info.columns);
  const FIPRA& kf = fisa_.paf[fisa_.iem - 1];
  if (cut == cutNEW) {
    if (!InsertRecord(store_, info, fisa_, map, rec, key, err)) return false;
  } else {
    TSqlValue k = DecodeField(kf, keyArea.size() >= fisa_.siz ? keyArea : rec);
    key = k.kind == TSqlValue::Int ? k.i : 0;
    if (!UpdateRecord(store_, info, fisa_, map, rec, key, err)) return false;
  }
  std::vector<TSqlRow> rows;
  if (store_.Run("select * from " + QuoteIdent(info.name) + " where " + QuoteIdent(info.columns[map[fisa_.iem - 1]]) +
                     " = ?",
                 {TSqlValue::MakeInt(key)}, err, &rows) &&
      !rows.empty())
    EncodeRecord(fisa_, map, rows[0], stored);
  err = 0;
  return true;
}

std::int32_t TSrvCursor::Locate(std::int64_t key) {
  std::int32_t err = 0;
  const std::int32_t n = Run(err) ? PosKey(key, err) : 0;
  if (err == 0) return std::max(n, 0);
  ReadLater();
  return 0;
}

bool TSrvCursor::MayWrite(std::int32_t& err) { return baseTable_.empty() || MayInsert(store_, baseTable_, err); }

bool TSrvCursor::BlobTarget(std::string_view field, std::string& col, std::string& keyCol, bool& memo,
                            std::int32_t& err) {
  err = kErrMemoName;
  const FIPRA* f = nullptr;
  for (const FIPRA& p : fisa_.paf)
    if (FoldUpper1251(p.tit) == FoldUpper1251(field)) f = &p;
  if (!f) return false;
  FINBAT t = FipraBaseType(*f);
  if (t != fbtMemo && t != fbtBlob) {
    err = kErrMemoType;
    return false;
  }
  memo = t == fbtMemo;
  TTableInfo info;
  std::int32_t e = 0;
  if (baseTable_.empty() || !FindTable(store_, baseTable_, info, e)) {
    err = kErrMemoSource;
    return false;
  }
  col = FindColumn(info, f->tit);
  keyCol = fisa_.iem && fisa_.iem <= fisa_.paf.size() ? FindColumn(info, fisa_.paf[fisa_.iem - 1].tit)
                                                      : TablesKeyColumn(info.name);
  if (col.empty() || keyCol.empty()) return false;
  col = QuoteIdent(info.name) + "." + QuoteIdent(col);
  keyCol = QuoteIdent(keyCol);
  err = 0;
  return true;
}

// A cursor that selects a text field alone (a memo's "select NOTE from T")
// reaches the row by the key the catalogue gives the table.
std::string TSrvCursor::TablesKeyColumn(const std::string& table) {
  TCatalog cat(store_);
  if (const TCatTable* t = cat.Table(table))
    for (const TCatColumn& c : t->cols)
      if (c.type.kind == lbtKEY) return c.name;
  return {};
}

bool TSrvCursor::ReadBlob(std::string_view field, std::int64_t key, std::string& bytes, std::int32_t& err) {
  bytes.clear();
  std::string col, keyCol;
  bool memo = false;
  if (!BlobTarget(field, col, keyCol, memo, err)) return false;
  std::vector<TSqlRow> rows;
  if (!store_.Run("select " + col + " from " + QuoteIdent(baseTable_) + " where " + keyCol + " = ?",
                  {TSqlValue::MakeInt(key)}, err, &rows))
    return false;
  if (rows.empty()) {
    err = kErrMemoRead;
    return false;
  }
  const TSqlValue& v = rows[0][0];
  bytes = memo && v.kind == TSqlValue::Text ? Utf8ToMemoText(v.s) : v.s;
  return true;
}

bool TSrvCursor::UpdateBlob(std::string_view field, std::int64_t key, const std::string& bytes, std::int32_t& err) {
  std::string col, keyCol;
  bool memo = false;
  if (!BlobTarget(field, col, keyCol, memo, err)) return false;
  std::string target = col.substr(col.find('.') + 1);
  std::int64_t changed = 0;
  TSqlValue v = memo ? TSqlValue::MakeText(MemoTextToUtf8(bytes)) : TSqlValue::MakeBlob(bytes);
  if (!store_.Run("update " + QuoteIdent(baseTable_) + " set " + target + " = ? where " + keyCol + " = ?",
                  {v, TSqlValue::MakeInt(key)}, err, nullptr, nullptr, &changed))
    return false;
  if (changed == 0) {
    err = kErrMemoWrite;
    return false;
  }
  return true;
}
