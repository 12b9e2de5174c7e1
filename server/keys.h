// A key the store gives is never given again, whatever is deleted meanwhile.
//
// A table made by CreateDialectTable keeps its integer key with SQLite's
// autoincrement: the store remembers the highest key it ever gave (in
// sqlite_sequence) and gives the next one above it, so that a row deleted
// with the highest key does not hand its key to the next insert, and nothing
// that still names the deleted row (a document, an open card) meets a
// stranger under it. A data folder made by an earlier build holds such tables
// without it; TakeOverKeys, run as the server starts, rebuilds each of them
// with it in one transaction, every row, index and trigger kept, and tells
// which it took over:
//   std::vector<TKeysTaken> taken;
//   if (!TakeOverKeys(store, taken, err)) return false;   // nothing changed
//   for (const TKeysTaken& t : taken) Log(KeysTakenLine(t));
// Keys a table gave and lost before the takeover are beyond the store's
// memory: the first key after it is the highest one held then, plus one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/sqlstore.h"

// One table taken over: its name, the rows it kept and the highest key among
// them (every key given from now on lies above it).
struct TKeysTaken {
  std::string table;
  std::int64_t rows = 0;
  std::int64_t highest = 0;
};

// Rebuilds every table of the dialect's catalogue whose integer key the store
// may give twice; all or nothing (false: the store is as it was).
bool TakeOverKeys(TSqlStore& store, std::vector<TKeysTaken>& taken, std::int32_t& err);
// The log's line of one table taken over.
std::string KeysTakenLine(const TKeysTaken& t);
