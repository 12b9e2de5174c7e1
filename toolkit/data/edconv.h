// A bound field's value as an edit shows it, and typed text back into the
// field: the one conversion every data-bound edit uses.
//
//   TEdField f{fbtLint, 0, rec + 12};
//   std::string t = EdFieldText(f, 10, 0);          // "      1234" (866)
//   if (EdTextToField("1250", f)) ...;              // stored
//   EdTextToField("1,5", {fbtDoub, 0, &d});         // 1.5, as "1.5"
//   EdTextToField("1,5", {fbtLint, 0, &n});         // false: n keeps its value
//
// A field is its base type, its byte size (short strings: characters + 1) and
// the address of its value; a long-string field (fbtLStr) is a std::string.
// Texts are 1251 on the edit's side; short and long strings hold 866. What the
// user types that 866 cannot hold is never changed silently (EdFitTypedText).
//
// Numbers are read strictly: blanks around them are dropped, then an optional
// sign and decimal digits (with a decimal point or comma and an exponent for
// floating-point types); anything else, and a value outside the field type's
// range, does not convert, so that a field never receives a value other than
// the one typed. No locale enters: "7,5" and "7.5" are the same real anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/fisa.h"

// The field an edit is bound to: its type, size and place.
struct TEdField {
  FINBAT fbt = fbtNone;
  std::int32_t sst = 0;  // byte size of a short string (characters + 1)
  void* fld = nullptr;
};

// The value's bytes the formatter reads: a short string's sst bytes, a number's
// size, a long string's characters.
std::string_view EdFieldBytes(const TEdField& f);
// The value formatted at width and decimals, in 866 as the field holds it.
std::string EdFieldText(const TEdField& f, int width, int decimals);
// A short string of length 0, a long string without characters, and any other
// value whose bytes are all zero.
bool EdFieldEmpty(const TEdField& f);
// The base types an edit shows and reads as numbers.
bool EdIsNumber(FINBAT t);
// Converts 1251 text by the field's base type and stores it; false, the field
// untouched, when the text does not convert or the type takes no text.
bool EdTextToField(std::string_view text, const TEdField& f);
// What an edit the user typed into stores: EdTextToField, but a blank text in
// a number, date or time field stores zero, the value such an edit shows as
// empty, so that a cleared field is never left holding its old value.
bool EdTypedToField(std::string_view text, const TEdField& f);
// Stores 866 text into a short-string field, cut to its characters.
void EdStoreShort(std::string_view dos, const TEdField& f);

// A real field's value in the fewest characters that read back as the same
// number ("1e-20", "0.1"); a float as a float, so that 0.1 is not 0.100000001.
std::string EdRealText(const void* value, FINBAT t);
// The SQL literal of a stored value as SqlFieldValue writes it, but a real in
// full (EdRealText): fifteen fixed decimals would send 1e-20 as 0 and keep six
// digits of 1.23456789e-10.
std::string EdFieldLiteral(const void* value, FINBAT t);

// Typed 1251 text made fit for a field that holds 866, which lacks « » — € and
// more: each such character becomes its look-alike from the one fixed table
// of foundation/textfit.h (« » „ “ ” to '"', ‘ ’ ‚ to "'", — – and the soft
// hyphen to "-", € to "EUR", … to "...", ™ © ® to "TM" "(C)" "(R)", ± to
// "+-", ‹ › to "<" ">", the no-break space to " "); a character without one,
// or whose look-alike would take the text past maxLen (0: no limit), is taken
// out and named in unfit (each once, in order). caret, a place in text, moves
// with its characters.
struct TEdFit {
  std::string text, unfit;
  std::size_t caret = 0;
};
TEdFit EdFitTo866(std::string_view text, std::size_t maxLen, std::size_t caret);

class TCustomEdit;
// What every edit bound to 866 text runs when the user changed its text: the
// fit above, put back into the edit with the caret where the user left it, and
// a warning box naming the characters that had no place. Text set by code is
// left alone. True when the text changed (the edit's change ran again).
bool EdFitTypedText(TCustomEdit& edit);
