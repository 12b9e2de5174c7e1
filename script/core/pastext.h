// The expression text writer: a value list (QYVEL elements with their sub-lists)
// printed as Pascal or as Wyx text, for generated code, for messages and for
// settings written back as Wyx text.
//
//   std::string s;
//   VelToPas(m, list, true, s, 0);                    // «a=1», «Count := $FF»
//   VelToPas(m, list, true, s, 1u << ptoWYX);         // «a=1», «Count := 0FFH»
//
// The writer never changes an element it prints. Lines are broken after the
// element that carries a line past 80 characters; in Wyx notation never right
// after an element that ends with ".", because a line ending in "." scans as a
// section line: the break goes in front of that element instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/core/program.h"
#include "script/core/values.h"

// Option bits of VelToPas: how a value list is written back as text (Pascal or
// Wyx notation, quoting, blanks, code page), chosen by its caller.
enum QYPTO : std::uint8_t {
  ptoAPO,  // the whole text framed as a Pascal string literal of the expression
  ptoWYX,  // Wyx notation instead of Pascal
  ptoBQT,  // every element preceded by a backquote (unless ptoBLK)
  ptoBLK,  // every element keeps the one blank the source had before it; no line breaking
  ptoDOS   // string constants converted from code page 866 to 1251
};

// The longest line before the writer breaks it.
inline constexpr std::size_t kPasLineMax = 80;

// Clears text and prints the list from first (nil gives ""). With result, a name
// marked velPRR prints as "Result".
void VelToPas(QYFRE* m, const QYVEL* first, bool result, std::string& text, std::uint32_t options);
// A name read as a Boolean the way the writer spells one in Pascal notation:
// "True" or "False" in any letter case (Pascal folds names). The Wyx letters
// T and F are tokens of their own and never come here as names.
bool PascalBool(std::string_view word, bool& value);
// The Pascal name of a FINBAT type code (len: the length of a "String[len]");
// code 0 gives name.
void TypToPas(const QYFRE* m, std::uint8_t code, std::int32_t len, std::string& text, std::string_view name);
// Whether a name taken from the entry's module is qualified with its unit name
// (module name + "_auto"); a true answer flags that module frcASUF. flag is set
// false exactly for a form unit or an entry that was never used, true otherwise.
bool UsmAutoSuffix(QYUSM* entry, bool& flag);

// Drops every '_' and turns every 0x96 into '_': a name as target-language text.
std::string DropUnder(std::string_view s);

// A text as a Wyx string constant: double quotes around it, each double quote
// in it written as a blank (the language has no way to write one inside a
// string). Every other byte reads back as it was, so a line holding it scans.
std::string WyxQuoted(std::string_view text);
