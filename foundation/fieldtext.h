// A record field's value as text, by its base type: the one dispatch that grids,
// exports and protocols use to show a field.
//
//   std::string s = FieldToStr(FieldBytes(rec, fld), fld.tfbs, 10, 2);
//
// The field comes as a view of exactly its bytes (numbers little-endian), so a
// short or corrupt field never makes the routine read past it: a field shorter
// than its type gives the empty text, and a short string's length byte is
// bounded by the field.
#pragma once

#include <string>
#include <string_view>

// fbtNone "", numbers by the fixed-width forms, fbtStrn the short string, fbtLStr
// the bytes up to the first zero byte, dates and times by their text forms, any
// other type its constant name (fbtBool gives "fbt_Bool").
std::string FieldToStr(std::string_view field, int type, int width, int mode);
