// The rows of the benchmarks' table GOODS (ID, NAME, PRICE): keys 1..rows, loaded
// into a store in one transaction before the server starts.
//
//   LoadGoodsRows(store, 1000000, err);   // false when the commit fails
#pragma once

#include <cstdint>
#include <string>

#include "server/sqlstore.h"

inline bool LoadGoodsRows(TSqlStore& store, int rows, std::int32_t& err) {
  store.Run("begin", {}, err);
  for (int i = 1; i <= rows; ++i)
    store.Run("insert into GOODS values (?, ?, ?)",
              {TSqlValue::MakeInt(i), TSqlValue::MakeText("goods item " + std::to_string(i % 5000)),
               TSqlValue::MakeReal(i * 0.25)},
              err);
  return store.Run("commit", {}, err);
}
