// Records in the client's layout: SQL values in, record bytes out, and back.
//
// A cursor's rows and a table's records travel as flat blocks described by the
// client's structure (FISA): every field at its 1-based offset, numbers
// little-endian, strings as a length byte and code page 866 characters, dates,
// times and moments in the system's packed forms, memo and blob fields as an
// int64 slot holding the content's length (the content itself goes through the
// blob commands). SQLite keeps text as UTF-8; the conversion happens here only.
//   TFieldMap map = MapFields(fisa, columnNames);
//   std::string rec; EncodeRecord(fisa, map, row, rec);
//   TSqlValue v = DecodeField(fisa.paf[i], rec);
#pragma once

#include <string>
#include <vector>

#include "foundation/fisa.h"
#include "server/sqlstore.h"

// For each field of a structure, the index of the result column of the same
// name (field names in 1251, columns in UTF-8, compared in upper case), or -1.
using TFieldMap = std::vector<int>;
TFieldMap MapFields(const FISA& fi, const std::vector<std::string>& columns);

// True when every field lies inside the record and has a length its type allows.
bool FisaFitsRecord(const FISA& fi);

// Fills rec (fi.siz bytes, zeros first) with the row's values; a field without
// a column, or with a null value, stays zero.
void EncodeRecord(const FISA& fi, const TFieldMap& map, const TSqlRow& row, std::string& rec);
// The same into fi.siz zero bytes at rec.
void EncodeRecordAt(const FISA& fi, const TFieldMap& map, const TSqlRow& row, unsigned char* rec);
// Writes one value into its field of rec.
void EncodeField(const FIPRA& f, const TSqlValue& v, std::string& rec);
// The value one field of rec holds, as SQLite keeps it. Memo and blob slots give
// null: their content is not in the record.
TSqlValue DecodeField(const FIPRA& f, const std::string& rec);

// Record text (code page 866) and SQLite text (UTF-8), each 866 byte its own
// character both ways; a character 866 lacks becomes "?".
std::string RecTextToUtf8(std::string_view s);
std::string Utf8ToRecText(std::string_view s);
// Memo contents (code page 1251, the client's long strings) and SQLite text.
std::string MemoTextToUtf8(std::string_view s);
std::string Utf8ToMemoText(std::string_view s);
