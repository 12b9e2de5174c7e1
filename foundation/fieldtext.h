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

// A set's members as one character each, "1" for a member and "0" for none:
// member i is bit i mod 8 of byte i div 8 of the field. count is the number of
// members shown, at most 8 per byte of the field.
std::string BitsetText(std::string_view field, std::size_t count);
