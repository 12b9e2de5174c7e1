// A remote table source over a store table.
#include "server/table.h"

#include "dbclient/fidoma.h"
#include "dbclient/sqldialect.h"

TSrvTable::~TSrvTable() { FreeFisaDomains(fisa_); }

bool TSrvTable::Open(std::string_view name, std::int32_t& err) {
  if (!FindTable(store_, name, info_, err)) return false;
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
  rec.assign(fisa_.siz, '\0');
  std::vector<TSqlRow> rows;
  if (n < 1 || !store_.Run("select * from " + QuoteIdent(info_.name) + " limit 1 offset ?",
                           {TSqlValue::MakeInt(n - 1)}, err, &rows)) {
    if (!err) err = kSqlErrSyntax;
    return false;
  }
  if (rows.empty()) {
    err = 336;  // no such record
    return false;
  }
  EncodeRecord(fisa_, map_, rows[0], rec);
  return true;
}

bool TSrvTable::Append(const std::string& records, std::int32_t& err) {
  err = 0;
  if (fisa_.siz == 0 || records.size() % fisa_.siz != 0) {
    err = 131;  // record size differs from the structure's
    return false;
  }
  if (!store_.Run("savepoint append", {}, err)) return false;
  for (std::size_t at = 0; at < records.size(); at += fisa_.siz) {
    std::string rec = records.substr(at, fisa_.siz);
    std::string cols, marks;
    std::vector<TSqlValue> values;
    for (std::size_t f = 0; f < fisa_.paf.size(); ++f) {
      const FIPRA& p = fisa_.paf[f];
      FINBAT t = FipraBaseType(p);
      if (map_[f] < 0 || t == fbtMemo || t == fbtBlob) continue;
      TSqlValue v = DecodeField(p, rec);
      if (fisa_.iem == f + 1 && v.kind == TSqlValue::Int && v.i <= 0) continue;  // the store assigns it
      cols += (cols.empty() ? "" : ", ") + QuoteIdent(info_.columns[map_[f]]);
      marks += marks.empty() ? "?" : ", ?";
      values.push_back(std::move(v));
    }
    std::string sql = cols.empty() ? "insert into " + QuoteIdent(info_.name) + " default values"
                                   : "insert into " + QuoteIdent(info_.name) + " (" + cols + ") values (" + marks + ")";
    if (!store_.Run(sql, values, err)) {
      std::int32_t ignore = 0;
      store_.Run("rollback to append", {}, ignore);
      store_.Run("release append", {}, ignore);
      return false;
    }
  }
  return store_.Run("release append", {}, err);
}
