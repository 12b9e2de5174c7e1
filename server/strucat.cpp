// The server's catalogue of record structures; see strucat.h.
#include "server/strucat.h"

#include "foundation/strings.h"
#include "server/catalog.h"

bool PrepareStructureCatalog(TSqlStore& store, std::int32_t& err) {
  std::vector<TSqlRow> rows;
  if (!store.Run("select count(*) from sqlite_master where name in ('_STRUCTURES', '_FIELDS')", {}, err, &rows))
    return false;
  if (!rows.empty() && rows[0][0].i == 2) return true;
  return CreateDialectTable(store, "_STRUCTURES", "KYY LONGINT PRIMARY KEY, NAM STRING(32)", err) &&
         CreateDialectTable(store, "_FIELDS",
                            "KYY LONGINT PRIMARY KEY, SRU LONGINT, ORD WORD, NAM STRING(32), LEN WORD, TFBS BYTE, "
                            "LOGF BYTE",
                            err);
}

bool RecordServerStructure(TSqlStore& store, const FISA& x, std::int32_t& err) {
  if (!store.Run("insert into _STRUCTURES (NAM) values (?)", {TSqlValue::MakeText(UpStr(x.tit))}, err)) return false;
  std::vector<TSqlRow> rows;
  if (!store.Run("select max(KYY) from _STRUCTURES", {}, err, &rows) || rows.empty()) return false;
  const std::int64_t key = rows[0][0].i;
  std::int64_t ord = 0;
  for (const FIPRA& f : x.paf)
    if (!store.Run("insert into _FIELDS (SRU, ORD, NAM, LEN, TFBS, LOGF) values (?, ?, ?, ?, ?, ?)",
                   {TSqlValue::MakeInt(key), TSqlValue::MakeInt(++ord), TSqlValue::MakeText(UpStr(f.tit)),
                    TSqlValue::MakeInt(f.lenf), TSqlValue::MakeInt(f.tfbs), TSqlValue::MakeInt(f.logf)},
                   err))
      return false;
  return true;
}
