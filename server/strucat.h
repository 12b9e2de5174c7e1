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
//
// Each structure also gets the view <NAM>_FIELDS (sru, nam, dom, ofx, siz,
// fbt, lbt: the description's key, name, domain (empty), offset in the record,
// size, base type, logical kind), and a connection answers which structure its
// cursors read through the temporary table $CUFRAMES (CHND, STRUKERNNAME,
// STRUKERNID, STRUKERNFIELDS, STRUKERNSIZE): the newest description named
// like the cursor's base table, refilled before a cursor on it opens.
//
//   FillCursorFrames(db.store, {{handle, "GOODS"}, ...}, err);
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fisa.h"
#include "server/sqlstore.h"

// Creates both tables (with their dialect types) when missing.
bool PrepareStructureCatalog(TSqlStore& store, std::int32_t& err);
// Appends a description of x: every field, in order, as x holds it.
bool RecordServerStructure(TSqlStore& store, const FISA& x, std::int32_t& err);
// Refills $CUFRAMES with one row per cursor (handle, base table) whose base
// table has a description; cursors without one get no row.
bool FillCursorFrames(TSqlStore& store, const std::vector<std::pair<std::int32_t, std::string>>& cursors,
                      std::int32_t& err);
