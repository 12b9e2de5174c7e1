// The server's catalogue of record structures, which clients read to compare
// their own structures with the server's: _STRUCTURES holds one row per
// description of a structure (the newest has the highest key), _FIELDS its
// fields in order.
//
//   PrepareStructureCatalog(store, err);
//   RecordServerStructure(store, fisa, err);   // a new description of fisa's structure
//
// _STRUCTURES: KYY, NAM (upper case). _FIELDS: KYY, SRU (the description's
// key), ORD (1-based), NAM (upper case), LEN (bytes), TFBS (base type), LOGF
// (logical kind), the last two as the numbers of fisa.h.
#pragma once

#include <cstdint>

#include "foundation/fisa.h"
#include "server/sqlstore.h"

// Creates both tables (with their dialect types) when missing.
bool PrepareStructureCatalog(TSqlStore& store, std::int32_t& err);
// Appends a description of x: every field, in order, as x holds it.
bool RecordServerStructure(TSqlStore& store, const FISA& x, std::int32_t& err);
