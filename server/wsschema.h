// The workstation's tables on the server: the supplier's data and the application side's tables.
//
// CreateWorkstationSchema makes, in an empty store, every table the supplier
// workstation reads or writes, with the dialect types of its columns in the
// catalogue, the domains of its CLASS and BITSET columns with their captions,
// and the indexes its look-ups use. The account table's password column keeps
// its place in the row but always reads empty: passwords live only as salted
// hashes (server/users.h), and triggers refuse any other value in it.
//   TSqlStore store; store.Open(path, err);
//   if (!HasWorkstationSchema(store)) CreateWorkstationSchema(store, err);
#pragma once

#include <cstdint>

#include "server/sqlstore.h"

bool HasWorkstationSchema(TSqlStore& store);
bool CreateWorkstationSchema(TSqlStore& store, std::int32_t& err);
