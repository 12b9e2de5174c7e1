// Data files as the build before this one made them: its tables of the
// dialect's catalogue kept their integer key as SQLite's plain integer
// primary key, which gives the highest key again once its row is deleted.
//
//   EarlierGoods(store, err);              // GOODS (ID, NAME) with rows 1..3, an index, a trigger, a view
//   GoodsBeside(store, err);               // the same rows, index, trigger and view beside a GOODS made now
//   AsTheEarlierBuildMadeThem(store, err); // every table of the catalogue without autoincrement
#pragma once

#include <cstdint>

#include "server/catalog.h"
#include "server/sqlstore.h"

// What stands in and beside GOODS once made: its rows 1 to 3 ("g1" .. "g3"),
// an index on NAME, a trigger that refuses the NAME "bad" and a view over it.
inline bool GoodsBeside(TSqlStore& store, std::int32_t& err) {
  return store.Run("insert into GOODS (ID, NAME) values (1, 'g1'), (2, 'g2'), (3, 'g3')", {}, err) &&
         store.Run("create index GOODS_NAME on GOODS (NAME)", {}, err) &&
         store.Run("create trigger GOODS_BAD before insert on GOODS when new.NAME = 'bad' "
                   "begin select raise(abort, 'bad'); end",
                   {}, err) &&
         store.Run("create view GOODS_SEEN as select ID, NAME from GOODS", {}, err);
}

// GOODS ("ID LONGINT PRIMARY KEY, NAME STRING(10)") as the earlier build's
// CreateDialectTable made it, and what stands beside it (GoodsBeside).
inline bool EarlierGoods(TSqlStore& store, std::int32_t& err) {
  return PrepareCatalog(store, err) &&
         store.Run("create table \"GOODS\" (\"ID\" INTEGER primary key, "
                   "\"NAME\" TEXT check (length(\"NAME\") <= 10))",
                   {}, err) &&
         store.Run("insert into _COLUMNS (TAB, COL, ORD, TYP) values ('GOODS', 'ID', 1, 'LONGINT PRIMARY KEY'), "
                   "('GOODS', 'NAME', 2, 'STRING(10)')",
                   {}, err) &&
         GoodsBeside(store, err);
}

// Every table of the store back to the earlier build's key: the same table
// without autoincrement, which SQLite keeps in the schema's text alone (the
// rows lie as they did), and no key remembered beyond the rows.
inline bool AsTheEarlierBuildMadeThem(TSqlStore& store, std::int32_t& err) {
  return store.Run("pragma writable_schema = on", {}, err) &&
         store.Run("update sqlite_master set sql = replace(sql, ' primary key autoincrement', ' primary key') "
                   "where type = 'table'",
                   {}, err) &&
         store.Run("delete from sqlite_sequence", {}, err) && store.Run("pragma writable_schema = off", {}, err);
}
