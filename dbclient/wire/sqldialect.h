// SQL texts of the server's dialect: literals, escapes, column declarations,
// CREATE TABLE and CREATE INDEX, and the empty dBASE file of a structure.
//
// A string literal of the dialect sits between single quotes; inside it a quote
// is "\39", a backslash "\\", and a digit right after a numeric escape is itself
// a numeric escape ("\49" for "1"), so "\39" followed by a digit stays clear.
// `SqlEscape` mode 0 writes a quoted literal, mode 1 the escaped text alone and
// mode 2 reads a quoted literal back; modes 0 and 2 round-trip every byte string.
//
//   std::string t;  SqlEscape("it's", 0, t);      // 'it\39s'
//   SqlValueText(&date, "D", t);                  // '5.03.2021'
//
// Names of structures, tables, indexes and options are put in unquoted; they
// must come from the program, never from a user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/fisa.h"

// Modes of SqlEscape.
enum : std::uint8_t { sqlQuoted = 0, sqlBare = 1, sqlDecode = 2 };

void SqlEscape(std::string_view text, std::uint8_t mode, std::string& result);

// The character of one escape's digits; digits that are no byte value (above
// 255) are kept as the text "\" + digits.
std::string SqlCodeChar(std::string_view digits);

// The literal of a value in memory, by type code: "C", "S", "UM", "UMP", "D",
// "DP", "T", "TP", "L", "XQL" (value is a std::string), "RD", "RS"; any other
// code gives "unknown".
void SqlValueText(const void* value, std::string_view code, std::string& text);

// The literal of one record field of base type t (fbtLStr: value is a std::string).
void SqlFieldValue(const void* value, FINBAT t, bool noquotes, bool parens, std::string& text);

// Column declaration of one field: name, type and the suffix of its logical kind.
void SqlTypeName(const FIPRA& field, std::string& text);

// Options "F=10,U=40,P=1,L=1,G=X,TABLESPACE".
void SqlCreateTable(std::string_view structure, std::string_view table, std::string_view options,
                    bool temporary, std::string& tablespace, bool& grouped, std::string& text);

// Options "S=TS\F=50\U=50\P=1\L=1\FIELDS"; pages -1 gives INITPAGES 1.
void SqlCreateIndex(std::string_view index, std::string_view table, std::string_view options,
                    std::string_view defaultTablespace, std::int32_t pages, std::string& tablespace,
                    std::string& fields, std::string& text);

// The dBASE field FisaToDbf declares for a record field: its type letter,
// length and decimals (letter 0 and length 0 for a type dBASE has none for).
struct DbfField {
  char letter;
  int len, dec;
};
DbfField DbfFieldOf(const FIPRA& field);
// A field's name in its descriptor is upper-cased and cut to this many bytes.
inline constexpr std::size_t kDbfNameLen = 11;
// The item of FisaToDbf's options that gives the field of that name the length
// and decimals of width: "NAME:LEN:DEC", the name cut as the descriptor's is.
std::string DbfOptionItem(std::string_view name, const DbfField& width);

// Writes an empty dBASE III file with the layout of x; options "NAME:LEN[:DEC],..."
// change field lengths. fileName is a system path (1251, "\" or "/"). The
// file goes through the file layer (foundation/files.h): on failure err holds
// its code, a write that fails or falls short as WriteErr gives it.
bool FisaToDbf(const std::string& fileName, std::string_view options, const FISA& x,
               std::int32_t& err);

// The field's base type corrected by its type letter ("D" date, "T" time, "M" moment).
FINBAT FipraBaseType(const FIPRA& field);
