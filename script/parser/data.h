// Data sections of record types: «:INDEX», «:LAB», «:DATA», «:TEMP», «:ALIAS»
// and «:CURSOR» member statements fill the type's data description (indexes,
// SQL tables with their index items, data constants, aliases with their WHERE
// and ORDER BY texts, cursors and foreign-key links).
//
//   PDataWyx(m, ctx, rest, kDataIndex, stmt, n);   // stmt: «:INDEX ixName(Code)», owned by the type
//
// A section that succeeds marks its statement oprNIL, so that no later pass
// reads it; a failed one leaves the statement as it was and removes the record
// it had appended (names declared before the failure stay).
#pragma once

#include <cstdint>

#include "script/core/program.h"

// The kind of a data section.
enum QYDSC : std::int32_t { kDataIndex, kDataLab, kDataData, kDataAlias, kDataTemp, kDataCursor };

// text/n: the statement text after the section word and the blank behind it.
bool PDataWyx(QYFRE* m, QYUSM* ctx, const char* text, std::int32_t section, QYOPR* stmt, std::int32_t n);
